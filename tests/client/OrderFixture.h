#pragma once
// The whole program on a throwaway shop, shown on the tab "Оформление
// заказа", with the current order emptied and the work order written to a
// PDF file in the shop's folder instead of asking where to print.
#include "DBNavigator.h"
#include "PictureButton.h"
#include "ReportProject.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QLocale>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

class OrderFixture {
public:
    OrderFixture()
    {
        // As the program runs: the shop's numbers have a decimal comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        if (!Startup::createAll(*m_shop.settings))
            qFatal("the program did not start");
        Form1->Timer1->stop();
        exec(QStringLiteral("delete from orderNow"));
        Form2->RvProject1->setProjectFile(QStringLiteral(KOLVATUR_WORK_ORDER_TEMPLATE));
        Form2->RvProject1->setOutputFile(pdfPath());
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet2);
        Form2->show();
        if (!QTest::qWaitForWindowExposed(Form2))
            qFatal("the main window was not shown");
        reread();
    }
    ~OrderFixture() { Startup::destroyAll(); }

    QString path(const QString& name) const { return m_shop.path(name); }
    QString pdfPath() const { return m_shop.path(QStringLiteral("work-order.pdf")); }

    static int exec(const QString& sql, const QVariantMap& params = {})
    {
        return DataModule3->ADOConnection1->exec(QStringLiteral("test"), sql, params);
    }

    // The database's own answer, not a dataset's snapshot.
    static QVariant scalar(const QString& sql)
    {
        Dataset probe(QStringLiteral("probe"), DataModule3->ADOConnection1);
        probe.setSql({sql});
        probe.open();
        return probe.isEmpty() ? QVariant() : probe.value(0);
    }

    static void addLine(int client, const QString& description, double kol, double cena)
    {
        exec(QStringLiteral("insert into orderNow (idcust, Firm, number, description, Kol, cena) values (:i, 'Bosch', 'N1', :d, :k, :c)"),
             {{QStringLiteral("i"), client}, {QStringLiteral("d"), description}, {QStringLiteral("k"), kol}, {QStringLiteral("c"), cena}});
    }

    // Lines written behind the program's back show after a re-read, as another workstation's would.
    static void reread()
    {
        for (Dataset* ds : {DataModule3->ADOTable2, DataModule3->ADOQuery7}) {
            ds->close();
            ds->open();
        }
    }

    // Chooses the client in the order tab's client list.
    static void selectClient(int idcust)
    {
        Dataset* clients = DataModule3->ADOTable3;
        for (int r = 0; r < clients->recordCount(); ++r)
            if (clients->value(r, clients->fieldIndex(QStringLiteral("Idcust"))).toInt() == idcust) {
                clients->moveTo(r);
                return;
            }
        qFatal("no such client");
    }

    // Types a line as the clerk does: the navigator's insert, then the cells.
    static void typeLine(const QString& description, double kol, double cena)
    {
        Form2->DBNavigator3->BtnClick(DBNavigator::Insert);
        Dataset* lines = DataModule3->ADOTable2;
        lines->setValue(QStringLiteral("Firm"), QStringLiteral("Mann"));
        lines->setValue(QStringLiteral("number"), QStringLiteral("C25"));
        lines->setValue(QStringLiteral("description"), description);
        lines->setValue(QStringLiteral("Kol"), kol);
        lines->setValue(QStringLiteral("cena"), cena);
    }

    static QVariant shownTotal() { return DataModule3->ADOQuery7->value(0); }

    static QString pdfText(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    ShopFixture m_shop;
};
