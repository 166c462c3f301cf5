#pragma once

#include "overlay/NotchGeometry.h"
#include "overlay/PillLayout.h"

#include <QSizeF>
#include <QString>

class QFont;

// A line stays on one line however long it is, but the window shows at most its own width of
// it: so a line is measured, laid out and drawn only as far as a window can show it.
namespace VisibleLine {

// The widest a line is laid out. A wider one is laid out this wide, which keeps its pill a band
// wider than any window with the top row's controls past the window's edges, as a line laid
// out whole left them.
inline constexpr double maxWidth = NotchGeometry::windowMaxWidth
    + 2 * (PillMetrics::horizontalPadding + PillMetrics::coverAnchorSize.width());
// How far a line is drawn: what a window shows of a line laid out `maxWidth` wide and centred
// in it, even while the line is scaled to half its size.
inline constexpr double drawnReach = maxWidth / 2 + NotchGeometry::windowMaxWidth;

struct Start {
    QString text;
    // The advance of `text` on one line.
    double width = 0;
    // False when `text` is only a start of the line.
    bool whole = true;
};

// `text` itself when its advance in `font` is at most `reach`; else its shortest start that
// reaches past `reach`, ending after a whole character. Only a little more than the start is
// ever laid out.
[[nodiscard]] Start start(const QString &text, const QFont &font, double reach);

// The line's size as the pill lays it out: its advance on one line, at most `maxWidth`.
[[nodiscard]] QSizeF measure(const QString &text, const QFont &font);

} // namespace VisibleLine
