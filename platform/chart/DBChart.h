#pragma once
// A data-bound bar chart painted by itself: a title, a value axis, one bar
// per row of its series' dataset with the row's label beneath. Where bars are
// narrower than a pixel it draws each pixel column's extremes, so a million
// bars paint as quickly as a few hundred and no tall bar is lost.
#include "BarColumns.h"

#include <QColor>
#include <QWidget>

class BarSeries;

class DBChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QColor seriesColor READ seriesColor WRITE setSeriesColor)

public:
    explicit DBChart(QWidget* parent = nullptr);

    BarSeries* series() const { return m_series; }

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    void setTitleAlignment(Qt::Alignment alignment);
    QColor seriesColor() const { return m_seriesColor; }
    void setSeriesColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    // Depth of the bars and the back wall, in percent of the plot's size / 10.
    int chart3DPercent() const { return m_depthPercent; }
    void setChart3DPercent(int percent);
    // The plot's share of the widget, in percent, around its centre.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    // Shifts the plot sideways, in pixels.
    int horizOffset() const { return m_horizOffset; }
    void setHorizOffset(int pixels);
    bool backWallFilled() const { return m_backWallFilled; }
    void setBackWallFilled(bool filled);

    // Where the bars stand, in widget coordinates (for tests and tools).
    QRect plotRect() const;
    // The labels written under the bars in the last paint, left to right.
    QStringList paintedLabels() const { return m_paintedLabels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Scale {
        double low = 0;
        double high = 1;
        double step = 1;
    };
    Scale valueScale() const;
    int depth() const;
    QRect titleRect() const;
    void paintTitle(QPainter& p) const;
    void paintWalls(QPainter& p, const QRect& plot, const Scale& scale) const;
    void paintBars(QPainter& p, const QRect& plot, const Scale& scale) const;
    void paintColumns(QPainter& p, const QRect& plot, const Scale& scale) const;
    void paintBar(QPainter& p, int left, int width, int zeroY, int topY) const;
    void paintLabels(QPainter& p, const QRect& plot);
    static int yOf(const QRect& plot, const Scale& scale, double v);

    BarSeries* m_series;
    QString m_title;
    Qt::Alignment m_titleAlignment = Qt::AlignHCenter;
    QColor m_seriesColor = Qt::red;
    QColor m_background = Qt::white;
    int m_depthPercent = 15;
    int m_zoom = 100;
    int m_horizOffset = 0;
    bool m_backWallFilled = true;
    QStringList m_paintedLabels;
};
