/*
 * Makes a white group box without a parent, so the caller must give it one that owns it.
 */
#include "WhitePanel.h"

#include <QPalette>

QGroupBox* whitePanel(const QString& caption, const char* name)
{
    auto* box = new QGroupBox(caption);
    if (name)
        box->setObjectName(QLatin1String(name));
    box->setAutoFillBackground(true);
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    box->setPalette(white);
    return box;
}
