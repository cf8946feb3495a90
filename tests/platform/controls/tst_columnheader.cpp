// The grid's column titles: a reset of the rows under the same columns
// leaves the header unpainted, and the screen still shows it as a fresh one
// is drawn; a reset with other columns or titles shows them.
#include "ColumnHeader.h"
#include "KolvaturTestMain.h"
#include "PaintWatch.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <functional>

namespace {
// A flat model with titles that can be swapped. The tests change it either by a full reset or by
// one title's change signal, the two ways a header learns of new titles.
class Rows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    int columnCount(const QModelIndex& = {}) const override { return int(titles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("%1:%2").arg(index.row()).arg(index.column())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // A section past the last title, and the whole vertical header, fall back to the base
        // class, which numbers the sections from 1.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size())
            return titles[section];
        return QAbstractTableModel::headerData(section, o, role);
    }
    void reset(int newRows, const QStringList& newTitles)
    {
        // Rows and titles change between the two calls, so a view asking again after the reset
        // sees both new at once, never new rows under old titles.
        beginResetModel();
        rows = newRows;
        titles = newTitles;
        endResetModel();
    }
    void retitle(int section, const QString& title)
    {
        titles[section] = title;
        // Announces one section only; rows and columns stay as they are.
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    int rows = 4;
    QStringList titles{QStringLiteral("Firm"), QStringLiteral("number"), QStringLiteral("cena")};
};

using Change = std::function<void(Rows*, QHeaderView*)>;
}

class ColumnHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheColumnsAfterAReset_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("repainted");
        const QStringList same{QStringLiteral("Firm"), QStringLiteral("number"), QStringLiteral("cena")};
        // The flag says whether the header may be painted: false demands no paint at all, true at
        // least one.
        QTest::newRow("other rows, same columns") << Change([same](Rows* m, QHeaderView*) { m->reset(9, same); }) << false;
        QTest::newRow("no rows, same columns") << Change([same](Rows* m, QHeaderView*) { m->reset(0, same); }) << false;
        QTest::newRow("a title changes") << Change([](Rows* m, QHeaderView*) {
            m->reset(4, {QStringLiteral("Firm"), QStringLiteral("Vin"), QStringLiteral("cena")});
        }) << true;
        QTest::newRow("a column more") << Change([same](Rows* m, QHeaderView*) { m->reset(4, same + QStringList{QStringLiteral("Date")}); }) << true;
        QTest::newRow("a column less") << Change([same](Rows* m, QHeaderView*) { m->reset(4, same.mid(0, 2)); }) << true;
        QTest::newRow("retitled, then reset to the old titles") << Change([same](Rows* m, QHeaderView* h) {
            m->retitle(1, QStringLiteral("Vin"));
            // Puts "Vin" on the screen before the reset. The reset then brings back the titles the
            // model began with, yet the header must change, since what it shows is no longer
            // those.
            h->viewport()->repaint();
            m->reset(4, same);
        }) << true;
    }

    void showsTheColumnsAfterAReset()
    {
        QFETCH(Change, change);
        QFETCH(bool, repainted);
        // Declared before the view, so it is destroyed after it.
        Rows model;
        QTableView view;
        view.setHorizontalHeader(new ColumnHeader(&view));
        view.setModel(&model);
        // As in the grid: rows never move the header by a width of their own.
        view.verticalHeader()->setFixedWidth(30);
        // With the bar always there, going from 4 rows to 9 cannot make one appear, narrow the
        // header and so cause a paint that has nothing to do with the titles.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // Installed only after the first showing has been painted, so that those paints are not
        // counted.
        PaintWatch counter(view.horizontalHeader()->viewport());
        change(&model, view.horizontalHeader());
        // A reset may only schedule layout and painting. The posted events run first, and the
        // second processEvents() takes what the first one has scheduled.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repainted);
        // The screen shows the header as it is drawn now.
        QHeaderView* header = view.horizontalHeader();
        // The header's place inside the window, to cut it out of the window's screenshot.
        const QRect onScreen(header->mapTo(&view, QPoint(0, 0)), header->size());
        const QImage screen = view.screen()->grabWindow(view.winId()).toImage().copy(onScreen).convertToFormat(QImage::Format_RGB32);
        // grab() draws the header anew, so a header wrongly left unpainted shows here as a
        // difference. Both images have the same format because QImage's comparison also looks at
        // the format.
        QCOMPARE(screen, header->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
};

KOLVATUR_TEST_MAIN(ColumnHeaderTest)
#include "tst_columnheader.moc"
