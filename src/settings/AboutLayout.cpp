#include "settings/AboutLayout.h"

namespace AboutGeometry {

namespace {

QRectF centredAt(qreal centreX, qreal top, const QSizeF &size)
{
    return { centreX - size.width() / 2.0, top, size.width(), size.height() };
}

} // namespace

AboutLayout layout(const AboutMetrics &m)
{
    const qreal centreX = panelSize.width() / 2.0;
    AboutLayout l;

    qreal y = topPadding;
    const qreal tile = iconSize + 2 * iconPadding;
    l.iconTile = centredAt(centreX, y, { tile, tile });
    l.icon = l.iconTile.adjusted(iconPadding, iconPadding, -iconPadding, -iconPadding);
    y = l.iconTile.bottom() + spacing;

    l.title = centredAt(centreX, y, m.title);
    l.version = centredAt(centreX, l.title.bottom() + titleSpacing, m.version);
    y = l.version.bottom() + spacing;

    l.tagline = centredAt(centreX, y, m.tagline);
    y = l.tagline.bottom() + spacing;

    l.links = centredAt(centreX, y, m.links);

    // The spacer between the links and the legal block takes what is left, so the legal block
    // ends at the bottom padding. Only when the blocks above leave no room at all (a tagline of
    // many lines) does it move down instead of covering the links.
    const qreal legalHeight = m.copyright.height() + legalSpacing + m.policyLinks.height();
    const qreal legalTop = std::max(
        panelSize.height() - bottomPadding - legalHeight, l.links.bottom() + minimumLegalGap);
    l.copyright = centredAt(centreX, legalTop, m.copyright);
    l.policyLinks = centredAt(centreX, l.copyright.bottom() + legalSpacing, m.policyLinks);
    const qreal legalWidth = std::max(m.copyright.width(), m.policyLinks.width());
    l.legalBlock = centredAt(centreX, legalTop, { legalWidth, legalHeight });
    return l;
}

} // namespace AboutGeometry
