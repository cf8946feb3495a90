// Saving a grid as CSV: the file read back byte by byte and parsed as
// RFC 4180 says, against what the grid shows.
#include "DBGrid.h"
#include "FileDialogChoice.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopDatabase.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>

namespace {
// A strict RFC 4180 reader: records end in CRLF, a bare CR or LF is allowed
// only inside quotes, a quote inside quotes is doubled. Fails the test on
// anything else, so a wrongly quoted file cannot pass as a lenient parse.
QList<QStringList> parseCsv(const QString& text)
{
    // Returns no records for malformed text, so a caller sees a wrong record count. For example
    // a,"b""c" with CRLF after it gives one record of two fields, a and b"c: the first quote opens
    // the field, the doubled one adds a single quote, the last one closes it.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool afterQuote = false; // the field's closing quote was read
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a comma, CR or LF is plain content; only a quote needs a closer look.
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else {
                // The field is not stored yet: that waits for the comma or CRLF that must follow.
                // Anything else after the closing quote, as in "a"x, fails below.
                quoted = false;
                afterQuote = true;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !afterQuote) {
            // A quote opens a field only as its first character; in a"b the field already holds a,
            // so the quote falls through to the failure below.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // Stores the field even when it is empty, so a,,b gives three fields.
            record << field;
            field.clear();
            afterQuote = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // CRLF ends the last field and the record together; the extra step at the end of this
            // branch skips the LF.
            record << field;
            records << record;
            record.clear();
            field.clear();
            afterQuote = false;
            ++i;
        } else {
            // Text after a closing quote, a quote inside an unquoted field, a bare CR or LF.
            if (afterQuote || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                return {};
            field += c;
        }
    }
    // Text left over here was not ended: after "a", CRLF, "b" the field still holds b, and after a
    // trailing comma the record still holds its earlier fields.
    if (quoted || !field.isEmpty() || !record.isEmpty())
        return {}; // the last record did not end in CRLF
    return records;
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of needing an error check of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The UTF-8 byte order mark. The tests cut off its three bytes before parsing, or it would become
// part of the first title.
const QByteArray bom("\xEF\xBB\xBF");
}

// Each test puts lines into the database, opens them in the grid with showLines(), saves, and
// compares the file with what the grid's model shows. The grid reads through the data source,
// which points at the dataset, which uses the connection; init() builds that chain and cleanup()
// takes it apart from the grid down.
class CsvExportTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShopDatabase> m_db;
    std::unique_ptr<Dataset> m_lines;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DBGrid> m_grid;
    std::unique_ptr<QTemporaryDir> m_out;

    QString outPath(const QString& name) const { return m_out->filePath(name); }

    // Writes straight to the database, not through the dataset, so it is called before showLines()
    // opens the table. The values are bound, so quotes and line breaks in a description reach the
    // table as they are.
    void addLine(const QString& firm, const QString& description, double kol, double cena)
    {
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Firm, description, Kol, cena) "
                                                    "values (1, :firm, :description, :kol, :cena)"),
                                 {{QStringLiteral("firm"), firm},
                                  {QStringLiteral("description"), description},
                                  {QStringLiteral("kol"), kol},
                                  {QStringLiteral("cena"), cena}});
    }

    void showLines()
    {
        m_lines = m_db->table(QStringLiteral("orderNow"));
        m_lines->open();
        m_source->setDataSet(m_lines.get());
        // Not the table's own order, and titles of the grid's own.
        m_grid->setColumns({{QStringLiteral("description"), QStringLiteral("Наименование")},
                            {QStringLiteral("Firm"), QStringLiteral("фирма")},
                            {QStringLiteral("Kol"), QStringLiteral("Количество")},
                            {QStringLiteral("cena"), QStringLiteral("Цена(шт)")}});
    }

    // The texts in the model's column order. That equals the file's order only while no column has
    // been moved or hidden, so the test that does both spells out its expected rows instead.
    QStringList shownRow(int row) const
    {
        QStringList texts;
        auto* m = m_grid->dataModel();
        for (int c = 0; c < m->columnCount(); ++c)
            texts << m->data(m->index(row, c), Qt::DisplayRole).toString();
        return texts;
    }

