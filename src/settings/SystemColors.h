#pragma once

#include <QColor>

class QPalette;

// The desktop's named colours as the Settings window uses them; their shades follow the light
// or dark appearance.
enum class SystemColor { Green, Teal, Yellow, Red, Blue };
[[nodiscard]] QColor systemColor(SystemColor color, bool dark);

[[nodiscard]] bool isDarkAppearance(const QPalette &palette);
// The secondary text colour (the palette's dimmed text); labels use it as foreground role
// QPalette::PlaceholderText.
[[nodiscard]] QColor secondaryTextColor(const QPalette &palette);
