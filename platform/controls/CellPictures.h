#pragma once
// Pictures of grid cells, kept so that a cell showing a text it has shown
// before is copied instead of drawn: drawing a cell lays its text out three
// times (size, eliding, drawing), and a client move redraws every cell of the
// detail grids, most of them with a firm, a part or a price shown before.
// Only plain cells are kept: not selected, without focus, decoration or own
// background, on a solid base, so that the picture is the cell as the style
// draws it on the grid. The pictures are shared by all grids and bounded;
// they are images, which may outlive the application object at exit.
#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QStyleOptionViewItem;
class QWidget;

class CellPictures {
public:
    // Draws the cell as `widget`'s style would, from a kept picture when it can.
    static void draw(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget);
    static bool canKeep(const QStyleOptionViewItem& option);

    // For tests: how many pictures are kept, and dropping them all.
    static int kept();
    static void clear();

    struct Key {
        QString text;
        QFont font;
        QSize size;
        qreal pixelRatio;
        int state;
        int features;
        int alignment;
        int elide;
        int direction;
        QRgb base;
        QRgb textColor;
        bool operator==(const Key&) const = default;
    };

private:
    static QCache<Key, QImage>& cache();
    static QImage paint(const QStyleOptionViewItem& option, const QWidget* widget, qreal pixelRatio, const QColor& base);
};

size_t qHash(const CellPictures::Key& key, size_t seed = 0);
