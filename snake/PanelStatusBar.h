#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// A status bar of fixed-width text panels, side by side from the left.
class PanelStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit PanelStatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    int panelCount() const { return panels_.size(); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QLabel *> panels_;
};
