// The work order: printed from the order tab or the check window, with the
// shipped template read afresh from its file on every print, the prepayment
// passed exactly as typed and printed as money, and a clear error, with nothing printed, when the
// project file is missing or broken. The PDF is read back with pdftotext.
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "OrderFixture.h"
#include "Unit10.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <QSignalSpy>
#include <memory>

class WorkOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OrderFixture> m_shop;

    // The button's handler runs before this returns, including any modal box it opens, so checks
    // can follow the click directly.
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Наряд-заказ, answering No to the check question: prints at once.
    static void printAtOnce(ModalAnswerer& answerer)
    {
        answerer.queueAnswer(QMessageBox::No);
        click(Form2->BitBtn14);
    }

    // Reads whatever the last print left at the fixture's PDF path, so call it only after a print.
    QString printed() const { return OrderFixture::pdfText(m_shop->pdfPath()); }

    static void writeFile(const QString& path, const QString& text)
    {
        // Truncate drops the earlier content, and the file is flushed and closed when f goes out
        // of scope, so the next print finds the complete new text.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // No-break spaces, line breaks and runs of blanks all end up as single blanks, so an expected
    // text such as "5 800,00" matches whatever the spacing between the columns.
    static QString simplified(const QString& text) { return QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).simplified(); }

private slots:
    void init() { m_shop = std::make_unique<OrderFixture>(); }
    void cleanup() { m_shop.reset(); }

    // A line typed but not saved is saved by the re-read before the question,
    // so it reaches the work order instead of being silently dropped.
    void theShippedWorkOrderShowsShopClientLinesTotalPrepaymentAndWhatIsDue()
    {
        OrderFixture::addLine(2, QStringLiteral("Колодки"), 2, 2900);
        OrderFixture::addLine(2, QStringLiteral("Свеча"), 4, 310);
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        OrderFixture::typeLine(QStringLiteral("Фильтр"), 1, 780);
        Form2->Edit1->setText(QStringLiteral("2000"));
        ModalAnswerer answerer;
        printAtOnce(answerer);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Желаете проверить данные экспортируемые в наряд-заказ!?")});
        const QString text = simplified(printed());
        for (const char* expected : {"ИП Колватур, автозапчасти", "НАРЯД-ЗАКАЗ", "Клиент: Сергей Смирнов", "1 Bosch N1 Колодки 2 2 900,00 5 800,00",
                                     "2 Bosch N1 Свеча 4 310,00 1 240,00", "3 Mann C25 Фильтр 1 780,00 780,00",
                                     "Итого по заказу: 7 820,00", "Предоплата: 2 000,00", "К оплате: 5 820,00"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QStringLiteral("%1 missing in: %2").arg(QString::fromUtf8(expected), text)));
        QVERIFY(!text.contains(QStringLiteral("Петров"))); // only the selected client
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from orderNow where description = 'Фильтр'")).toInt(), 1);
    }

    // Passed as typed, printed as money when it is a number, as it is otherwise.
    void thePrepaymentIsPassedExactlyAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prepaid");
        QTest::addColumn<QString>("due");
        QTest::newRow("empty: the whole total is due") << "" << "Предоплата: К оплате" << "К оплате: 900,00";
        QTest::newRow("an amount") << "100" << "Предоплата: 100,00" << "К оплате: 800,00";
        QTest::newRow("thousands, grouped as typed") << "1 000" << "Предоплата: 1 000,00" << "Переплата (к возврату): 100,00";
        QTest::newRow("blanks around, kept") << "  250,5 " << "Предоплата: 250,50" << "К оплате: 649,50";
        QTest::newRow("words: printed as typed, the due amount is left blank") << "половина" << "Предоплата: половина" << "К оплате: ";
        QTest::newRow("markup: printed as text") << "<b>5</b>" << "Предоплата: <b>5</b>" << "К оплате: ";
    }

    void thePrepaymentIsPassedExactlyAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, prepaid);
        QFETCH(QString, due);
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        Form2->Edit1->setText(typed);
        ModalAnswerer answerer;
        printAtOnce(answerer);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(Form2->RvProject1->param(QStringLiteral("opl")), typed);
        const QString text = simplified(printed());
        QVERIFY2(text.contains(prepaid), qPrintable(text));
        QVERIFY2(text.contains(due), qPrintable(text));
        QCOMPARE(Form2->Edit1->text(), typed); // printing leaves the box as it was
    }

    // Another client's line still in the order table must not reach this
    // client's paper: the total is the sum of the lines printed above it, and
    // a prepayment above it is an overpayment, not a negative amount due.
    void thePaperAgreesWithItself_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("absent");
        QTest::newRow("part paid") << "500" << QStringList{"Предоплата: 500,00", "К оплате: 200,00"} << "Переплата";
        QTest::newRow("paid exactly") << "700" << QStringList{"Предоплата: 700,00", "К оплате: 0,00"} << "Переплата";
        QTest::newRow("overpaid") << "1000" << QStringList{"Предоплата: 1 000,00", "К оплате: 0,00", "Переплата (к возврату): 300,00"} << "-300";
        QTest::newRow("overpaid by kopecks") << "700,5" << QStringList{"Предоплата: 700,50", "Переплата (к возврату): 0,50"} << "-0,50";
    }

    void thePaperAgreesWithItself()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QString, absent);
        OrderFixture::addLine(1, QStringLiteral("Чужая деталь"), 1, 150);
        OrderFixture::addLine(2, QStringLiteral("Фильтр масляный"), 2, 200);
        OrderFixture::addLine(2, QStringLiteral("Наконечник рулевой тяги"), 1, 300);
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        Form2->Edit1->setText(typed);
        ModalAnswerer answerer;
        printAtOnce(answerer);
        const QString text = simplified(printed());
        for (const QString& expected : shown + QStringList{"Итого по заказу: 700,00"})
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("%1 missing in: %2").arg(expected, text)));
        QVERIFY2(!text.contains(absent), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Чужая деталь")));
    }

    // The description gets the room: the header and every description stay
    // whole words on one line (pdftotext keeps each printed line).
    void theDescriptionIsNeverBrokenInMidWord()
    {
        const QStringList descriptions{QStringLiteral("Фильтр масляный"), QStringLiteral("Наконечник рулевой тяги"),
                                       QStringLiteral("Амортизатор газомасляный передний")};
        // Quantity and price are large on purpose: a line sum of 123 456 780,00 makes the number
        // columns wide and leaves the description less room.
        for (const QString& d : descriptions)
            OrderFixture::addLine(2, d, 1000, 123456.78);
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        Form2->Edit1->setText(QStringLiteral("1000"));
        ModalAnswerer answerer;
        printAtOnce(answerer);
        // Uses the raw text, because simplified() would join the printed lines and hide a break.
        const QStringList lines = printed().split(QLatin1Char('\n'));
        // Join and split apply to the descriptions only, so the quantity stays one item. Each word
        // is looked up by itself, which means a description may wrap between words.
        for (const QString& word : QStringList{QStringLiteral("Фирма"), QStringLiteral("Артикул"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"), QStringLiteral("1 000")} + descriptions.join(QLatin1Char(' ')).split(QLatin1Char(' '))) {
            const bool whole = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                // A word counts as whole only between blanks or line ends, so a piece of it at the
                // end of a line does not match.
                return line.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(word))));
            });
            QVERIFY2(whole, qPrintable(QStringLiteral("%1 broken in: %2").arg(word, lines.join(QLatin1Char('\n')))));
        }
    }

    // With every value as long as the store allows, every amount is read
    // whole, on its line: a total broken before its kopecks reads as two
    // numbers, and a description that may not wrap pushes the amounts off
    // the paper. (A part number of thirty letters without a blank is broken.)
    void everyAmountOfTheLongestLineIsReadWhole()
    {
        const QString description = QStringLiteral("Амортизатор газомасляный передний левый усиленный для "
                                                   "коммерческого транспорта с кронштейном и пыльн");
        QCOMPARE(description.size(), 100);
        OrderFixture::exec(QStringLiteral("insert into orderNow (idcust, Firm, number, description, Kol, cena) values (2, :f, :n, :d, 99999, 9999999.99)"),
                           {{QStringLiteral("f"), QStringLiteral("Knorr-Bremse Systeme für Nutzf")},
                            {QStringLiteral("n"), QStringLiteral("K0986452041ABCDEFGHIJKLMNOPQR")},
                            {QStringLiteral("d"), description}});
        OrderFixture::selectClient(2);
        OrderFixture::reread();
        Form2->Edit1->setText(QStringLiteral("1000"));
        ModalAnswerer answerer;
        printAtOnce(answerer);
        const QString text = simplified(printed());
        for (const QString& whole : {QStringLiteral("99 999 9 999 999,99 999 989 999 000,01"), QStringLiteral("Итого по заказу: 999 989 999 000,01"),
                                     QStringLiteral("Предоплата: 1 000,00"), QStringLiteral("К оплате: 999 989 998 000,01")})
            QVERIFY2(text.contains(whole), qPrintable(QStringLiteral("%1 missing in: %2").arg(whole, text)));
    }

    void everyPrintReadsTheProjectFileAgain()
    {
        const QString project = m_shop->path(QStringLiteral("Vrendik.rav"));
        writeFile(project, QStringLiteral("<p>Вариант один {{opl}}</p>"));
        Form2->RvProject1->setProjectFile(project);
        Form2->Edit1->setText(QStringLiteral("7"));
        ModalAnswerer answerer;
        printAtOnce(answerer);
        QVERIFY(simplified(printed()).contains(QStringLiteral("Вариант один 7")));
        // The path is not set again, so the new wording can reach the paper only if the print
        // reads the file afresh.
        writeFile(project, QStringLiteral("<p>Вариант два {{opl}}</p>"));
        printAtOnce(answerer);
        QVERIFY(simplified(printed()).contains(QStringLiteral("Вариант два 7")));
        // One check question for each print and no error box.
        QCOMPARE(answerer.count(), 2);
    }

    void okInTheCheckWindowPrintsEachTimeAndTheWindowStaysOpen()
    {
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        ModalAnswerer answerer;
        answerer.queueAnswer(QMessageBox::Yes);
        QSignalSpy totalReread(DataModule3->ADOQuery7, &Dataset::opened);
        int prints = 0;
        bool stayedOpen = true;
        // The handler does its work while the check window is open, since the click on BitBtn14
        // returns only after that window closes. It ignores other dialogs, and Form10 too once
        // something has been printed.
        answerer.setDialogHandler([&](QWidget* w) {
            if (w != Form10 || prints > 0)
                return;
            for (int i = 0; i < 2; ++i) {
                // With the old PDF gone, a file found after the click must come from that click.
                QFile::remove(m_shop->pdfPath());
                click(Form10->BitBtn1);
                prints += QFile::exists(m_shop->pdfPath()) ? 1 : 0;
                stayedOpen = stayedOpen && Form10->isVisible();
            }
            // Ends the modal window, which the OK button leaves open.
            click(Form10->BitBtn2);
        });
        click(Form2->BitBtn14);
        QCOMPARE(prints, 2);
        QVERIFY(stayedOpen);
        // One re-read of the total for each OK; opening the check window adds none.
        QCOMPARE(totalReread.count(), 2);
        QVERIFY(simplified(printed()).contains(QStringLiteral("Итого по заказу: 900,00")));
    }

    void aMissingOrBrokenProjectFileIsNamedAndNothingIsPrinted_data()
    {
        QTest::addColumn<QString>("content"); // empty: no file at all
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "does not exist";
        QTest::newRow("unclosed section") << "<p>\n{{#RvDataSetConnection2}}{{Firm}}</p>" << "line 2, column 1: Unclosed section \"RvDataSetConnection2\"";
    }

    void aMissingOrBrokenProjectFileIsNamedAndNothingIsPrinted()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);
        const QString project = m_shop->path(QStringLiteral("reports/Vrendik.rav"));
        // The folder is made for both rows, so in the first one only the file itself is missing.
        QDir().mkpath(m_shop->path(QStringLiteral("reports")));
        if (!content.isEmpty())
            writeFile(project, content);
        Form2->RvProject1->setProjectFile(project);
        QSignalSpy totalReread(DataModule3->ADOQuery7, &Dataset::opened);
        ModalAnswerer answerer;
        printAtOnce(answerer);
        // The check question comes first, then the error box, which is therefore the last text.
        QCOMPARE(answerer.count(), 2);
        const QString error = answerer.lastText();
        QVERIFY2(error.contains(QDir::toNativeSeparators(project)), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!QFile::exists(m_shop->pdfPath()));
        QCOMPARE(totalReread.count(), 1); // the total was re-read before the project failed
    }
};

KOLVATUR_TEST_MAIN(WorkOrderTest)
#include "tst_work_order.moc"
