#pragma once

#include <QIcon>
#include <QImage>

namespace AppIcon {

// The application's icon: the black pill at the top of a dark tile, with the lyric line
// it shows below. Drawn in code so it stays sharp at every size.
[[nodiscard]] QImage render(int pixelSize);
// Every size the desktop asks for; made once.
[[nodiscard]] const QIcon &icon();

} // namespace AppIcon
