/*
 * Asks the replaceable source first and passes on its answer, even none; without a source, the
 * QUILLHAVEN_VERSION text is given.
 */
#include "settings/ApplicationVersion.h"

namespace ApplicationVersion {

namespace {

Source &source()
{
    static Source s;
    return s;
}

} // namespace

std::optional<QString> shortVersion()
{
    if (source())
        return source()();
    return QStringLiteral(QUILLHAVEN_VERSION);
}

void setSource(Source newSource)
{
    source() = std::move(newSource);
}

} // namespace ApplicationVersion
