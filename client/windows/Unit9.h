#pragma once
// The mini browser: web pages inside Kolvatur, shown beside the main window.
// Only the Open button navigates; the address box keeps what was typed or
// chosen, whatever page the view moves to.
#include <QWidget>

class QComboBox;
class QToolBar;
class QToolButton;
class WebView;

class TForm9 : public QWidget {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);
    ~TForm9() override;

    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QComboBox* ComboBox1;
    // Made by the first Open: until then the web engine, its libraries and
    // its processes have not been loaded or started.
    QWidget* WebBrowser1 = nullptr;

public slots:
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();

private:
    void buildToolBar();
    WebView* browser();
    QToolButton* addToolButton(const char* name, const QPixmap& picture, const QString& hint);

    QWidget* m_blank; // the empty browser area before the first page
    WebView* m_page = nullptr; // WebBrowser1's page view
};

extern TForm9* Form9;
