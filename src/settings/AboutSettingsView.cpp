/*
 * Builds the panel's labels and link buttons and places them by computed frames instead of a Qt
 * layout. relayout() is the centre: it measures the widgets, passes the sizes to
 * AboutGeometry::layout() and keeps the result in m_frames, from which it places the children and
 * paintEvent() draws the tile and icon. Whatever changes a text, font or style has to lead to
 * relayout() again, or the frames would belong to the old sizes.
 */
#include "settings/AboutSettingsView.h"

#include "settings/AppIcon.h"
#include "settings/AppInfo.h"
#include "settings/ContinuousRoundedRect.h"
#include "settings/FlatButton.h"
#include "settings/HoverHighlight.h"
#include "settings/SystemColors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The desktop's text styles, in points.
constexpr int title2Size = 17;
constexpr int calloutSize = 12;
constexpr int captionSize = 10;
constexpr int controlSize = 13;

// A pixel size overrides the size in the base font, so the text stays in step with the panel's
// fixed dimensions; the family still comes from the base.
QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    // Keeps QLabel from detecting rich text and reading part of a string as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setSecondary(QWidget *widget)
{
    // The placeholder role serves as the dimmed text colour. Naming a role instead of a colour
    // lets the label follow palette changes.
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QSizeF textSize(const QLabel *l)
{
    // Measures the text as one unwrapped line, in fractions of a pixel; the wrapped tagline is
    // measured with heightForWidth() instead.
    const QFontMetricsF metrics(l->font());
    return { metrics.horizontalAdvance(l->text()), metrics.height() };
}

QRect outward(const QRectF &rect)
{
    // Grows the frame to whole pixels so that no text is clipped: left 10.4 with width 50.2 ends
    // at 60.6 and becomes 10 to 61.
    return rect.toAlignedRect();
}

} // namespace

// The children belong to this widget through their parent, so the raw pointers need no delete.
// Word wrap and fonts are set before the closing relayout(), since both change the measured sizes.
AboutSettingsView::AboutSettingsView(QWidget *parent)
    : QWidget(parent)
    , m_title(label(AppInfo::name(), pixelFont(font(), title2Size, QFont::DemiBold), this))
    , m_version(label(AppInfo::version(), pixelFont(font(), calloutSize), this))
    , m_tagline(label(AppInfo::description(), pixelFont(font(), calloutSize), this))
    , m_website(hoverHighlight(new LinkButton(
          u"Visit our website"_s, AppInfo::websiteURL(), FlatButton::Kind::Prominent, this)))
    , m_social(hoverHighlight(
          new LinkButton(u"Follow on X"_s, AppInfo::socialURL(), FlatButton::Kind::Bordered, this)))
    , m_copyright(label(AppInfo::copyright(), pixelFont(font(), captionSize), this))
    , m_privacy(hoverHighlight(new LinkButton(
          u"Privacy Policy"_s, AppInfo::privacyPolicyURL(), FlatButton::Kind::Underlined, this)))
    , m_dot(label(u"\u00b7"_s, pixelFont(font(), captionSize), this))
    , m_terms(hoverHighlight(new LinkButton(
          u"Terms of Use"_s, AppInfo::termsURL(), FlatButton::Kind::Underlined, this)))
{
    setFixedSize(AboutGeometry::panelSize.toSize());
    m_tagline->setWordWrap(true);
    for (QWidget *secondary :
        { static_cast<QWidget *>(m_version), static_cast<QWidget *>(m_tagline),
            static_cast<QWidget *>(m_copyright), static_cast<QWidget *>(m_dot) })
        setSecondary(secondary);
    for (LinkButton *link : { m_website, m_social })
        link->setFont(pixelFont(font(), controlSize));
    for (LinkButton *link : { m_privacy, m_terms })
        link->setFont(pixelFont(font(), captionSize));
    relayout();
}

QList<LinkButton *> AboutSettingsView::links() const
{
    return { m_website, m_social, m_privacy, m_terms };
}

void AboutSettingsView::setTaglineText(const QString &text)
{
    m_tagline->setText(text);
    relayout();
}

