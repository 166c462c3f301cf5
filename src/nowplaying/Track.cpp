/*
 * Builds the key that tells tracks apart, leaving out duration and cover link.
 */
#include "nowplaying/Track.h"

using namespace Qt::StringLiterals;

QString Track::id() const
{
    return title + u'|' + artist + u'|' + album;
}
