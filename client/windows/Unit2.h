#pragma once
// The main window: three tabs (clients, order archive, current order), the
// menu bar, the context menu, the exit button and the calendar. Its
// data-aware controls are bound once the data module exists.
#include <QMainWindow>
#include <QPointer>

class BackgroundImage;
class ClientQuickFilter;
class DBEdit;
class DBGrid;
class DBNavigator;
class LabeledEdit;
class PictureButton;
class QCalendarWidget;
class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class ReportConnection;
class ReportProject;
class TDataModule3;

class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    // The restored size, for which every control's fixed place was chosen.
    static constexpr QSize DesignSize{1288, 1003};

    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Binds grids, edits and navigators to the data module's data sources.
    void bindData(TDataModule3* module);

    // Edit mode: off at every start; shows the edit panel and the add and delete buttons.
    bool EditMode = false;
    // Checks a password entry; a match turns edit mode on, anything else shows
    // the refusal. True when edit mode was unlocked.
    bool unlockEditMode(const QString& entry);

    // Holds the tabs, the exit button and the calendar at their design size:
    // on a smaller screen they scroll instead of being cut off.
    QScrollArea* ScrollBox1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    BackgroundImage* Image1;
    BackgroundImage* Image2;
    BackgroundImage* Image3;
    PictureButton* BitBtn3;
    QCalendarWidget* MonthCalendar1;
    QMenuBar* MainMenu1;
    QMenu* PopupMenu1;

    // "Главная"
    DBNavigator* DBNavigator1;
    DBGrid* DBGrid1;
    DBGrid* DBGrid3;
    QLabel* Label1;
    DBGrid* DBGrid4;
    QGroupBox* GroupBox1;
    LabeledEdit* LabeledEdit1;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    PictureButton* BitBtn1;
    PictureButton* BitBtn2;
    PictureButton* BitBtn5;
    PictureButton* BitBtn6;
    QGroupBox* GroupBox4;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label13;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    DBEdit* DBEdit1;
    DBEdit* DBEdit2;
    DBEdit* DBEdit3;
    DBEdit* DBEdit4;
    DBEdit* DBEdit5;
    DBEdit* DBEdit6;
    DBEdit* DBEdit7;
    DBEdit* DBEdit8;
    PictureButton* BitBtn4;
    LabeledEdit* LabeledEdit10;
    PictureButton* BitBtn7;
    PictureButton* BitBtn8;
    PictureButton* BitBtn9;
    PictureButton* BitBtn11;
    // Quick find above the search group: filters the clients held as the user types.
    LabeledEdit* QuickFindEdit;
    // The maker the VIN's first three characters name, beside the panel's VIN edit.
    QLabel* VinMakerLabel;

    // "Архив заказов"
    DBGrid* DBGrid2;
    DBNavigator* DBNavigator2;
    DBGrid* DBGrid7;
    QGroupBox* GroupBox3;
    QLabel* Label2;
    QDateTimeEdit* DateTimePicker1;
    QLabel* Label3;
    QDateTimeEdit* DateTimePicker2;
    PictureButton* BitBtn16;
    PictureButton* BitBtn17;
    QGroupBox* RadioGroup2;
    QCheckBox* CheckBox1;
    QRadioButton* RadioButton6;
    QRadioButton* RadioButton7;
    QRadioButton* RadioButton8;
    QRadioButton* RadioButton9;
    PictureButton* BitBtn13;
    QPushButton* Button6;

    // "Оформление заказа"
    DBGrid* DBGrid5;
    DBGrid* DBGrid6;
    DBNavigator* DBNavigator3;
    DBGrid* DBGrid8;
    PictureButton* BitBtn12;
    QLabel* Label14;
    QLineEdit* Edit1;
    PictureButton* BitBtn14;
    PictureButton* BitBtn10;
    PictureButton* BitBtn15;
    // The work order: the report project and the datasets it reads by name.
    ReportProject* RvProject1 = nullptr;
    ReportConnection* RvDataSetConnection1 = nullptr;
    ReportConnection* RvDataSetConnection2 = nullptr;
    ReportConnection* RvDataSetConnection3 = nullptr;
    ReportConnection* RvDataSetConnection4 = nullptr;

    // Re-reads the total, sets "opl" to the prepayment and runs the work order.
    void printWorkOrder();

public slots:
    void BitBtn3Click();
    void Button6Click();
    void N18Click();
    void N15Click();
    void N3Click();
    // "Окна" → "Резервная копия...": both stores to a file the clerk chooses.
    void BackupMenuClick();
    void SettingsMenuClick();
    void N16Click();
    void N8Click();
    void N14Click();
    void BitBtn13Click();
    void N17Click();
    void BitBtn8Click();
    void BitBtn11Click();
    void N10Click();
    void N11Click();
    void N1Click();
    void N9Click();
    void N13Click();
    void N21Click();
    void N31Click();
    void N41Click();
    void N51Click();
    void N61Click();
    void N71Click();
    // "Главная"
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn4Click();
    void BitBtn9Click();

    // "Архив заказов"
    void BitBtn16Click();
    void BitBtn17Click();
    void CheckBox1Click();
    void RadioButton6Click();
    void RadioButton7Click();
    void RadioButton8Click();
    void RadioButton9Click();

    // "Оформление заказа"
    void BitBtn12Click();
    void BitBtn14Click();
    void BitBtn15Click();
    void BitBtn10Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QScrollArea* buildScrollBox(QWidget* content);
    QWidget* buildTabs();
    void buildClientsTab();
    void buildEditPanel();
    void wireClientsTab();
    void buildArchiveTab();
    void wireArchiveTab();
    void buildOrderTab();
    void wireOrderTab();
    void bindOrderTab(TDataModule3* module);
    void buildMenus();
    void buildPopupMenu();
    void startGame(const QString& command);
    void buildQuickFind();
    void bindQuickFind(TDataModule3* module);
    // Whether the car row's VIN may be stored: unchanged, well formed, or the clerk says so.
    bool panelVinAccepted();

    QPointer<ClientQuickFilter> m_quickFind;
    QString m_vinAtEditStart; // the car's VIN when its row entered editing

};

extern TForm2* Form2;
