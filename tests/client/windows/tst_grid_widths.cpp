// The main window's grids at the size their places were chosen for and on a
// 1366x768 screen: every column of every grid lies inside the grid, and a
// column the window did not size shows its title and its values whole; on
// the demo shop (every client's rows) and on one whose values are as long as
// the store allows. A
// width the clerk drags comes back after a restart, for that grid and column
// only, and is kept apart from the shop's configuration.
#include "DBGrid.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit10.h"
#include "ViewState.h"

#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <memory>

namespace {
constexpr int measuredRows = 25; // rows checked for whole values, as many as the grid measures
}

class GridWidthsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    static void start(const ShopFixture& shop)
    {
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->Timer1->stop();
    }

    static void showAt(QSize size)
    {
        Form2->setWindowState(Qt::WindowNoState);
        Form2->resize(size);
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QTRY_COMPARE(Form2->size(), size);
    }

    static DBGrid* grid(const QString& name) { return Form2->findChild<DBGrid*>(name); }

    static int column(const DBGrid* g, const QString& field)
    {
        const DataSourceModel* m = g->dataModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->dataSet()->field(m->fieldOf(c)).name == field)
                return c;
        return -1;
    }

    static int tabOf(QWidget* w)
    {
        for (int i = 0; i < Form2->PageControl1->count(); ++i)
            if (Form2->PageControl1->widget(i)->isAncestorOf(w))
                return i;
        return -1;
    }

    // Every value as long as its column in the store allows, in wide letters,
    // and numbers of ten digits, written behind the program's back.
    static void makeEveryValueLongest()
    {
        const QString w30 = QString(30, QChar(0x0428)); // Ш
        Connection* shop = DataModule3->ADOConnection1;
        shop->exec(QStringLiteral("test"), QStringLiteral("update customer set Name = :n, Lmane = :n, Phone = :p, Phone2 = :p"),
                   {{QStringLiteral("n"), w30.left(15)}, {QStringLiteral("p"), QStringLiteral("88888888888")}});
        for (const QString& table : {QStringLiteral("orderNow"), QStringLiteral("orderAll")})
            shop->exec(QStringLiteral("test"),
                       QStringLiteral("update %1 set Firm = :f, number = :f, description = :d, Kol = 8888888888, cena = 8888888888.88").arg(table),
                       {{QStringLiteral("f"), w30}, {QStringLiteral("d"), QString(100, QChar(0x0428))}});
        DataModule3->kolvatur->exec(QStringLiteral("test"),
                                    QStringLiteral("update kolvaturParadox set Model = :m, Vin = :v, DVS = :d, KPP = :k"),
                                    {{QStringLiteral("m"), w30}, {QStringLiteral("v"), QString(17, QLatin1Char('W'))},
                                     {QStringLiteral("d"), QString(10, QLatin1Char('W'))}, {QStringLiteral("k"), QString(4, QChar(0x0428))}});
    }

    // The order tab's client with a line in the demo's current order.
    static void selectOrderClient(int idcust)
    {
        Dataset* clients = DataModule3->ADOTable3;
        for (int r = 0; r < clients->recordCount(); ++r)
            if (clients->value(r, clients->fieldIndex(QStringLiteral("Idcust"))).toInt() == idcust)
                clients->moveTo(r);
    }

    // Where a column lies off its grid, or hides its title or a value.
    static QStringList faultsOf(const DBGrid* g, bool wholeValues)
    {
        QStringList faults;
        const DataSourceModel* m = g->dataModel();
        const QHeaderView* header = g->horizontalHeader();
        const int viewport = g->viewport()->width();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString where = g->objectName() + QLatin1Char('.') + m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int left = header->sectionViewportPosition(c);
            const int width = header->sectionSize(c);
            if (left < 0 || left + width > viewport)
                faults << QStringLiteral("%1 at %2..%3, the grid shows 0..%4").arg(where).arg(left).arg(left + width).arg(viewport);
            if (header->fontMetrics().horizontalAdvance(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) > width)
                faults << QStringLiteral("%1: title cut at %2").arg(where).arg(width);
            if (!wholeValues || m->widthChosen(c))
                continue;
            for (int r = 0; r < std::min(m->rowCount(), measuredRows); ++r) {
                const QString text = m->data(m->index(r, c), Qt::DisplayRole).toString();
                if (g->fontMetrics().horizontalAdvance(text) + 6 > width)
                    faults << QStringLiteral("%1: \"%2\" cut at %3").arg(where, text).arg(width);
            }
        }
        return faults;
    }

