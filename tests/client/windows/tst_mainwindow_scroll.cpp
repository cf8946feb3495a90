// The main window on a screen smaller than the size its controls were placed
// for: every control of every tab can be scrolled into view, and scroll bars
// show only when the window is too small.
#include "BackgroundImage.h"
#include "PictureButton.h"
#include "Unit2.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

class MainWindowScrollTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm2> m_form;

    void showAt(QSize size)
    {
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(size);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(m_form->size(), size);
    }

    // What is placed on a tab, its background picture left out.
    static QList<QWidget*> controlsOf(QWidget* tab)
    {
        QList<QWidget*> controls;
        for (QWidget* w : tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!qobject_cast<BackgroundImage*>(w))
                controls << w;
        return controls;
    }

    bool inView(QWidget* w) const
    {
        QWidget* viewport = m_form->ScrollBox1->viewport();
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    }

private slots:
    void init() { m_form = std::make_unique<TForm2>(); }
    void cleanup() { m_form.reset(); }

    void scrollBarsOnlyWhenTheWindowIsTooSmall_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("1366x768 laptop: too low only") << QSize(1366, 768) << false << true;
        QTest::newRow("1024x600: too narrow and too low") << QSize(1024, 600) << true << true;
        QTest::newRow("the design size") << TForm2::DesignSize << false << false;
        QTest::newRow("1600x1200: room to spare") << QSize(1600, 1200) << false << false;
    }
    void scrollBarsOnlyWhenTheWindowIsTooSmall()
    {
        QFETCH(QSize, size);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        showAt(size);
        QScrollArea* box = m_form->ScrollBox1;
        QCOMPARE(box->horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(box->verticalScrollBar()->isVisible(), vertical);
        if (!horizontal && !vertical) {
            // With room to spare the tab control fills the window, as it always did.
            QCOMPARE(box->widget()->size(), box->viewport()->size());
            QCOMPARE(m_form->PageControl1->size(), box->viewport()->size());
        }
    }

    void everyControlScrollsIntoViewAt1366x768_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("Главная") << 0;
        QTest::newRow("Архив заказов") << 1;
        QTest::newRow("Оформление заказа") << 2;
    }
    void everyControlScrollsIntoViewAt1366x768()
    {
        QFETCH(int, tab);
        showAt(QSize(1366, 768));
        m_form->PageControl1->setCurrentIndex(tab);
        // Hidden controls too: edit mode shows them in the same places.
        const QList<QWidget*> controls = controlsOf(m_form->PageControl1->widget(tab))
                                         << m_form->BitBtn3 << m_form->MonthCalendar1;
        QVERIFY(controls.size() > 8);
        QVERIFY2(!std::all_of(controls.begin(), controls.end(), [this](QWidget* w) { return inView(w); }),
                 "everything fits already: the window proves nothing");

        for (QWidget* w : controls) {
            m_form->ScrollBox1->ensureWidgetVisible(w, 0, 0);
            QVERIFY2(inView(w), qPrintable(w->objectName()));
        }
    }
};

QTEST_MAIN(MainWindowScrollTest)
#include "tst_mainwindow_scroll.moc"
