#pragma once
// The bars of a dataset-bound bar chart: one bar per row of the dataset, its
// height from a value field and its label from a label field. It follows the
// dataset by itself: emptied when the dataset closes, refilled when it opens
// and after a change was posted, whether a chart shows it or not.
#include "DataSource.h"
#include "Dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class BarSeries : public QObject {
    Q_OBJECT
public:
    explicit BarSeries(QObject* parent = nullptr);

    // Binds to `dataset` (nullptr unbinds) and fills at once when it is open.
    void setDataSet(Dataset* dataset);
    Dataset* dataSet() const { return m_dataset; }
    void setValueField(const QString& field);   // the height of each bar
    QString valueField() const { return m_valueField; }
    void setLabelField(const QString& field);   // the text under each bar
    QString labelField() const { return m_labelField; }

    int count() const { return int(m_values.size()); }
    // A row whose value is empty or not a number has no visible bar.
    bool hasBar(int i) const { return m_values[i] == m_values[i]; }
    double value(int i) const { return m_values[i]; }
    QString label(int i) const { return m_labels[m_labelOf[i]]; }
    const std::vector<double>& values() const { return m_values; }
    double minValue() const { return m_min; }   // over the visible bars; 0 when none
    double maxValue() const { return m_max; }

    void clear();
    // Walks the dataset's rows from first to last without moving its current row.
    void refill();

signals:
    void changed();

private:
    void follow();

    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QString m_valueField;
    QString m_labelField;
    std::vector<double> m_values; // NaN: no bar
    std::vector<int> m_labelOf;   // index into m_labels
    QStringList m_labels;         // each distinct label once: many lines share a date
    double m_min = 0;
    double m_max = 0;
    bool m_refillDue = false;
};
