#pragma once
// The common background picture: 1600 by 1200, white with a green wave,
// drawn once in code and shared by every window that lies on it.
#include <QImage>

namespace BackgroundPicture {
constexpr int width = 1600;
constexpr int height = 1200;
const QImage& image();
}
