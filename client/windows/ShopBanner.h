#pragma once
// The information dialog's banner, drawn in code: grey, the shop's name and
// web address on the left, an exploded car body on the right.
#include <QImage>
#include <QString>

namespace ShopBanner {
constexpr int width = 689;
constexpr int height = 169;
QImage image(const QString& webAddress);
}
