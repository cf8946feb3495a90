#pragma once
// The mini browser's page view, made by a module of its own. The web engine
// behind it costs tens of megabytes of libraries and a GL context; loaded with
// the first page rather than at start, a clerk who never opens the browser
// does not pay for it.
#include <QUrl>

class QWidget;

class WebView {
public:
    virtual ~WebView() = default;
    // The view itself: a child of the parent it was made for, which deletes it.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
};

// What the module exports, by this name, with C linkage.
using WebViewFactory = WebView* (*)(QWidget* parent);
inline constexpr const char* webViewFactoryName = "kolvaturCreateWebView";
