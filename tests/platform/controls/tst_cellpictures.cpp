// Kept cell pictures: a grid drawing from them looks exactly as one whose
// cells the style draws each time, also after what a kept picture must not
// outlive: a new value, a font, a narrower column that elides, a selection,
// a text colour.
#include "CellPictures.h"
#include "FieldEditDelegate.h"
#include "KolvaturTestMain.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace {
using Change = std::function<void(QTableView*, QStandardItemModel*)>;

// Two of these, built alike but for the delegate, must paint the same picture. The model is
// declared before the view, so the view is destroyed first and never outlives the model it shows.
struct Grid {
    explicit Grid(QAbstractItemDelegate* delegate)
    {
        model.setRowCount(6);
        model.setColumnCount(3);
        const QStringList texts{QStringLiteral("Автоваз"), QStringLiteral("Колодки тормозные передние"), QStringLiteral("7 350")};
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) {
                // The model takes ownership of each item.
                model.setItem(r, c, new QStandardItem(texts[c]));
                if (c == 2)
                    model.item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        view.setModel(&model);
        view.setItemDelegate(delegate);
        // A view does not own the delegate set on it. As its parent, the view deletes it.
        delegate->setParent(&view);
        // Without wrapping, a text too wide for its column is elided on one line, which the
        // narrower columns below depend on.
        view.setWordWrap(false);
        view.resize(420, 200);
        view.setColumnWidth(1, 200);
        view.move(0, 0);
    }
    QImage picture()
    {
        // repaint() paints at once, before grab() draws the viewport again into the image. A
        // delegate that keeps pictures has therefore had a chance to keep them by the time the
        // returned image is drawn.
        view.viewport()->repaint();
        return view.viewport()->grab().toImage();
    }
    QStandardItemModel model;
    QTableView view;
};
}

class CellPicturesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so pictures kept by an earlier row can neither serve this one nor
    // satisfy its check that some are kept.
    void init() { CellPictures::clear(); }

    void copiedCellsAreTheDrawnCells_data()
    {
        QTest::addColumn<Change>("change");
        // Each lambda is wrapped in Change because a value streamed into a test row must have
        // exactly the type of its column.
        QTest::newRow("nothing changes") << Change([](QTableView*, QStandardItemModel*) {});
        QTest::newRow("a value changes") << Change([](QTableView*, QStandardItemModel* m) {
            m->item(2, 0)->setText(QStringLiteral("Bosch"));
            m->item(3, 2)->setText(QStringLiteral("130"));
        });
        QTest::newRow("the font changes") << Change([](QTableView* v, QStandardItemModel*) {
            QFont f = v->font();
            f.setPointSize(f.pointSize() + 3);
            v->setFont(f);
        });
        QTest::newRow("a narrower column elides") << Change([](QTableView* v, QStandardItemModel*) { v->setColumnWidth(1, 90); });
        // Around the width where the text stops fitting and is elided.
        for (int room = 3; room <= 9; ++room)
            QTest::addRow("a column just %d pixels wider than its text", room) << Change([room](QTableView* v, QStandardItemModel* m) {
                // The width follows from the font in use: a text 50 pixels wide gets columns of 53
                // to 59 pixels, whatever font the machine has.
                v->setColumnWidth(0, v->fontMetrics().horizontalAdvance(m->item(0, 0)->text()) + room);
            });
        // Texts whose width falls between two pixels, as a moment's and a price's do.
        for (const QString& text : {QStringLiteral("2024-06-20 06:44:18"), QStringLiteral("2 030")})
            for (int room = 5; room <= 7; ++room)
                QTest::addRow("%s in a column %d pixels wider", qPrintable(text), room)
                    << Change([text, room](QTableView* v, QStandardItemModel* m) {
                           for (int r = 0; r < m->rowCount(); ++r)
                               m->item(r, 0)->setText(text);
                           v->setColumnWidth(0, v->fontMetrics().horizontalAdvance(text) + room);
                       });
        QTest::newRow("a cell is selected") << Change([](QTableView* v, QStandardItemModel* m) {
            // This selects the cell without making it current, so only the selection changes its
            // look.
            v->selectionModel()->select(m->index(1, 1), QItemSelectionModel::ClearAndSelect);
        });
        QTest::newRow("a text colour") << Change([](QTableView*, QStandardItemModel* m) {
            m->item(4, 0)->setForeground(Qt::red);
        });
    }

    void copiedCellsAreTheDrawnCells()
    {
        QFETCH(Change, change);
        Grid kept(new FieldEditDelegate(nullptr, nullptr));
        Grid drawn(new QStyledItemDelegate);
        kept.view.show();
        drawn.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kept.view));
        QVERIFY(QTest::qWaitForWindowExposed(&drawn.view));
        QCOMPARE(kept.picture(), drawn.picture());
        // Without this check the test would also pass for a delegate that keeps nothing and draws
        // every cell afresh.
        QVERIFY(CellPictures::kept() > 0);
        // Both grids get the same change, so any difference left comes from a picture kept from
        // before it.
        change(&kept.view, &kept.model);
        change(&drawn.view, &drawn.model);
        QCOMPARE(kept.picture(), drawn.picture());
        // Drawn a second time, all from kept pictures where it can.
        QCOMPARE(kept.picture(), drawn.picture());
    }
};

KOLVATUR_TEST_MAIN(CellPicturesTest)
#include "tst_cellpictures.moc"
