#pragma once
// The information dialog: the help view names the shop and links to its web
// site, the author view names who wrote the program. One dialog, reused.
#include <QDialog>

class QLabel;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;

    // Each sets every label and the caption, so a view never depends on the last one shown.
    void showHelpView();
    void showAuthorView();
    // The settings window's new address, shown and opened from now on.
    void setShopWebAddress(const QString& address);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

public slots:
    void Label2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(const char* name, const QString& text, int top, int left = 48);
    void setHelpLabelsVisible(bool visible);
    void setAuthorLabelsVisible(bool visible);

    QString m_shopWebAddress;
};

extern TForm7* Form7;
