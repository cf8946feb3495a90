/*
 * Shows web pages in a window of its own, with a tool bar for back, forward and open. The web view
 * is not created with the window: a white placeholder fills its area until the first address is
 * accepted, and browser() then swaps the two. Until that succeeds m_page stays null, which back
 * and forward test before acting.
 */
#include "Unit9.h"

#include "BrowserAddress.h"
#include "BrowserGlyphs.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "WebView.h"
#include "WebViewLoader.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

TForm9* Form9 = nullptr;

// The Window flag makes this a separate top-level window even when it has a parent. The size given
// below is the one it returns to when it is no longer maximized.
TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Мини браузер"));
    resize(870, 640);
    setWindowState(Qt::WindowMaximized);

    buildToolBar();
    m_blank = new QWidget(this);
    m_blank->setAutoFillBackground(true);
    QPalette white = m_blank->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_blank->setPalette(white);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(m_blank, 1);
}

TForm9::~TForm9()
{
    if (Form9 == this)
        Form9 = nullptr;
}

void TForm9::buildToolBar()
{
    // The bar comes first, as addToolButton uses it as parent and container. The order of the
    // calls below is the order on the bar.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(33);
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton1 = addToolButton("ToolButton1", BrowserGlyphs::back(), QStringLiteral("Назад"));
    ToolButton2 = addToolButton("ToolButton2", BrowserGlyphs::forward(), QStringLiteral("Вперед"));
    ToolButton3 = addToolButton("ToolButton3", BrowserGlyphs::open(), QStringLiteral("Открыть"));
    connect(ToolButton1, &QToolButton::clicked, this, &TForm9::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm9::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TForm9::ToolButton3Click);

    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(313);
    ComboBox1->setEditable(true);
    // A plain text box with a list: Enter must neither navigate nor add the text to the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(Settings().list(QLatin1String(Settings::BrowserPresets)));
    // Filling an empty combo box selects its first entry. Dropping the selection also clears the
    // text, so the starting text has to be set afterwards.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("http:\\\\"));
    ToolBar1->addWidget(ComboBox1);
}

QToolButton* TForm9::addToolButton(const char* name, const QPixmap& picture, const QString& hint)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    const QIcon icon(picture);
    button->setIcon(icon);
    button->setFixedWidth(97);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    // The buttons show icons without text, so the hint also serves as the name a screen reader can
    // announce.
    button->setAccessibleName(hint);
    ToolBar1->addWidget(button);
    return button;
}

// Null, after saying why, when the web engine cannot be loaded.
WebView* TForm9::browser()
{
    // The view is created once and reused. If creation throws, m_page is still null and the
    // placeholder is still in place, so the next press of the open button tries again.
    if (!m_page) {
        try {
            m_page = WebViewLoader::create(this);
        } catch (const std::runtime_error& e) {
            MessageBoxes::showError(QString::fromStdString(e.what()), this);
            return nullptr;
        }
        WebBrowser1 = m_page->widget();
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        // replaceWidget hands back the old layout item, which the caller must free. The
        // placeholder widget itself is not freed by that, hence the separate delete.
        delete layout()->replaceWidget(m_blank, WebBrowser1);
        delete m_blank;
        m_blank = nullptr;
    }
    return m_page;
}

// Before the first page there is no history to move in.
void TForm9::ToolButton1Click()
{
    if (m_page)
        m_page->back();
}

void TForm9::ToolButton2Click()
{
    if (m_page)
        m_page->forward();
}

// The text goes to the view as typed. An address naming no page at all is
// reported here: the view would pass over it without a word.
void TForm9::ToolButton3Click()
{
    const QString text = ComboBox1->currentText();
    // The address is tested before browser() is called, so a refused text does not load the web
    // engine.
    const QString refusal = BrowserAddress::refusal(text);
    if (!refusal.isEmpty()) {
        MessageBoxes::showError(refusal, this);
        return;
    }
    // A null here means browser() has already shown its error, so nothing more is said.
    if (WebView* page = browser())
        page->load(BrowserAddress::toUrl(text));
}
