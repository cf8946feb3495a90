#pragma once
// The common background picture: designed at 1600 by 1200, white with a
// green wave, drawn in code at the size it is shown (no picture at the
// designed size is kept: 7.7 megabytes for nothing once it is scaled).
#include <QImage>
#include <QSize>

namespace BackgroundPicture {
constexpr int width = 1600;
constexpr int height = 1200;
QImage image(QSize size = QSize(width, height));
}
