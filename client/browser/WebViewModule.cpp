// The module that brings the web engine in: only this file links it.
#include "WebView.h"

#include <QWebEngineView>

namespace {
class EngineView final : public QWebEngineView, public WebView {
public:
    explicit EngineView(QWidget* parent) : QWebEngineView(parent) {}
    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void back() override { QWebEngineView::back(); }
    void forward() override { QWebEngineView::forward(); }
};
}

extern "C" Q_DECL_EXPORT WebView* kolvaturCreateWebView(QWidget* parent)
{
    return new EngineView(parent);
}
