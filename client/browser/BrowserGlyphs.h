#pragma once
// The mini browser's three 16 by 16 tool pictures, drawn in code: back and
// forward are the two halves of one blue diamond, open is a walking figure.
#include <QPixmap>

namespace BrowserGlyphs {
QPixmap back();
QPixmap forward();
QPixmap open();
}