private slots:
    void init()
    {
        // Numbers show as the locale writes them; the expected texts are written in C's.
        QLocale::setDefault(QLocale::c());
        m_db = std::make_unique<ShopDatabase>();
        m_out = std::make_unique<QTemporaryDir>();
        m_source = std::make_unique<DataSource>(QStringLiteral("DataSource5"));
        m_grid = std::make_unique<DBGrid>();
        m_grid->setDataSource(m_source.get());
        m_grid->resize(600, 300);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        // Users go before what they use: the grid before its source, the source before the
        // dataset, the dataset before the connection inside the database.
        m_grid.reset();
        m_source.reset();
        m_lines.reset();
        m_db.reset();
        m_out.reset();
        // Undoes the locale a test may have set; cleanup() runs after a failed test too.
        QLocale::setDefault(QLocale::c());
    }

    void everyFieldIsWrittenAsRfc4180SaysAndReadsBackAsShown_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QByteArray>("written"); // the field as it stands in the file
        QTest::newRow("Cyrillic") << QStringLiteral("Масляный фильтр") << QByteArray("Масляный фильтр");
        // Both inner quotes are doubled and the whole field is quoted, so it ends in three quotes:
        // the doubled one and the closing one.
        QTest::newRow("quotes") << QStringLiteral("Фильтр \"Mann\"") << QByteArray("\"Фильтр \"\"Mann\"\"\"");
        // Four quotes: the opening one, the doubled one and the closing one.
        QTest::newRow("a quote alone") << QStringLiteral("\"") << QByteArray("\"\"\"\"");
        QTest::newRow("comma") << QStringLiteral("Колодки, передние") << QByteArray("\"Колодки, передние\"");
        QTest::newRow("line feed") << QStringLiteral("две\nстроки") << QByteArray("\"две\nстроки\"");
        QTest::newRow("CR LF") << QStringLiteral("две\r\nстроки") << QByteArray("\"две\r\nстроки\"");
        // A CR without its LF needs quotes as well; unquoted, parseCsv() rejects it.
        QTest::newRow("CR alone") << QStringLiteral("a\rb") << QByteArray("\"a\rb\"");
        // Blanks at the ends are neither trimmed nor a reason for quotes.
        QTest::newRow("blanks kept") << QStringLiteral("  с пробелами ") << QByteArray("  с пробелами ");
        // Nothing stands before the first comma, so the line reads ,Бош,2,1234.5 and the field
        // comes back as an empty text.
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void everyFieldIsWrittenAsRfc4180SaysAndReadsBackAsShown()
    {
        QFETCH(QString, description);
        QFETCH(QByteArray, written);
        addLine(QStringLiteral("Бош"), description, 2, 1234.5);
        showLines();
        const QString path = outPath(QStringLiteral("lines.csv"));
        QVERIFY(m_grid->saveToCsv(path));

        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith(bom));
        // The whole file is compared, not only its parsed form: the parser would also accept
        // quotes around a field that needs none.
        QCOMPARE(QString::fromUtf8(bytes.mid(bom.size())),
                 QString::fromUtf8(QByteArray("Наименование,фирма,Количество,Цена(шт)\r\n") + written + QByteArray(",Бош,2,1234.5\r\n")));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(bom.size())));
        QCOMPARE(records.size(), 2);
        // Record 0 holds the titles, so the first row shown is record 1.
        QCOMPARE(records[1], shownRow(0));
        QCOMPARE(records[1][0], description);
    }

    void onlyTheRowsAndColumnsTheGridShowsAreWrittenInItsOrder()
    {
        addLine(QStringLiteral("Бош"), QStringLiteral("Свеча"), 4, 300);
        addLine(QStringLiteral("Манн"), QStringLiteral("Фильтр, воздушный"), 1, 650);
        addLine(QStringLiteral("Бош"), QStringLiteral("Щётка \"Aerotwin\""), 2, 1200);
        showLines();
        // A filter shows some of the rows held; the clerk dragged the price
        // to the front and hid the quantity.
        const int firm = m_lines->fieldIndex(QStringLiteral("Firm"));
        m_lines->setRowFilter([&](int held) { return m_lines->heldValue(held, firm).toString() == QStringLiteral("Бош"); });
        QCOMPARE(m_grid->dataModel()->rowCount(), 2);
        // The price is column 3 and moves to the front. hideColumn() takes the model's index, not
        // the place on screen, so 2 is still the quantity. What is left to see is price,
        // description, firm.
        m_grid->horizontalHeader()->moveSection(3, 0);
        m_grid->hideColumn(2);

        const QString path = outPath(QStringLiteral("shown.csv"));
        QVERIFY(m_grid->saveToCsv(path));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(readAll(path).mid(bom.size())));
        const QList<QStringList> expected = {
            {QStringLiteral("Цена(шт)"), QStringLiteral("Наименование"), QStringLiteral("фирма")},
            {QStringLiteral("300"), QStringLiteral("Свеча"), QStringLiteral("Бош")},
            {QStringLiteral("1200"), QStringLiteral("Щётка \"Aerotwin\""), QStringLiteral("Бош")},
        };
        QCOMPARE(records, expected);
    }

    void numbersAreWrittenAsTheClerkSeesThemInHisLocale()
    {
        // Set before the rows are read and shown. cleanup() puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        addLine(QStringLiteral("Бош"), QStringLiteral("Диск"), 1.5, 1234.5);
        showLines();
        const QString path = outPath(QStringLiteral("ru.csv"));
        QVERIFY(m_grid->saveToCsv(path));
        const QList<QStringList> records = parseCsv(QString::fromUtf8(readAll(path).mid(bom.size())));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1], shownRow(0));
        // The decimal comma is also the field separator, so 1,5 comes back as one field only if it
        // was written in quotes.
        QCOMPARE(records[1][2], QStringLiteral("1,5"));
        // Only the two ends are compared, leaving open which group separator the locale puts
        // between the 1 and the 234,5.
        QVERIFY(records[1][3].startsWith(QStringLiteral("1")) && records[1][3].endsWith(QStringLiteral("234,5")));
    }

    void aFileThatCannotBeWrittenIsReportedAndNothingIsLost_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << QStringLiteral("no such folder/lines.csv");
        // Here the target's own name is taken by an existing folder; in the row before, the folder
        // it should go into does not exist.
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void aFileThatCannotBeWrittenIsReportedAndNothingIsLost()
    {
        QFETCH(QString, target);
        addLine(QStringLiteral("Бош"), QStringLiteral("Свеча"), 4, 300);
        showLines();
        // Made for both rows, with a file in it that shows afterwards whether the failed save
        // touched anything.
        QVERIFY(QDir(m_out->path()).mkdir(QStringLiteral("folder")));
        QFile keep(outPath(QStringLiteral("folder/keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("kept") == 4);
        keep.close();

        // Must exist before the save, since a modal message would otherwise wait for somebody to
        // answer it.
        ModalAnswerer answerer;
        QVERIFY(!m_grid->saveToCsv(outPath(target)));
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(QDir::toNativeSeparators(outPath(target))), qPrintable(answerer.lastText()));
        QCOMPARE(readAll(outPath(QStringLiteral("folder/keep.txt"))), QByteArray("kept"));
        // The folder holds just the file put there, so the save left no partial file in it either.
        QCOMPARE(QDir(outPath(QStringLiteral("folder"))).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
        // The grid goes on as before.
        QCOMPARE(m_grid->dataModel()->rowCount(), 1);
    }

    // The disk fills up while the rows are written, after the file was opened:
    // the earlier file of that name keeps its content (a write that truncated
    // it first would have freed its room and lost it), and no part-written
    // file is left beside it.
    void aDiskThatFillsUpWhileWritingKeepsTheEarlierFile()
    {
        // The mount point lies inside the test's temporary folder, so it has to be unmounted
        // before cleanup() removes that folder.
        const QString disk = outPath(QStringLiteral("small disk"));
        QVERIFY(QDir().mkpath(disk));
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=64k"), QStringLiteral("tmpfs"), disk});
        // Mounting usually needs root. Where it fails, the test is skipped before the guard below
        // exists, so nothing that was never mounted gets unmounted.
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("a small disk of its own needs mounting a tmpfs, which this machine refuses: %1")
                                 .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed())));
        // Runs on every way out of the function, also when a failed check returns early. The files
        // declared below are destroyed before it, so none of them still holds the disk busy.
        const auto unmount = qScopeGuard([&disk] { QProcess::execute(QStringLiteral("umount"), {disk}); });

        const QString path = QDir(disk).filePath(QStringLiteral("lines.csv"));
        const QByteArray earlier("an earlier export\r\n");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        old.close();
        // Every block left is taken; the rows below need far more than the earlier file's.
        QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
        // Unbuffered, so each write reaches the disk and reports that it is full; a buffer could
        // accept the bytes and fail only later.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Writes blocks of 4096 bytes until one no longer goes in. The whole disk of 64 KiB is
        // only sixteen such blocks, so the loop is short.
        while (filler.write(QByteArray(4096, 'x')) > 0) {
        }
        filler.close();
        // Each description alone takes more than 40 bytes in UTF-8, as a Cyrillic letter takes
        // two, so 300 rows come to over 12000 bytes.
        for (int i = 0; i < 300; ++i)
            addLine(QStringLiteral("Бош"), QStringLiteral("Свеча зажигания номер %1").arg(i), 4, 300);
        showLines();

        ModalAnswerer answerer;
        QVERIFY(!m_grid->saveToCsv(path));
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(QDir::toNativeSeparators(path)), qPrintable(answerer.lastText()));
        QCOMPARE(readAll(path), earlier);
        // Sorted by name, the two files put there and nothing else: a temporary file left by the
        // failed save would appear in this list.
        QCOMPARE(QDir(disk).entryList(QDir::Files), (QStringList{QStringLiteral("filler"), QStringLiteral("lines.csv")}));

        // With room again the same save goes through.
        QVERIFY(QFile::remove(filler.fileName()));
        QVERIFY(m_grid->saveToCsv(path));
        // 300 rows and the record of titles.
        QCOMPARE(parseCsv(QString::fromUtf8(readAll(path).mid(bom.size()))).size(), 301);
    }

    void theContextMenuAsksForTheFileAndSavesTheGrid()
    {
        addLine(QStringLiteral("Бош"), QStringLiteral("Свеча"), 4, 300);
        showLines();
        const QPoint at = m_grid->viewport()->rect().center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, m_grid->viewport()->mapToGlobal(at));
        // Sent directly and handled before the call returns, so the menu must already be open on
        // the next line.
        QApplication::sendEvent(m_grid->viewport(), &right);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        // Kept past the closing of the menu and triggered afterwards, so the action must still
        // exist once the menu has closed.
        QAction* save = menu->actions().first();
        QCOMPARE(save->text(), QStringLiteral("Сохранить в CSV..."));
        QVERIFY(save->isEnabled());
        menu->close();

        // Typed without its suffix: the file gets it.
        const QString chosen = outPath(QStringLiteral("заказ"));
        ModalAnswerer answerer;
        int dialogs = 0;
        // Called for the file dialog while save->trigger() below is still running, so it must be
        // set before that. A failed QVERIFY in here leaves only the handler, not the test.
        answerer.setDialogHandler([&](QWidget* w) {
            ++dialogs;
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            FileDialogChoice::type(dialog, chosen);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        save->trigger();
        QCOMPARE(dialogs, 1);
        // The file dialog went to the handler, so the count stays 0 unless a message was shown as
        // well.
        QCOMPARE(answerer.count(), 0);
        const QList<QStringList> records = parseCsv(QString::fromUtf8(readAll(chosen + QStringLiteral(".csv")).mid(bom.size())));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1], shownRow(0));
    }

    void aClosedDatasetLeavesNothingToSave()
    {
        showLines();
        // The grid keeps its source and dataset, but there are no open rows. The menu still comes
        // up, with its action disabled.
        m_lines->close();
        const QPoint at = m_grid->viewport()->rect().center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, m_grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_grid->viewport(), &right);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(!menu->actions().first()->isEnabled());
        menu->close();
    }
};

KOLVATUR_TEST_MAIN(CsvExportTest)
#include "tst_csvexport.moc"
