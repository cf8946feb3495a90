// The report engine: a project file read afresh on every run, connections read
// by name without disturbing their datasets, text parameters passed exactly,
// errors that name the file (and the place in it), and real PDF output read
// back with pdftotext.
#include "Connection.h"
#include "Dataset.h"
#include "FileDialogChoice.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ReportCalc.h"
#include "ReportError.h"
#include "ReportOutput.h"
#include "ReportProject.h"
#include "StoreSchema.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace {
// The final "-" sends the text to standard output instead of a file. If pdftotext cannot be
// started the result is empty, so the callers' contains() checks fail rather than pass unnoticed.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The file is closed when f goes out of scope, so the text is on disk before the caller renders
// it. A failing QVERIFY leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}
}

// Qt Test calls init and cleanup around each test function and each of its data rows, so every
// case starts with a new directory, database and project. The template is not part of that: a test
// writes its own Vrendik.rav before running the project.
class ReportProjectTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<QObject> m_owner; // the window that holds project and connections
    // This pointer and the two below refer to children of m_owner. They dangle once cleanup has
    // reset it, until init assigns them again.
    Dataset* m_clients = nullptr;
    Dataset* m_shop = nullptr;
    ReportProject* m_project = nullptr;

    QString path(const QString& name) const { return m_tmp->filePath(name); }

    // As in writeFile, a failure here is recorded but does not stop the caller.
    void exec(const QString& sql)
    {
        QSqlQuery q(m_conn->database());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }

