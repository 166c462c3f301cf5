#include "overlay/VisibleLine.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace VisibleLine {

namespace {

// Lays `head` out on one line and ends it after the character under `reach`.
Start cut(const QString &head, const QFont &font, double reach)
{
    QTextLayout layout(head, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int at = line.xToCursor(reach, QTextLine::CursorOnCharacter);
    const QString text = head.first(layout.nextCursorPosition(at));
    return { text, QFontMetricsF(font).horizontalAdvance(text), false };
}

} // namespace

Start start(const QString &text, const QFont &font, double reach)
{
    const QFontMetricsF metrics(font);
    // A line of ordinary length is measured whole, as it always was; a long one in starts that
    // grow until one reaches far enough.
    for (qsizetype length = 128;; length *= 4) {
        if (length >= text.size()) {
            const double width = metrics.horizontalAdvance(text);
            return width <= reach ? Start { text, width, true } : cut(text, font, reach);
        }
        if (text.at(length - 1).isHighSurrogate())
            ++length;
        const QString head = text.first(length);
        if (metrics.horizontalAdvance(head) > reach)
            return cut(head, font, reach);
    }
}

QSizeF measure(const QString &text, const QFont &font)
{
    const Start shown = start(text, font, maxWidth);
    return { shown.whole ? shown.width : maxWidth, QFontMetricsF(font).height() };
}

} // namespace VisibleLine
