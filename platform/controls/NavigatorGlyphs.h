#pragma once
// The navigator's button pictures (arrows, plus, minus, tick, cross, circular
// arrow), drawn in code so they need no image files.
#include <QIcon>

namespace NavigatorGlyphs {
// `button` counts from 0: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
QIcon icon(int button);
}
