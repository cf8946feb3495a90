#include "WebViewLoader.h"

#include "InstallLayout.h"
#include "WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <stdexcept>

QT_BEGIN_NAMESPACE
// Qt's own hook for the context every later GL context shares with; the
// web engine looks for it when it starts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
const QString moduleName = QStringLiteral("libkolvatur-webview.so");

// The engine draws its pages in GL contexts that must share with one made
// before any of them. Made here, with the first page, the program starts
// without loading a GL driver at all.
void ensureShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext(qApp);
    context->create();
    qt_gl_set_global_share_context(context);
}
}

QString WebViewLoader::modulePath()
{
    QStringList folders{InstallLayout().moduleFolder()};
    folders << QCoreApplication::libraryPaths();
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(moduleName));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

WebView* WebViewLoader::create(QWidget* parent)
{
    const QString module = modulePath();
    if (module.isEmpty())
        throw std::runtime_error(QStringLiteral("The web browser is not installed: %1 was not found in %2")
                                     .arg(moduleName, QDir::toNativeSeparators(InstallLayout().moduleFolder()))
                                     .toStdString());
    return createFrom(module, parent);
}

WebView* WebViewLoader::createFrom(const QString& module, QWidget* parent)
{
    // Before the load: the engine checks for the context as its library loads.
    ensureShareContext();
    QLibrary library(module);
    const auto factory = reinterpret_cast<WebViewFactory>(library.resolve(webViewFactoryName));
    if (!factory)
        throw std::runtime_error(QStringLiteral("The web browser cannot be started: %1").arg(library.errorString()).toStdString());
    // The library stays loaded: its views live until the program ends.
    return factory(parent);
}
