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
#ifdef QUILLHAVEN_VERSION
    return QStringLiteral(QUILLHAVEN_VERSION);
#else
    return std::nullopt;
#endif
}

void setSource(Source newSource)
{
    source() = std::move(newSource);
}

} // namespace ApplicationVersion
