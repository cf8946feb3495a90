// The information dialog's two views and its link to the shop's site; the
// mini browser against pages that the test serves itself on loopback.
#include "BrowserAddress.h"
#include "KolvaturApplication.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "TypeText.h"
#include "Unit2.h"
#include "Unit7.h"
#include "Unit9.h"
#include "WebViewLoader.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// A few linked pages on 127.0.0.1; it records every path asked for and stops
// listening by itself after a minute, whatever the test does.
class LoopbackPages : public QTcpServer {
public:
    LoopbackPages()
    {
        listen(QHostAddress::LocalHost, 0);
        QTimer::singleShot(60000, this, [this] { close(); });
        connect(this, &QTcpServer::newConnection, this, &LoopbackPages::answerAll);
    }
    QString address(const QString& page) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(page); }
    QStringList requests;

private:
    static QByteArray page(const QByteArray& path)
    {
        // Each link fills the top of its page, so a click there follows it.
        const auto html = [](const char* title, const char* next) {
            return QByteArray("<html><head><title>") + title + "</title></head><body style='margin:0'>"
                   + (next ? QByteArray("<a id='next' href='/") + next
                                 + "' style='display:block;width:400px;height:200px;background:#cde'>дальше</a>"
                           : QByteArray())
                   + "<h1>" + title + "</h1></body></html>";
        };
        if (path == "/one.html")
            return html("Первая", "two.html");
        if (path == "/two.html")
            return html("Вторая", "three.html");
        if (path == "/three.html")
            return html("Третья", nullptr);
        return {};
    }

    void answerAll()
    {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->peek(socket->bytesAvailable());
        if (!request.contains("\r\n\r\n"))
            return;
        socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        if (path == "/favicon.ico") {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            requests << QString::fromUtf8(path);
            const QByteArray body = page(path);
            socket->write("HTTP/1.1 " + QByteArray(body.isEmpty() ? "404 Not Found" : "200 OK")
                          + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        socket->disconnectFromHost();
    }
};

class InfoBrowserTest : public QObject {
    Q_OBJECT

public slots:
    // Stands in for the user's default browser.
    void openInBrowser(const QUrl& url) { m_opened << url; }

private:
    static constexpr int loadTimeout = 30000;
    std::unique_ptr<ShopFixture> m_shop;
    std::unique_ptr<LoopbackPages> m_pages;
    QList<QUrl> m_opened;

    // The shop's own way of writing its presets: backslashes after the scheme.
    QString preset(const QString& page) const
    {
        return QStringLiteral("http:\\\\127.0.0.1:%1\\%2").arg(m_pages->serverPort()).arg(page);
    }

    static QAction* menuCommand(const char* name) { return Form2->findChild<QAction*>(QLatin1String(name)); }

    // Runs a menu command that opens Form7 modally; inspect sees the open
    // dialog, then it is closed. False when no dialog opened.
    static bool whileInfoDialogOpen(const char* command, const std::function<void()>& inspect)
    {
        // One answerer per showing: it answers each window only once.
        ModalAnswerer answerer;
        bool opened = false;
        answerer.setDialogHandler([&](QWidget* dialog) {
            opened = dialog == Form7;
            inspect();
            dialog->close();
        });
        menuCommand(command)->trigger();
        return opened;
    }

    static QStringList visibleLabels()
    {
        QStringList names;
        for (QLabel* label : Form7->findChildren<QLabel*>())
            if (label->isVisible() && label->objectName().startsWith(QLatin1String("Label")))
                names << label->objectName();
        names.sort();
        return names;
    }

    static bool openBrowser()
    {
        menuCommand("N3")->trigger();
        return QTest::qWaitForWindowExposed(Form9);
    }

    static void setAddress(const QString& text)
    {
        Form9->ComboBox1->lineEdit()->clear();
        typeText(Form9->ComboBox1->lineEdit(), text);
    }

    // The page view, reached as the program reaches it: through the module the
    // mini browser loads, by the engine view's signals and properties.
    static QWidget* engine() { return Form9->WebBrowser1; }

    // The first Open makes the view, so the watch on it may begin only after
    // the click; a page taken back from the cache may finish within it.
    static bool loadAndWait(QAbstractButton* button)
    {
        std::unique_ptr<QSignalSpy> finished;
        if (Form9->WebBrowser1)
            finished = std::make_unique<QSignalSpy>(engine(), SIGNAL(loadFinished(bool)));
        button->click();
        if (!Form9->WebBrowser1)
            return false;
        if (!finished)
            finished = std::make_unique<QSignalSpy>(engine(), SIGNAL(loadFinished(bool)));
        return (!finished->isEmpty() || finished->wait(loadTimeout)) && finished->last().value(0).toBool();
    }

    static QUrl shownUrl() { return Form9->WebBrowser1 ? engine()->property("url").toUrl() : QUrl(); }

    // Follows the link at the top of the page with a mouse click: the engine
    // lets Back skip pages reached without one. A click that comes before the
    // page takes input is lost, so it clicks again until a load starts.
    static bool clickLink()
    {
        QWidget* view = engine();
        QSignalSpy started(view, SIGNAL(loadStarted()));
        QSignalSpy finished(view, SIGNAL(loadFinished(bool)));
        for (int attempt = 0; attempt < 20 && started.isEmpty(); ++attempt) {
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(50, 50));
            started.wait(1000);
        }
        return !started.isEmpty() && (!finished.isEmpty() || finished.wait(loadTimeout))
               && finished.last().value(0).toBool();
    }

    static bool chooseFromList(int row)
    {
        QComboBox* box = Form9->ComboBox1;
        box->showPopup();
        QAbstractItemView* list = box->view();
        if (!QTest::qWaitForWindowExposed(list->window()))
            return false;
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        return QTest::qWaitFor([list] { return !list->isVisible(); });
    }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openInBrowser");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openInBrowser");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        m_pages = std::make_unique<LoopbackPages>();
        QVERIFY(m_pages->isListening());
        m_shop = std::make_unique<ShopFixture>();
        m_shop->settings->setValue(Settings::ShopWebAddress, QStringLiteral("kolvatur-avto.ru"));
        m_shop->settings->setList(Settings::BrowserPresets,
                                  {preset("one.html"), preset("two.html"), preset("three.html"),
                                   QStringLiteral("http:\\\\kolvatur-avto.ru")});
        m_shop->settings->sync();
        QVERIFY(Startup::createAll(*m_shop->settings));
        m_opened.clear();
    }
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
        m_pages.reset();
    }

    // ------------------------------------------------------------ information dialog

    void eachViewShowsOnlyItsOwnLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("shown");
        const QStringList help{"Label1", "Label2", "Label3", "Label4"};
        const QStringList author{"Label5", "Label6", "Label7"};
        QTest::newRow("help first") << QByteArray() << QByteArray("N10") << "Справка" << help;
        QTest::newRow("author first") << QByteArray() << QByteArray("N11") << "Автор" << author;
        QTest::newRow("author after help") << QByteArray("N10") << QByteArray("N11") << "Автор" << author;
        QTest::newRow("help after author") << QByteArray("N11") << QByteArray("N10") << "Справка" << help;
    }
    void eachViewShowsOnlyItsOwnLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, command);
        if (!before.isEmpty())
            QVERIFY(whileInfoDialogOpen(before.constData(), [] {}));
        QString caption;
        QStringList shown;
        QWidget* modal = nullptr;
        QVERIFY(whileInfoDialogOpen(command.constData(), [&] {
            caption = Form7->windowTitle();
            shown = visibleLabels();
            modal = QApplication::activeModalWidget();
        }));
        QTEST(caption, "caption");
        QTEST(shown, "shown");
        QCOMPARE(modal, Form7); // the main window waits while it is open
        QCOMPARE(Form7->Label2->text(), QStringLiteral("kolvatur-avto.ru"));
    }

    void linkOpensTheShopSiteOnlyInTheHelpView_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("help") << QByteArray("N10") << QList<QUrl>{QUrl(QStringLiteral("http://kolvatur-avto.ru"))};
        QTest::newRow("author") << QByteArray("N11") << QList<QUrl>{};
    }
    void linkOpensTheShopSiteOnlyInTheHelpView()
    {
        QFETCH(QByteArray, command);
        bool stayedOpen = false;
        QVERIFY(whileInfoDialogOpen(command.constData(), [&] {
            // Where the link sits in the help view, whether it is shown or not.
            const QPoint link = Form7->Label2->geometry().center();
            QWidget* under = Form7->childAt(link) ? Form7->childAt(link) : Form7;
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(Form7, link));
            stayedOpen = Form7->isVisible();
        }));
        QTEST(m_opened, "opened");
        QVERIFY(stayedOpen);
    }

    // ------------------------------------------------------------ mini browser

    void browserOpensMaximizedEmptyAndBesideTheMainWindow()
    {
        QVERIFY(openBrowser());
        QVERIFY(Form9->windowState() & Qt::WindowMaximized);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Form9->ComboBox1->currentText(), QStringLiteral("http:\\\\"));
        QCOMPARE(Form9->ComboBox1->count(), 4);
        QCOMPARE(Form9->ComboBox1->itemText(0), preset("one.html"));
        QVERIFY(shownUrl().isEmpty());
        QVERIFY(m_pages->requests.isEmpty());
    }

    void openBackAndForwardKeepHistoryAcrossCloseAndReopen()
    {
        QVERIFY(openBrowser());
        setAddress(m_pages->address(QStringLiteral("one.html")));
        QVERIFY(loadAndWait(Form9->ToolButton3));
        QCOMPARE(engine()->property("title").toString(), QStringLiteral("Первая"));

        QVERIFY(clickLink());
        QCOMPARE(engine()->property("title").toString(), QStringLiteral("Вторая"));
        QCOMPARE(Form9->ComboBox1->currentText(), m_pages->address(QStringLiteral("one.html")));

        Form9->close();
        QVERIFY(!Form9->isVisible());
        QVERIFY(openBrowser());
        QCOMPARE(engine()->property("title").toString(), QStringLiteral("Вторая"));
        QCOMPARE(Form9->ComboBox1->currentText(), m_pages->address(QStringLiteral("one.html")));

        QVERIFY(loadAndWait(Form9->ToolButton1));
        QCOMPARE(engine()->property("url").toUrl(), QUrl(m_pages->address(QStringLiteral("one.html"))));
        QVERIFY(loadAndWait(Form9->ToolButton2));
        QCOMPARE(engine()->property("url").toUrl(), QUrl(m_pages->address(QStringLiteral("two.html"))));
        QCOMPARE(Form9->ComboBox1->currentText(), m_pages->address(QStringLiteral("one.html")));
    }

    void onlyOpenNavigates_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<bool>("pressEnter");
        QTest::newRow("preset chosen") << true << false;
        QTest::newRow("preset chosen, Enter pressed") << true << true;
        QTest::newRow("address typed, Enter pressed") << false << true;
    }
    void onlyOpenNavigates()
    {
        QFETCH(bool, fromList);
        QFETCH(bool, pressEnter);
        QVERIFY(openBrowser());
        const QString text = fromList ? preset("two.html") : m_pages->address(QStringLiteral("two.html"));
        if (fromList)
            QVERIFY(chooseFromList(1));
        else
            setAddress(text);
        if (pressEnter)
            QTest::keyClick(Form9->ComboBox1->lineEdit(), Qt::Key_Return);
        // Every load goes through the view, made at once by the first: once
        // the events the choice or the key posted are handled, none exists.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!Form9->WebBrowser1);
        QVERIFY(m_pages->requests.isEmpty());
        QCOMPARE(Form9->ComboBox1->currentText(), text);
        QCOMPARE(Form9->ComboBox1->count(), 4); // nothing typed joins the list

        // The same text loads once Open is pressed.
        QVERIFY(loadAndWait(Form9->ToolButton3));
        QCOMPARE(m_pages->requests, QStringList{"/two.html"});
        QCOMPARE(engine()->property("title").toString(), QStringLiteral("Вторая"));
    }

    void addressNamingNoPageGoesToTheErrorBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("the initial text") << "http:\\\\";
        QTest::newRow("no scheme") << "kolvatur-avto.ru";
        QTest::newRow("no URL at all") << "http:\\\\[::1";
    }
    void addressNamingNoPageGoesToTheErrorBox()
    {
        QFETCH(QString, text);
        QVERIFY(openBrowser());
        setAddress(m_pages->address(QStringLiteral("one.html")));
        QVERIFY(loadAndWait(Form9->ToolButton3));

        setAddress(text);
        ModalAnswerer answerer;
        Form9->ToolButton3->click();
        QTRY_COMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(text), qPrintable(answerer.lastText()));
        QVERIFY(Form9->isVisible());
        QTest::qWait(200);
        QCOMPARE(shownUrl(), QUrl(m_pages->address(QStringLiteral("one.html")))); // the page stays
    }

    void addressIsReadAsTypedWithBackslashesAsSlashes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("host") << "http:\\\\kolvatur-avto.ru" << QUrl("http://kolvatur-avto.ru");
        QTest::newRow("path") << "HTTPS:\\\\h\\a\\b.html" << QUrl("https://h/a/b.html");
        QTest::newRow("mixed") << "http:/\\h:81/a\\b" << QUrl("http://h:81/a/b");
        QTest::newRow("one backslash") << "http:\\h\\a" << QUrl("http://h/a");
        QTest::newRow("no slash") << "http:h/a" << QUrl("http://h/a");
        QTest::newRow("three slashes") << "http:///h/a" << QUrl("http://h/a");
        QTest::newRow("file path") << "file:///C:\\shop\\a.html" << QUrl("file:///C:/shop/a.html");
        QTest::newRow("query keeps its backslash") << "http://h/a\\b?q=c\\d#e\\f"
                                                   << QUrl("http://h/a/b?q=c%5Cd#e%5Cf");
        QTest::newRow("other scheme untouched") << "mailto:a\\b@h" << QUrl("mailto:a\\b@h");
        QTest::newRow("no scheme added") << "kolvatur-avto.ru" << QUrl("kolvatur-avto.ru");
    }
    void addressIsReadAsTypedWithBackslashesAsSlashes()
    {
        QFETCH(QString, text);
        QTEST(BrowserAddress::toUrl(text), "url");
    }

    // A module file that is not the web view (damaged, or another program's)
    // gives a reason, not a crash; the browser then stays empty.
    void brokenWebViewModuleIsReported()
    {
        QTemporaryDir dir;
        const QString module = dir.filePath(QStringLiteral("libkolvatur-webview.so"));
        QFile file(module);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library");
        file.close();
        QWidget parent;
        try {
            WebViewLoader::createFrom(module, &parent);
            QFAIL("a damaged module was loaded");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("The web browser cannot be started: ")), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(module), e.what());
        }
    }
};

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // The web engine refuses its sandbox under root; only a test run may go without it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
#endif
    // As in the program, nothing of the web engine is loaded before the first page.
    KolvaturApplication app(argc, argv);
    KOLVATUR_TEST_MODULE_PATH
    InfoBrowserTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_browser.moc"
