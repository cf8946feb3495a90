/*
 * Copies a dataset's value and label fields into plain arrays that a chart can read without
 * touching the dataset. Binding or changing a field name refills at once, while the dataset's own
 * signals refill or empty the arrays later. Each path ends in changed(), which tells the chart to
 * repaint.
 */
#include "BarSeries.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <cmath>
#include <limits>

BarSeries::BarSeries(QObject* parent) : QObject(parent) {}

void BarSeries::setDataSet(Dataset* dataset)
{
    // The old dataset's connections must go first, or its signals would still refill or clear this
    // series.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    follow();
    refill();
}

void BarSeries::setValueField(const QString& field)
{
    m_valueField = field;
    refill();
}

void BarSeries::setLabelField(const QString& field)
{
    m_labelField = field;
    refill();
}

void BarSeries::follow()
{
    if (!m_dataset)
        return;
    // A dataset announces its opening before it selects its rows: the fill
    // waits for that selection.
    m_connections << connect(m_dataset, &Dataset::opened, this, [this] { m_refillDue = true; });
    // A row reset refills only when an opening came before it; refill() drops the flag, so later
    // resets are ignored.
    m_connections << connect(m_dataset, &Dataset::rowsReset, this, [this] {
        if (m_refillDue)
            refill();
    });
    m_connections << connect(m_dataset, &Dataset::closed, this, &BarSeries::clear);
    m_connections << connect(m_dataset, &Dataset::posted, this, &BarSeries::refill);
    m_connections << connect(m_dataset, &QObject::destroyed, this, &BarSeries::clear);
}

void BarSeries::clear()
{
    m_values.clear();
    m_labelOf.clear();
    m_labels.clear();
    m_min = m_max = 0;
    emit changed();
}

void BarSeries::refill()
{
    m_refillDue = false;
    m_values.clear();
    m_labelOf.clear();
    m_labels.clear();
    // Both limits start at 0, so the range includes the zero line even when all values lie on one
    // side of it.
    m_min = m_max = 0;
    Dataset* ds = m_dataset;
    if (!ds || !ds->active()) {
        emit changed();
        return;
    }
    const int valueField = ds->fieldIndex(m_valueField);
    const int labelField = ds->fieldIndex(m_labelField);
    const int rows = ds->recordCount();
    // Reading rows by position leaves the dataset's current row where it is,
    // and the grids bound to it have nothing to redraw.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // The wait cursor needs a GUI application; under a plain QCoreApplication the rows are read
    // without it.
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_values.reserve(std::size_t(rows));
    m_labelOf.reserve(std::size_t(rows));
    QHash<QString, int> ids;
    int lastId = -1;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    for (int r = 0; r < rows; ++r) {
        double v = none;
        // With an unknown value field each row still gets an entry, but it is NaN and so has no
        // bar.
        if (valueField >= 0) {
            const QVariant cell = ds->value(r, valueField);
            bool ok = false;
            const double d = cell.isNull() ? none : cell.toDouble(&ok);
            if (ok && std::isfinite(d)) {
                v = d;
                m_min = std::min(m_min, d);
                m_max = std::max(m_max, d);
            }
        }
        m_values.push_back(v);
        const QString text = labelField >= 0 ? ds->displayText(r, labelField) : QString();
        // Lines come in runs of one date, so the previous label answers most rows.
        int id = lastId >= 0 && m_labels[lastId] == text ? lastId : ids.value(text, -1);
        if (id < 0) {
            id = int(m_labels.size());
            m_labels << text;
            ids.insert(text, id);
        }
        // For labels A, A, B, A this stores 0, 0, 1, 0 while m_labels holds just A and B; the last
        // A is found through the hash.
        m_labelOf.push_back(id);
        lastId = id;
    }
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    emit changed();
}
