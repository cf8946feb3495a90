#pragma once
// Windows are laid out at fixed positions: each control is made under its
// name, at its place, in one call.
#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>

template <typename W, typename... Args>
W* place(QWidget* parent, const char* name, QRect geometry, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}
