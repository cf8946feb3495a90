// The chart window: its bars are the archive list's rows, in the list's
// order with the list's period, one per line with the line's date beneath;
// a line without a quantity has no bar; it opens modally three ways.
#include "ArchiveFixture.h"
#include "BarSeries.h"
#include "DBChart.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "PictureButton.h"
#include "Unit6.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>

// Drives the archive list in Form2 and reads the outcome from the chart in Form6, so what is
// tested is the link between the two windows. Every test gets a new ArchiveFixture and drops it
// afterwards, which keeps a search or sort order from reaching the next test. The helpers flatten
// the chart's series into lists of heights and labels in bar order. One more helper inspects
// painted pixels, since a series can hold the right numbers while the picture shows something
// else.
class ChartWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> m_shop;

    static BarSeries* bars() { return Form6->DBChart1->series(); }

    static QStringList labels()
    {
        QStringList out;
        for (int i = 0; i < bars()->count(); ++i)
            out << bars()->label(i);
        return out;
    }

    // Bar heights, with -1 where a line has no bar.
    static QList<double> heights()
    {
        QList<double> out;
        for (int i = 0; i < bars()->count(); ++i)
            out << (bars()->hasBar(i) ? bars()->value(i) : -1);
        return out;
    }

    static bool paintsRed()
    {
        // grab() renders the widget even while its window is hidden, so no test has to open Form6
        // for this. The colour bounds leave room for blended edge pixels around a pure red bar.
        const QImage image = Form6->DBChart1->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                    return true;
            }
        return false;
    }

private slots:
    void init() { m_shop = std::make_unique<ArchiveFixture>(); }
    void cleanup() { m_shop.reset(); }

    void barsFollowFilterAndSort()
    {
        QCOMPARE(bars()->count(), 6);
        ArchiveFixture::search(QDate(2026, 3, 1), QDate(2026, 3, 2));
        Form2->CheckBox1->setChecked(true);
        Form2->RadioButton8->click(); // price, descending: c b a d
        QCOMPARE(heights(), (QList<double>{1, 2, 1, 4}));
        QCOMPARE(labels(), (QStringList{"02.03.2026", "02.03.2026", "01.03.2026", "02.03.2026"}));

        // The sort order survives when the period is lifted: c b a d becomes c e b a d f, with e
        // giving -1 because it has no quantity.
        Form2->BitBtn17->click(); // c e b a d f
        QCOMPARE(heights(), (QList<double>{1, -1, 2, 1, 4, 3}));
        QCOMPARE(labels().at(5), QStringLiteral("28.02.2026"));
    }

    void linesOfOneDayStandSideBySide()
    {
        ArchiveFixture::search(QDate(2026, 3, 2), QDate(2026, 3, 2));
        QCOMPARE(bars()->count(), 3);
        QCOMPARE(labels(), (QStringList{"02.03.2026", "02.03.2026", "02.03.2026"}));
        QVERIFY(paintsRed());
    }

    void lineWithoutQuantityHasNoBar()
    {
        ArchiveFixture::search(QDate(2026, 3, 3), QDate(2026, 3, 3));
        QCOMPARE(bars()->count(), 1);
        QVERIFY(!bars()->hasBar(0));
        QVERIFY(!paintsRed());
        QCOMPARE(Form6->DBChart1->paintedLabels(), QStringList{"03.03.2026"});
    }

    void correctedQuantityRedrawsItsBarAndKeepsTheRow()
    {
        Dataset* l = ArchiveFixture::list();
        Form2->RadioButton9->click(); // f a b c d e
        // Rows count from 0, so row 3 of f a b c d e is c, whose bar goes from 1 to 7 while its
        // neighbours keep their heights.
        l->moveTo(3);
        l->setValue(QStringLiteral("Количество"), 7);
        l->post();
        QCOMPARE(heights(), (QList<double>{3, 1, 2, 7, 4, -1}));
        QCOMPARE(l->recNo(), 3);
    }

    void closedListLeavesNoBars()
    {
        ArchiveFixture::list()->close();
        QCOMPARE(bars()->count(), 0);
        Form2->BitBtn17->click();
        QCOMPARE(bars()->count(), 6);
    }

    void opensModallyThreeWays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("chart button") << "BitBtn13";
        QTest::newRow("main menu") << "N6";
        QTest::newRow("popup menu") << "N17";
    }

    void opensModallyThreeWays()
    {
        QFETCH(QString, way);
        ModalAnswerer answerer;
        bool shownModal = false;
        int barsShown = -1;
        answerer.setDialogHandler([&](QWidget* dialog) {
            // The handler only records, and the checks wait until the click has returned: a
            // failing QVERIFY in here would leave just the lambda, not the test. A barsShown still
            // at -1 means that the handler never ran, which an empty chart's 0 would not tell.
            shownModal = dialog == Form6 && Form6->isModal();
            barsShown = bars()->count();
            Form6->BitBtn1->click();
        });
        if (way == QLatin1String("BitBtn13"))
            Form2->BitBtn13->click();
        else
            Form2->findChild<QAction*>(way)->trigger();
        QVERIFY(shownModal);
        QCOMPARE(barsShown, 6);
        QVERIFY(!Form6->isVisible());
    }

    void windowAsDesigned()
    {
        QCOMPARE(Form6->windowTitle(), QStringLiteral("Диаграмма"));
        QCOMPARE(Form6->size(), QSize(870, 668));
        QCOMPARE(Form6->DBChart1->size(), QSize(745, 545));
        QCOMPARE(Form6->DBChart1->title(), QStringLiteral("График заказов"));
        QCOMPARE(Form6->DBChart1->titleAlignment(), Qt::AlignRight);
        QCOMPARE(Form6->DBChart1->seriesColor(), QColor(Qt::red));
        QCOMPARE(Form6->BitBtn1->toolTip(), QStringLiteral("Закрыть диаграмму"));
    }
};

KOLVATUR_TEST_MAIN(ChartWindowTest)
#include "tst_chart_window.moc"