private slots:
    void init() { m_shop = std::make_unique<ShopFixture>(); }
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
    }

    void everyColumnOfEveryGridLiesInsideIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("longest");
        QTest::newRow("design size, demo shop") << TForm2::DesignSize << false;
        QTest::newRow("1366x768, demo shop") << QSize(1366, 768) << false;
        QTest::newRow("design size, longest values") << TForm2::DesignSize << true;
        QTest::newRow("1366x768, longest values") << QSize(1366, 768) << true;
    }

    // With the longest values only the columns' places and titles are checked:
    // a value of a hundred letters cannot show whole in any grid.
    void everyColumnOfEveryGridLiesInsideIt()
    {
        QFETCH(QSize, size);
        QFETCH(bool, longest);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        start(*m_shop);
        if (longest) {
            makeEveryValueLongest();
            Startup::destroyAll();
            start(*m_shop);
        }
        selectOrderClient(2);
        showAt(size);
        // Rows to measure and to check: the order lines, the client's archive, the cars.
        for (const char* name : {"DBGrid3", "DBGrid4", "DBGrid6"})
            QVERIFY2(grid(QLatin1String(name))->dataModel()->rowCount() > 0, name);
        const QList<DBGrid*> grids = Form2->findChildren<DBGrid*>();
        QVERIFY(grids.size() >= 8);
        QStringList faults;
        for (int tab = 0; tab < Form2->PageControl1->count(); ++tab) {
            Form2->PageControl1->setCurrentIndex(tab);
            for (DBGrid* g : grids) {
                if (tabOf(g) != tab || g->isHidden())
                    continue;
                QTRY_VERIFY(g->isVisible());
                QVERIFY2(g->dataModel()->columnCount() > 0, qPrintable(g->objectName()));
                faults << faultsOf(g, !longest);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The client's cars and archive follow the selected client: what one
    // client's rows need is not what the first one's needed.
    void everyClientsCarsAndArchiveShowWhole()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        start(*m_shop);
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet1);
        showAt(TForm2::DesignSize);
        Dataset* clients = Form2->DBGrid1->dataSource()->dataSet();
        QVERIFY(clients->recordCount() > 3);
        QStringList faults;
        for (int r = 0; r < clients->recordCount(); ++r) {
            clients->moveTo(r);
            for (const char* name : {"DBGrid3", "DBGrid4"})
                faults << faultsOf(grid(QLatin1String(name)), true);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The check window lists every current line with its client's name: the
    // price, the last column, shows without scrolling sideways.
    void theCheckWindowsColumnsLieInsideItsList()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        start(*m_shop);
        Form10->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form10));
        QCOMPARE(Form10->size(), QSize(853, 616));
        QVERIFY(Form10->DBGrid1->dataModel()->rowCount() > 0);
        const QStringList faults = faultsOf(Form10->DBGrid1, true);
        Form10->hide();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void aDraggedWidthComesBackAfterARestart_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("current order: the description narrowed") << "DBGrid6" << "description" << 120;
        QTest::newRow("current order: the price widened") << "DBGrid6" << "cena" << 140;
        QTest::newRow("cars: the VIN narrowed") << "DBGrid3" << "Vin" << 60;
        QTest::newRow("client's archive: the date widened") << "DBGrid4" << "Date" << 200;
        QTest::newRow("archive tab, a width the window chose") << "DBGrid2" << "Наименование" << 300;
    }

    void aDraggedWidthComesBackAfterARestart()
    {
        QFETCH(QString, gridName);
        QFETCH(QString, field);
        QFETCH(int, width);
        start(*m_shop);
        showAt(TForm2::DesignSize);
        DBGrid* g = grid(gridName);
        const int c = column(g, field);
        QVERIFY(c >= 0);
        QVERIFY(g->columnWidth(c) != width);
        // What every other column of every grid shows before the drag.
        QHash<QString, int> before;
        for (DBGrid* other : Form2->findChildren<DBGrid*>())
            for (int o = 0; o < other->dataModel()->columnCount(); ++o)
                before.insert(other->objectName() + QLatin1Char('.') + QString::number(o), other->columnWidth(o));

        g->horizontalHeader()->resizeSection(c, width); // as the clerk's drag ends
        QCOMPARE(g->columnWidth(c), width);
        Startup::destroyAll();
        start(*m_shop);
        showAt(TForm2::DesignSize);

        g = grid(gridName);
        QCOMPARE(g->columnWidth(column(g, field)), width);
        // The same field in another grid, and the columns of every other
        // grid, follow their own sizing as before.
        for (DBGrid* other : Form2->findChildren<DBGrid*>()) {
            if (other == g)
                continue;
            for (int o = 0; o < other->dataModel()->columnCount(); ++o)
                QCOMPARE(other->columnWidth(o), before.value(other->objectName() + QLatin1Char('.') + QString::number(o)));
        }
        QStringList faults = faultsOf(g, false).filter(QRegularExpression(QStringLiteral(" at -?\\d+\\.\\.")));
        if (width < 150)
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n')))); // what was given up went to the others
        // Kept for this clerk, not in the shop's configuration.
        QVERIFY(QFile::exists(ViewState::defaultPath()));
        QFile config(m_shop->settings->path());
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(!config.readAll().contains("ColumnWidths"));
    }

    // A hand-edited state file: what is no width is left out, the rest is used.
    void aWidthThatIsNoNumberIsIgnored()
    {
        start(*m_shop);
        showAt(TForm2::DesignSize);
        DBGrid* g = grid(QStringLiteral("DBGrid6"));
        const int firm = g->columnWidth(column(g, QStringLiteral("Firm")));
        Startup::destroyAll();
        {
            QFile state(ViewState::defaultPath());
            QVERIFY(state.open(QIODevice::WriteOnly));
            state.write("[ColumnWidths]\nForm2\\DBGrid6\\Firm=wide\nForm2\\DBGrid6\\number=-40\nForm2\\DBGrid6\\Kol=77\n");
        }
        start(*m_shop);
        showAt(TForm2::DesignSize);
        g = grid(QStringLiteral("DBGrid6"));
        QCOMPARE(g->columnWidth(column(g, QStringLiteral("Firm"))), firm);
        QVERIFY(g->columnWidth(column(g, QStringLiteral("number"))) > 0);
        QCOMPARE(g->columnWidth(column(g, QStringLiteral("Kol"))), 77);
        QVERIFY2(faultsOf(g, false).isEmpty(), qPrintable(faultsOf(g, false).join(QLatin1Char('\n'))));
    }
};

KOLVATUR_TEST_MAIN(GridWidthsTest)
#include "tst_grid_widths.moc"
