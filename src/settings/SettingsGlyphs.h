#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>

// The Settings window's own glyphs, drawn in a 1 × 1 box (odd-even fill).
namespace SettingsGlyphs {

[[nodiscard]] QPainterPath gear();
[[nodiscard]] QPainterPath info();

// An icon that paints `glyph` at any size in `color` (dimmed when disabled).
[[nodiscard]] QIcon icon(const QPainterPath &glyph, const QColor &color);

} // namespace SettingsGlyphs
