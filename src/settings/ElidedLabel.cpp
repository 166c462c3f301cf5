/*
 * Keeps the whole text apart from the text QLabel draws. New text is flattened to one line and
 * stored, then cut to the current width again on each change of text, size or font. The size hints
 * measure the stored text or the ellipsis, not the cut text, so a shortened label still asks for
 * its full width.
 */
#include "settings/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace {

// One blank replaces each matching character, tabs included, so the length stays: a CR LF pair
// becomes two blanks.
QString singleLine(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = singleLine(text);
    updateShownText();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return { metrics.horizontalAdvance(m_fullText) + margins.left() + margins.right(),
        metrics.height() + margins.top() + margins.bottom() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // Room for the ellipsis alone, so a layout may squeeze the label.
    return { metrics.horizontalAdvance(u"…"_s) + margins.left() + margins.right(),
        metrics.height() + margins.top() + margins.bottom() };
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShownText();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateShownText();
        updateGeometry();
    }
}

void ElidedLabel::updateShownText()
{
    const QString shown
        = fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    if (shown != text())
        setText(shown);
}
