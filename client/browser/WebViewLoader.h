#pragma once
// Finds and loads the web view module: beside the program in a build tree, in
// the suite's library folder when installed, else in Qt's library paths.
#include <QString>

class QWidget;
class WebView;

class WebViewLoader {
public:
    // The module's file to load, or an empty string when none is found.
    static QString modulePath();
    // A new view for `parent`; throws std::runtime_error saying why the
    // module could not be loaded.
    static WebView* create(QWidget* parent);
    // The same from the given module file, for callers that know it.
    static WebView* createFrom(const QString& module, QWidget* parent);
};
