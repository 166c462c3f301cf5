/*
 * Turns an update state into a card the user can read. setState is the way in: updateCardValues
 * maps the state to a glyph, colours, texts and a checking flag, which are kept in m_values and
 * pushed into the child widgets. The tint and the divider line are not widgets' work but are
 * painted by the card itself beneath its children, from m_values and the laid-out geometry.
 * Painting looks colours up in the current palette, so light and dark appearance are told apart at
 * each paint.
 */
#include "settings/UpdateCardView.h"

#include "settings/ContinuousRoundedRect.h"
#include "settings/ElidedLabel.h"
#include "settings/HoverHighlight.h"
#include "settings/SoftButtonStyle.h"
#include "settings/StatusGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr QSize iconFrame { 20, 20 };
// The symbols are drawn at the 18-point text size: a circle a little under that tall.
constexpr qreal glyphDiameter = 17;

QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

StatusIconView::StatusIconView(QWidget *parent)
    : QWidget(parent)
    , m_spinner(new SmallSpinner(this))
{
    setFixedSize(iconFrame);
    // The frame has a fixed size, so centring the spinner once is enough.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->hide();
}

void StatusIconView::setGlyph(StatusGlyph glyph, SystemColor color)
{
    m_glyph = glyph;
    m_color = color;
    const bool dark = isDarkAppearance(palette());
    // The spinner is handed a finished colour here, while paintEvent works the glyph's colour out
    // of m_color each time.
    m_spinner->setColor(systemColor(color, dark));
    m_spinner->setVisible(glyph == StatusGlyph::Spinner);
    update();
}

void StatusIconView::paintEvent(QPaintEvent *)
{
    // The spinner is a child widget and draws itself; painting here as well would put a glyph
    // beneath it.
    if (m_glyph == StatusGlyph::Spinner)
        return;
    QPainter painter(this);
    QRectF circle(0, 0, glyphDiameter, glyphDiameter);
    // The centre is taken in floating point: 10 for the 20-pixel frame, so the circle spans 1.5 to
    // 18.5. QRect::center() would give 9.
    circle.moveCenter(QRectF(rect()).center());
    paintStatusGlyph(painter, circle, m_glyph, systemColor(m_color, isDarkAppearance(palette())));
}

// Members are initialised in declaration order, so each row exists before the children that take
// it as parent. The idle values give tintColor() something to read before the first setState.
UpdateCardView::UpdateCardView(QWidget *parent)
    : QWidget(parent)
    , m_values(updateCardValues(UpdateChecker::State::idle()))
    , m_statusRow(new QWidget(this))
    , m_icon(new StatusIconView(m_statusRow))
    , m_title(new QLabel(m_statusRow))
    , m_divider(new QWidget(this))
    , m_actionRow(new QWidget(this))
    , m_button(new QPushButton(m_actionRow))
    , m_version(new ElidedLabel(m_actionRow))
{
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(padding, padding, padding, padding);
    // Stack spacing sits between every two children, the spacer included.
    status->setSpacing(0);
    status->addWidget(m_icon, 0, Qt::AlignVCenter);
    status->addSpacing(10);
    m_title->setFont(pixelFont(font(), 16, QFont::Bold));
    QPalette white = m_title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(white);
    status->addWidget(m_title, 0, Qt::AlignVCenter);
    status->addSpacing(10);
    status->addStretch(1);
    // 24 + 2 × 12 = 48: the margins lie inside the row, which leaves 24 for the icon and title.
    m_statusRow->setFixedHeight(statusRowHeight + 2 * padding);
    card->addWidget(m_statusRow);

    // Painted by the card, under its clip.
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->addWidget(m_divider);

    auto *action = new QHBoxLayout(m_actionRow);
    action->setContentsMargins(padding, padding, padding, padding);
    action->setSpacing(0);
    SoftButtonStyle::apply(m_button);
    // The highlight wraps the button with its disabled state: "Checking…" shows the hand too.
    action->addWidget(hoverHighlightArea(m_button), 0, Qt::AlignVCenter);
    action->addSpacing(12);
    // The preferred gap is 12 + 8 + 12 = 32. The middle piece grows to push the version to the
    // right edge, and may shrink to 0, leaving 24.
    action->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    action->addSpacing(12);
    m_version->setFont(pixelFont(font(), 14, QFont::Normal));
    m_version->setForegroundRole(QPalette::PlaceholderText);
    action->addWidget(m_version, 0, Qt::AlignVCenter);
    card->addWidget(m_actionRow);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void UpdateCardView::setState(const UpdateChecker::State &state, const QString &currentVersion)
{
    m_values = updateCardValues(state);
    m_icon->setGlyph(m_values.statusIcon, m_values.iconColor);
    m_title->setText(m_values.statusTitle);
    m_button->setText(m_values.buttonLabel);
    // A disabled button emits no click, whereas the checker itself accepts a second check while
    // one is running.
    m_button->setEnabled(!m_values.isChecking);
    // The feed's version comes from outside.
    m_version->setFullText(updateVersionText(state, currentVersion));
    // The children refresh themselves when their values change; the tint belongs to the card and
    // needs its own repaint.
    update();
}

QColor UpdateCardView::tintColor() const
{
    QColor tint = systemColor(m_values.tint, isDarkAppearance(palette()));
    tint.setAlphaF(m_values.tintOpacity);
    return tint;
}

void UpdateCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), cornerRadius);
    painter.fillPath(shape, tintColor());

    // The clip is set after the tint is filled, so it cuts the separator alone.
    painter.setClipPath(shape);
    QColor separator = palette().color(QPalette::WindowText);
    // The factors multiply to an opacity of 0.1 in dark appearance and 0.072 in light.
    separator.setAlphaF((isDarkAppearance(palette()) ? 0.25 : 0.18) * 0.4);
    // The divider is a direct child, so its geometry is already in the card's coordinates.
    painter.fillRect(m_divider->geometry(), separator);
}
