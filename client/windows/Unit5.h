#pragma once
// The delete dialog: one car, or a client with all of the client's cars. It
// opens compact with the choice, and a choice grows it to show both lists.
#include <QDialog>

class BackgroundImage;
class DBGrid;
class DBNavigator;
class DBText;
class PictureButton;
class QGroupBox;
class QLabel;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 449;
    static constexpr int FirstHeight = 180;
    static constexpr int CompactHeight = 211;
    static constexpr int ExpandedHeight = 720;

    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The layout the opener leaves for the next showing: only the choice, compact.
    void resetToChoice();

    BackgroundImage* Image1;
    QGroupBox* GroupBox1;
    PictureButton* BitBtn1;
    PictureButton* BitBtn2;
    DBNavigator* DBNavigator1;
    DBGrid* DBGrid1;
    QLabel* Label1;
    DBText* DBText1;
    DBNavigator* DBNavigator2;
    DBGrid* DBGrid2;
    PictureButton* BitBtn3;
    PictureButton* BitBtn4;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

private:
    void bindData();
    void expand();
    QList<QWidget*> lists() const;
};

extern TForm5* Form5;
