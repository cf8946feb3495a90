// The grid's scroll bar: repainted whenever its picture changes (the slider
// moves on screen, an end is reached or left), not for a change the screen
// cannot show.
#include "KolvaturTestMain.h"
#include "PaintWatch.h"
#include "SteadyScrollBar.h"

#include <QScrollBar>

// Takes a vertical bar from one range and value to another and checks two things: whether that
// caused a paint, and whether the bar then looks like a plain QScrollBar set straight to the final
// values. The second check guards against saving paints at the cost of a wrong picture. Each data
// row gives the start, the end and the expected answer, and the paint counter is attached after
// the first showing has settled.
class ScrollBarTest : public QObject {
    Q_OBJECT

private slots:
    void repaintsWhenThePictureChanges_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("newMaximum");
        QTest::addColumn<bool>("repainted");
        QTest::newRow("slider moves far") << 100000 << 0 << 50000 << 100000 << true;
        QTest::newRow("maximum reached by one step") << 100000 << 99999 << 100000 << 100000 << true;
        QTest::newRow("minimum left by one step") << 100000 << 0 << 1 << 100000 << true;
        // The value stays 0, but with a page step of 20 the slider's share of the groove grows
        // from 20 / 100020 to 20 / 40, that is to half.
        QTest::newRow("range shrinks, slider grows") << 100000 << 0 << 0 << 20 << true;
        QTest::newRow("slider moves a pixel") << 200 << 100 << 110 << 200 << true;
        // On a bar 300 pixels long one step of 100,000 is at most 0.003 pixel, and neither value
        // is an end.
        QTest::newRow("one row of 100,000, same pixel") << 100000 << 50000 << 50001 << 100000 << false;
    }

    void repaintsWhenThePictureChanges()
    {
        QFETCH(int, maximum);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, newMaximum);
        QFETCH(bool, repainted);
        QWidget window;
        auto* bar = new SteadyScrollBar(Qt::Vertical, &window);
        bar->setGeometry(0, 0, 16, 300);
        bar->setRange(0, maximum);
        bar->setPageStep(20);
        bar->setValue(from);
        // Drawn, it looks as a plain one made with the final values does.
        QWidget other;
        auto* fresh = new QScrollBar(Qt::Vertical, &other);
        fresh->setGeometry(bar->geometry());
        fresh->setRange(0, newMaximum);
        fresh->setPageStep(20);
        fresh->setValue(to);
        other.show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // Attached after the events of the first showing are handled, so those paints are not
        // counted.
        PaintWatch counter(bar);
        // The maximum goes first because QAbstractSlider bounds a value to the range in force when
        // it is set.
        bar->setMaximum(newMaximum);
        bar->setValue(to);
        // A repaint asked for with update() is merely queued, so the queue is emptied before the
        // count is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repainted);
        QCOMPARE(bar->grab().toImage(), fresh->grab().toImage());
    }
};

KOLVATUR_TEST_MAIN(ScrollBarTest)
#include "tst_scrollbar.moc"
