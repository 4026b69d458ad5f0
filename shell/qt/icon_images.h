#pragma once

#include "resources/icon.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace parley::shell::qt {

// A null image when the picture is malformed.
[[nodiscard]] QImage iconImage(const resources::IconImage& image);
// Every size of the icon resource; a null icon for an unknown id.
[[nodiscard]] QIcon iconFromResource(int iconId);
// The image of that size, else the largest scaled to it; null for an unknown id.
[[nodiscard]] QPixmap iconPixmap(int iconId, int size);

} // namespace parley::shell::qt
