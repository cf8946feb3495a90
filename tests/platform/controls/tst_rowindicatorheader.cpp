// The row indicators drawn from kept pictures look exactly as a plain
// header draws them: sections, a marker, a highlighted row, and the area
// below the last row, also when drawn a second time.
#include "KolvaturTestMain.h"
#include "RowIndicatorHeader.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {
constexpr int indicatorWidth = 14;

// One table with either kind of header. Model, font, size and selection handling are the same for
// both, so a difference between two pictures comes from the header. The view is declared after the
// model and so is destroyed before it.
struct Grid {
    Grid(bool kept, int rows)
    {
        model.setColumnCount(2);
        model.setRowCount(rows);
        // A section without an item would show its row number. The empty item keeps it blank and
        // gives verticalHeaderItem() something to return when a marker is set.
        for (int r = 0; r < rows; ++r)
            model.setVerticalHeaderItem(r, new QStandardItem(QString()));
        const int rowHeight = view.fontMetrics().height() + 4;
        QHeaderView* header = kept ? new RowIndicatorHeader(indicatorWidth, rowHeight, &view) : new QHeaderView(Qt::Vertical, &view);
        // RowIndicatorHeader gets width and row height in its constructor; the plain header is
        // given the matching look by hand, because by default it is resizable, not clickable and
        // does not highlight.
        if (!kept) {
            header->setSectionResizeMode(QHeaderView::Fixed);
            header->setDefaultSectionSize(rowHeight);
            header->setFixedWidth(indicatorWidth);
            header->setDefaultAlignment(Qt::AlignCenter);
            header->setSectionsClickable(true);
            header->setHighlightSections(true);
        }
        view.setVerticalHeader(header);
        view.setModel(&model);
        view.resize(300, 200);
    }
    QImage picture()
    {
        view.verticalHeader()->viewport()->repaint();
        return view.verticalHeader()->viewport()->grab().toImage();
    }
    QStandardItemModel model;
    QTableView view;
};
}

// Every data row builds both grids, puts them in the same state and compares their header pixels.
class RowIndicatorHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void keptPicturesAreTheDrawnHeader_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("marked");
        QTest::addColumn<int>("selected");
        // For marked and selected, -1 means none.
        QTest::newRow("no rows") << 0 << -1 << -1;
        QTest::newRow("three rows and the area below") << 3 << -1 << -1;
        QTest::newRow("a marker") << 3 << 1 << -1;
        QTest::newRow("a selected row") << 3 << 1 << 2;
        QTest::newRow("more rows than room") << 40 << 5 << 5;
    }
    void keptPicturesAreTheDrawnHeader()
    {
        QFETCH(int, rows);
        QFETCH(int, marked);
        QFETCH(int, selected);
        Grid kept(true, rows), drawn(false, rows);
        for (Grid* g : {&kept, &drawn}) {
            if (marked >= 0)
                g->model.verticalHeaderItem(marked)->setText(QStringLiteral("\u25B6"));
            if (selected >= 0)
                g->view.selectRow(selected);
            g->view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g->view));
        }
        QCOMPARE(kept.picture(), drawn.picture());
        // Drawn a second time, from the kept pictures.
        QCOMPARE(kept.picture(), drawn.picture());
        // The added row has no header item, so its section shows its number: with 3 rows before, a
        // "4" appears. Both headers must take up the new section and its text after pictures were
        // already kept.
        kept.model.setRowCount(rows + 1);
        drawn.model.setRowCount(rows + 1);
        QCOMPARE(kept.picture(), drawn.picture());
    }
};

KOLVATUR_TEST_MAIN(RowIndicatorHeaderTest)
#include "tst_rowindicatorheader.moc"
