#pragma once
// A titled white panel over a window's background picture, as the first-start
// dialog and the settings window group their fields.
#include <QGroupBox>
#include <QString>

QGroupBox* whitePanel(const QString& caption, const char* name = nullptr);
