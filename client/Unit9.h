#pragma once
// The mini browser: web pages inside Kolvatur, shown beside the main window.
// Only the Open button navigates; the address box keeps what was typed or
// chosen, whatever page the view moves to.
#include <QWidget>

class QComboBox;
class QToolBar;
class QToolButton;
class QWebEngineView;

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
    // Made by the first Open: until then nothing has been loaded and the
    // web engine, with its own processes, has not been started.
    QWebEngineView* WebBrowser1 = nullptr;

public slots:
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();

private:
    void buildToolBar();
    QWebEngineView* browser();
    QToolButton* addToolButton(const char* name, const QPixmap& picture, const QString& hint);

    QWidget* m_blank; // the empty browser area before the first page
};

extern TForm9* Form9;
