#pragma once
// The whole program on a throwaway shop whose archive holds six known lines,
// chosen so that every sort order differs and the period's edges are
// populated (a line at midnight, at 14:30 and at 23:59:59 of one day).
#include "PictureButton.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QDateTimeEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class ArchiveFixture {
public:
    ArchiveFixture()
    {
        if (!Startup::createAll(*m_shop.settings))
            qFatal("the program did not start");
        Form1->Timer1->stop();
        Connection* db = DataModule3->ADOConnection1;
        db->exec(QStringLiteral("test"), QStringLiteral("delete from orderAll"));
        // description, idcust, firm, kol, cena, date
        const char* lines[][6] = {
            {"a", "3", "Bosch", "1", "450", "2026-03-01 09:00:00"},
            {"b", "1", "Mann", "2", "890", "2026-03-02 00:00:00"},
            {"c", "2", "Castrol", "1", "3200", "2026-03-02 14:30:00"},
            {"d", "5", "NGK", "4", "310", "2026-03-02 23:59:59"},
            {"e", "4", "Brembo", nullptr, "2900", "2026-03-03 00:00:00"},
            {"f", "6", "Sachs", "3", "100", "2026-02-28 23:59:59"},
        };
        for (const auto& l : lines)
            db->exec(QStringLiteral("test"),
                     QStringLiteral("insert into orderAll (idcust, Firm, number, description, Kol, cena, Date) "
                                    "values (:i, :f, 'N', :d, :k, :c, :t)"),
                     {{QStringLiteral("i"), QString::fromLatin1(l[1]).toInt()},
                      {QStringLiteral("f"), QString::fromLatin1(l[2])},
                      {QStringLiteral("d"), QString::fromLatin1(l[0])},
                      {QStringLiteral("k"), l[3] ? QVariant(QString::fromLatin1(l[3]).toDouble()) : QVariant()},
                      {QStringLiteral("c"), QString::fromLatin1(l[4]).toDouble()},
                      {QStringLiteral("t"), QString::fromLatin1(l[5])}});
        Form2->BitBtn17Click();
        // Clicks reach only a shown window, as they reach the user's.
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet3);
        Form2->show();
        if (!QTest::qWaitForWindowExposed(Form2))
            qFatal("the main window was not shown");
    }
    ~ArchiveFixture() { Startup::destroyAll(); }

    static Dataset* list() { return DataModule3->ADOQuery2; }
    static Dataset* total() { return DataModule3->ADOQuery6; }

    // The descriptions of the listed lines, in the list's order.
    static QStringList listed()
    {
        QStringList out;
        const int f = list()->fieldIndex(QStringLiteral("Наименование"));
        for (int r = 0; r < list()->recordCount(); ++r)
            out << list()->value(r, f).toString();
        return out;
    }

    // Presses Поиск with the two dates in the pickers.
    static void search(QDate from, QDate to)
    {
        Form2->DateTimePicker1->setDate(from);
        Form2->DateTimePicker2->setDate(to);
        Form2->BitBtn16->click();
    }

    // The database's own answer.
    static QVariant scalar(const QString& sql)
    {
        Dataset probe(QStringLiteral("probe"), DataModule3->ADOConnection1);
        probe.setSql({sql});
        probe.open();
        return probe.recordCount() ? probe.value(0) : QVariant();
    }

private:
    ShopFixture m_shop;
};