private slots:
    void init()
    {
        // Static, so it goes on counting although init runs again for each case: the connections
        // are named report1, report2 and so on, and no name is used twice.
        static int serial = 0;
        m_tmp = std::make_unique<QTemporaryDir>();
        ConnectionParams params;
        params.database = path(QStringLiteral("shop.db"));
        m_conn = std::make_unique<Connection>(QStringLiteral("report%1").arg(++serial), params, StoreSchema::shop());
        m_conn->create();
        // Both tables are emptied first so that the rows below are the only ones, whatever
        // create() put there. The expected texts depend on there being two customers, in this
        // order.
        exec(QStringLiteral("delete from customer"));
        exec(QStringLiteral("delete from IP"));
        exec(QStringLiteral("insert into customer (Name, Lmane) values ('Иван', 'Петров'), ('Ольга', 'Кузнецова')"));
        exec(QStringLiteral("insert into IP (Firm, Address) values ('ИП Колватур', 'ул. Моторная, 7')"));
        m_owner = std::make_unique<QObject>();
        m_clients = new Dataset(QStringLiteral("ADOTable3"), m_conn.get(), m_owner.get());
        m_clients->setTableName(QStringLiteral("customer"));
        m_shop = new Dataset(QStringLiteral("ADOTable4"), m_conn.get(), m_owner.get());
        m_shop->setTableName(QStringLiteral("IP"));
        // The connection object is not kept in a variable because its parent owns it. Templates
        // reach the dataset by the name given here: RvDataSetConnection1 reads customer,
        // RvDataSetConnection4 reads IP.
        new ReportConnection(QStringLiteral("RvDataSetConnection1"), m_clients, m_owner.get());
        new ReportConnection(QStringLiteral("RvDataSetConnection4"), m_shop, m_owner.get());
        m_project = new ReportProject(QStringLiteral("RvProject1"), m_owner.get());
        m_project->setProjectFile(path(QStringLiteral("Vrendik.rav")));
    }

    void cleanup()
    {
        // The order matters: the datasets hold a plain pointer to the connection, and the
        // connection's database file lies in the temporary directory. Each is released before what
        // it depends on.
        m_owner.reset();
        m_conn.reset();
        m_tmp.reset();
    }

    // The shop's own locale: group separators and a decimal comma.
    void calcEvaluatesWhatAWorkOrderNeeds_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<double>("value"); // NaN: no value, the field stays blank
        const double none = std::nan("");
        const QLocale ru(QLocale::Russian, QLocale::Russia);
        QTest::newRow("line sum") << "2 * 4100" << 8200.0;
        // The amount is formatted by the locale rather than typed, so it contains the very group
        // separator the locale uses, which need not be an ordinary space.
        QTest::newRow("grouped as the shop's grids show it") << ru.toString(8200.0, 'g', 15) + " - 500" << 7700.0;
        QTest::newRow("decimal comma typed by hand") << "1000 - 250,50" << 749.5;
        QTest::newRow("decimal point typed by hand") << "1000 - 250.5" << 749.5;
        QTest::newRow("empty prepayment counts as 0") << "3200 - " << 3200.0;
        QTest::newRow("parentheses and precedence") << "(2 + 3) * 4 - 1" << 19.0;
        // 3 - 3.004 is -0.004, which rounds to zero at two decimals; the result must not carry a
        // minus sign.
        QTest::newRow("less than a kopeck below zero is zero") << "3 - 3,004" << 0.0;
        QTest::newRow("words are not a number") << "3200 - половина" << none;
        QTest::newRow("division by zero") << "5 / 0" << none;
        QTest::newRow("nothing at all") << "  " << none;
    }

    void calcEvaluatesWhatAWorkOrderNeeds()
    {
        QFETCH(QString, expression);
        QFETCH(double, value);
        // The expected text is formatted under the same default locale as the result, so 749.5 is
        // expected as "749,50".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QString expected = std::isnan(value) ? QString() : QLocale().toString(value, 'f', 2);
        const QString money = ReportCalc::money(expression);
        // The default is set back before QCOMPARE, which returns on a mismatch. The amounts
        // expected in the next test are written with a decimal point.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(money, expected);
    }

    // A row shown only for a computed sign: an overpayment, never a negative
    // amount due. The amount is summed over a connection's rows by calc.
    void aSectionCanDependOnTheSignOfAComputedAmount_data()
    {
        QTest::addColumn<QString>("opl");
        QTest::addColumn<QString>("shown");
        // The two rows add up to 1 + 2 + 0 = 3. With 1 paid, 1 - 3 = -2 is not positive, so the
        // due section shows 3 - 1 = 2.00.
        QTest::newRow("part paid") << "1" << "[due 2.00]";
        QTest::newRow("paid exactly") << "3" << "[due 0.00]";
        QTest::newRow("overpaid") << "4,5" << "[over 1.50]";
        // 3.004 - 3 leaves 0.004, which is below 0.01 and counts as zero, so the due section
        // appears and not the other one.
        QTest::newRow("less than a kopeck over is paid exactly") << "3.004" << "[due 0.00]";
        QTest::newRow("a kopeck over") << "3.01" << "[over 0.01]";
        // The amount due becomes 1 + 2 + 0 - (), and the empty parentheses have to count as 0 to
        // give 3.00.
        QTest::newRow("empty") << "" << "[due 3.00]";
        QTest::newRow("words: no number, the due row with a blank") << "половина" << "[due ]";
    }

    void aSectionCanDependOnTheSignOfAComputedAmount()
    {
        QFETCH(QString, opl);
        QFETCH(QString, shown);
        // Each row writes its number and a plus sign, and the closing 0 completes the last
        // addition: two rows give "1 + 2 + 0".
        const QString sum = QStringLiteral("{{#RvDataSetConnection1}}{{_number}} + {{/RvDataSetConnection1}}0");
        // The text before the question mark is the condition, the text after it is what gets
        // shown. The parentheses around SUM are needed after a minus: 1 - (1 + 2 + 0) is -2, but 1
        // - 1 + 2 + 0 would be 2. The third section has no question mark and must print nothing.
        writeFile(path(QStringLiteral("Vrendik.rav")),
                  QStringLiteral("{{#notPositive}}{{opl}} - (SUM) ?[due {{#calc}}SUM - ({{opl}}){{/calc}}]{{/notPositive}}"
                                 "{{#positive}}{{opl}} - (SUM) ?[over {{#calc}}{{opl}} - (SUM){{/calc}}]{{/positive}}"
                                 "{{#positive}}no question mark{{/positive}}")
                      .replace(QStringLiteral("SUM"), sum));
        m_project->setParam(QStringLiteral("opl"), opl);
        QCOMPARE(m_project->render(), shown);
    }

    void connectionsAreReadByNameAndParametersPassedExactly_data()
    {
        QTest::addColumn<QString>("opl");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed amount") << "1500" << "[1500]";
        QTest::newRow("empty") << "" << "[]";
        QTest::newRow("spaces kept") << " 1 500 руб. " << "[ 1 500 руб. ]";
        // A parameter put in with double braces is escaped for HTML, so typed markup shows up as
        // text.
        QTest::newRow("markup is text") << "<b>5</b> & co" << "[&lt;b&gt;5&lt;/b&gt; &amp; co]";
    }

    void connectionsAreReadByNameAndParametersPassedExactly()
    {
        QFETCH(QString, opl);
        QFETCH(QString, shown);
        writeFile(path(QStringLiteral("Vrendik.rav")),
                  QStringLiteral("{{#RvDataSetConnection1}}{{_number}}:{{Name}}{{#_current}}*{{/_current}};{{/RvDataSetConnection1}}"
                                 "|{{#RvDataSetConnection4}}{{Firm}}{{/RvDataSetConnection4}}|[{{opl}}]"));
        m_clients->open();
        // Moves to the second row, so the _current section must put its star after Ольга although
        // the report walks through both rows.
        m_clients->next();
        m_project->setParam(QStringLiteral("opl"), opl);
        QCOMPARE(m_project->render(), QStringLiteral("1:Иван;2:Ольга*;|ИП Колватур|") + shown);
    }

    void aClosedDatasetIsOpenedForTheRunAndClosedAgain()
    {
        writeFile(path(QStringLiteral("Vrendik.rav")), QStringLiteral("{{#RvDataSetConnection4}}{{Address}}{{/RvDataSetConnection4}}"));
        QVERIFY(!m_shop->active());
        QCOMPARE(m_project->render(), QStringLiteral("ул. Моторная, 7"));
        // The run had to open the dataset to read the address, and it must leave it closed as it
        // found it.
        QVERIFY(!m_shop->active());
    }

    void anOpenDatasetKeepsItsRowAndItsPendingChange()
    {
        writeFile(path(QStringLiteral("Vrendik.rav")), QStringLiteral("{{#RvDataSetConnection1}}{{Name}},{{/RvDataSetConnection1}}"));
        m_clients->open();
        m_clients->last();
        // The change is left unposted. The report must show the new name, yet neither post nor
        // cancel the edit.
        m_clients->setValue(QStringLiteral("Name"), QStringLiteral("Оля"));
        // Created after last(), so it counts only moves made by the run itself.
        QSignalSpy moves(m_clients, &Dataset::currentChanged);
        QCOMPARE(m_project->render(), QStringLiteral("Иван,Оля,"));
        QCOMPARE(moves.count(), 0);
        // recNo counts from 0, so 1 is the second row, where last() left the dataset.
        QCOMPARE(m_clients->recNo(), 1);
        QCOMPARE(m_clients->state(), Dataset::State::Edit);
    }

    void aConnectionTheTemplateDoesNotNameIsNeverOpened()
    {
        writeFile(path(QStringLiteral("Vrendik.rav")), QStringLiteral("Наряд {{opl}}"));
        QSignalSpy opened(m_shop, &Dataset::opened);
        m_project->render();
        QCOMPARE(opened.count(), 0);
    }

    void everyRunReadsTheProjectFileAfresh()
    {
        const QString file = path(QStringLiteral("Vrendik.rav"));
        const QString pdf = path(QStringLiteral("out.pdf"));
        // With an output file set, the run writes there without putting up the choice of output
        // that the last two tests have to answer.
        m_project->setOutputFile(pdf);
        writeFile(file, QStringLiteral("<p>Первый вариант</p>"));
        m_project->open();
        m_project->setParam(QStringLiteral("opl"), QStringLiteral("1"));
        m_project->close();
        m_project->execute();
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Первый вариант")));

        writeFile(file, QStringLiteral("<p>Второй вариант {{opl}}</p>"));
        m_project->open(); // still open from the first run: nothing is read
        m_project->setParam(QStringLiteral("opl"), QStringLiteral("2"));
        m_project->close();
        // Running after close() reads the file again, so both the new text and the new value 2
        // must be in the PDF.
        m_project->execute();
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Второй вариант 2")));
        QCOMPARE(m_project->loadCount(), 3); // open, run; (still open), run
        QVERIFY(m_project->isOpen());
    }

    void aMissingProjectFileIsNamedByItsFullPathAndNothingIsPrinted()
    {
        const QString pdf = path(QStringLiteral("out.pdf"));
        m_project->setOutputFile(pdf);
        // The project path below is relative; making the temporary directory current fixes the
        // full path the message has to contain.
        QDir::setCurrent(m_tmp->path());
        m_project->setProjectFile(QStringLiteral("nowhere/Vrendik.rav"));
        try {
            m_project->execute();
            QFAIL("the run went on without its project file");
        } catch (const ReportError& e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path(QStringLiteral("nowhere/Vrendik.rav")))), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!m_project->isOpen());
    }

    void aBrokenTemplateNamesTheFileAndThePlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("place");
        // The tag stands after two spaces on the second line, hence column 3: the place given is
        // where the section opens, not where the text ends.
        QTest::newRow("unclosed section") << "<p>\n  {{#RvDataSetConnection2}}{{Firm}}\n</p>" << "line 2, column 3: Unclosed section";
        QTest::newRow("section never opened") << "Итого\n{{/RvDataSetConnection3}}" << "line 2, column 1: Unopened section";
        // Twelve characters come before the tag, so it starts at column 13. Columns count
        // characters: in UTF-8 bytes the ten Cyrillic letters alone would take 20.
        QTest::newRow("unclosed tag") << "Предоплата: {{opl" << "line 1, column 13: Unclosed tag";
    }

    void aBrokenTemplateNamesTheFileAndThePlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, place);
        const QString pdf = path(QStringLiteral("out.pdf"));
        m_project->setOutputFile(pdf);
        writeFile(path(QStringLiteral("Vrendik.rav")), text);
        try {
            m_project->execute();
            QFAIL("a broken template was run");
        } catch (const ReportError& e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path(QStringLiteral("Vrendik.rav")))), qPrintable(e.text()));
            QVERIFY2(e.text().contains(place), qPrintable(e.text()));
        }
        // The template must be found broken before any output is created, so not even an empty PDF
        // may be left behind.
        QVERIFY(!QFile::exists(pdf));
    }

    void cancellingTheOutputChoiceProducesNothing()
    {
        writeFile(path(QStringLiteral("Vrendik.rav")), QStringLiteral("<p>Наряд</p>"));
        ModalAnswerer answerer;
        int dialogs = 0;
        // execute() does not return while its dialog is open, so the answer has to come from this
        // handler.
        answerer.setDialogHandler([&](QWidget* w) {
            ++dialogs;
            QVERIFY(qobject_cast<ReportOutputDialog*>(w));
            static_cast<QDialog*>(w)->reject();
        });
        m_project->execute();
        // Exactly one dialog: after a cancelled choice no save dialog may follow.
        QCOMPARE(dialogs, 1);
        QVERIFY(QDir(m_tmp->path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
    }

    void choosingAFileWritesThePdfWhereTheSaveDialogSays()
    {
        writeFile(path(QStringLiteral("Vrendik.rav")), QStringLiteral("<p>Наряд для {{opl}}</p>"));
        m_project->setParam(QStringLiteral("opl"), QStringLiteral("Петрова"));
        const QString pdf = path(QStringLiteral("chosen.pdf"));
        ModalAnswerer answerer;
        // The handler is called for both dialogs in turn: first the choice of output, where it
        // picks a PDF file, then the save dialog, where it enters the path.
        answerer.setDialogHandler([&](QWidget* w) {
            if (auto* choice = qobject_cast<ReportOutputDialog*>(w)) {
                choice->setTarget(ReportOutputDialog::Target::PdfFile);
                choice->accept();
            } else if (auto* save = qobject_cast<QFileDialog*>(w)) {
                FileDialogChoice::type(save, pdf);
                static_cast<QDialog*>(save)->accept();
            } else {
                // Any other window is closed, so that an unexpected one does not keep execute()
                // waiting.
                w->close();
            }
        });
        m_project->execute();
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Наряд для Петрова")));
    }
};

KOLVATUR_TEST_MAIN(ReportProjectTest)
#include "tst_reportproject.moc"