void AboutSettingsView::relayout()
{
    using namespace AboutGeometry;

    // These sizes feed both the metrics and the placing further down, so the row frames and the
    // buttons in them agree.
    const QSize website = m_website->sizeHint();
    const QSize social = m_social->sizeHint();
    const QSize privacy = m_privacy->sizeHint();
    const QSize terms = m_terms->sizeHint();
    const QSizeF dot = textSize(m_dot);

    AboutMetrics metrics;
    metrics.title = textSize(m_title);
    metrics.version = textSize(m_version);
    // The label's own measure of its wrapped lines, so it never cuts one off.
    metrics.tagline = { taglineWidth(), qreal(m_tagline->heightForWidth(int(taglineWidth()))) };
    // Buttons 130 and 100 wide give a row of 130 + 12 + 100 = 242, as high as the taller one.
    metrics.links = { qreal(website.width() + linkSpacing + social.width()),
        qreal(std::max(website.height(), social.height())) };
    metrics.copyright = textSize(m_copyright);
    // One gap on each side of the dot: widths 80, 4 and 70 give 80 + 6 + 4 + 6 + 70 = 166. The gap
    // must equal the one place() adds, or the row would not fill its frame.
    metrics.policyLinks = { privacy.width() + dot.width() + 2 * legalSpacing + terms.width(),
        std::max({ qreal(privacy.height()), dot.height(), qreal(terms.height()) }) };
    m_frames = AboutGeometry::layout(metrics);

    m_title->setGeometry(outward(m_frames.title));
    m_version->setGeometry(outward(m_frames.version));
    m_tagline->setGeometry(outward(m_frames.tagline));
    const QRectF &links = m_frames.links;
    // The two buttons sit at opposite ends of the row, which leaves linkSpacing between them, and
    // each is centred vertically in case their heights differ. toRect() keeps their whole-number
    // size, where outward() could add a pixel.
    m_website->setGeometry(QRectF(links.left(), links.center().y() - website.height() / 2.0,
        website.width(), website.height())
                               .toRect());
    m_social->setGeometry(QRectF(links.right() - social.width(),
        links.center().y() - social.height() / 2.0, social.width(), social.height())
                              .toRect());
    m_copyright->setGeometry(outward(m_frames.copyright));
    const QRectF &policy = m_frames.policyLinks;
    qreal x = policy.left();
    // Puts a widget at x, centred vertically in the row, and moves x past it and one gap, so the
    // order of the calls is the order on screen.
    const auto place = [&](QWidget *widget, QSizeF size) {
        widget->setGeometry(
            QRectF(x, policy.center().y() - size.height() / 2.0, size.width(), size.height())
                .toRect());
        x += size.width() + legalSpacing;
    };
    place(m_privacy, privacy);
    place(m_dot, dot);
    place(m_terms, terms);
    // The tile and icon are painted by this widget, not by a child, so moving the children would
    // not redraw them.
    update();
}

void AboutSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The version is worked out afresh each time the tab is built for showing.
    if (const QString version = AppInfo::version(); version != m_version->text()) {
        // The new text may have another width, and its centred frame has to follow. An unchanged
        // version skips the layout.
        m_version->setText(version);
        relayout();
    }
}

void AboutSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Either change can alter label measures and button size hints with no text changing.
    // relayout() sets no font or style itself, so it does not set off this branch again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

void AboutSettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tile = palette().color(QPalette::WindowText);
    // The text colour at 2 percent darkens a light theme slightly and lightens a dark one.
    tile.setAlphaF(0.02);
    painter.fillPath(continuousRoundedRect(m_frames.iconTile, AboutGeometry::iconTileRadius), tile);

    // Held in a local because the reference below may bind to it and has to stay valid until the
    // pixmap is drawn.
    const QIcon windowIcon = QGuiApplication::windowIcon();
    const QIcon &icon = windowIcon.isNull() ? AppIcon::icon() : windowIcon;
    const QRect target = m_frames.icon.toRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The size is in logical pixels: 128 at ratio 2 asks for 256 device pixels. Drawing into the
    // target rectangle scales whatever size the icon delivers, hence the smooth transform.
    painter.drawPixmap(target, icon.pixmap(target.size(), devicePixelRatioF()));
}
