/*
 * Holds the application's fixed texts and links and builds its version label. Each fixed value is
 * a function-local static, made at first use and returned by reference, so it depends on no
 * start-up order. version() is built anew per call and returned by value.
 */
#include "settings/AppInfo.h"

#include "settings/ApplicationVersion.h"

using namespace Qt::StringLiterals;

namespace AppInfo {

namespace {

// The texts are fixed; one that fails to parse is a defect of the build, caught at first read.
QUrl link(const QString &text)
{
    // StrictMode rejects malformed input instead of repairing it, and the https test also rejects
    // a text without a scheme. qFatal ends the program, so callers never receive an invalid link.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s)
        qFatal("Malformed built-in link: %s", qUtf8Printable(text));
    return url;
}

const QString &website()
{
    // The privacy and terms links append paths that begin with a slash, so this text has to end
    // without one.
    static const QString text = u"https://quillhaven.app"_s;
    return text;
}

} // namespace

const QString &name()
{
    static const QString text = u"Quillhaven"_s;
    return text;
}

const QString &description()
{
    static const QString text = u"Lyrics that live in your notch"_s;
    return text;
}

const QUrl &websiteURL()
{
    // The check is part of the static's initializer: it runs once, on the first call.
    static const QUrl url = link(website());
    return url;
}

const QUrl &socialURL()
{
    static const QUrl url = link(u"https://x.com/quillhavenapp"_s);
    return url;
}

const QUrl &privacyPolicyURL()
{
    static const QUrl url = link(website() + u"/privacy"_s);
    return url;
}

const QUrl &termsURL()
{
    static const QUrl url = link(website() + u"/terms"_s);
    return url;
}

const QString &feedbackEmail()
{
    static const QString text = u"feedback@quillhaven.app"_s;
    return text;
}

const QUrl &updateFeedURL()
{
    static const QUrl url
        = link(u"https://github.com/quillhaven/quillhaven/releases/latest/download/latest.json"_s);
    return url;
}

QString version()
{
    // A missing version and an empty one both become the empty string, so a single test covers
    // them.
    const QString shortVersion = ApplicationVersion::shortVersion().value_or(QString());
    if (shortVersion.isEmpty())
        return u"Version \u2014"_s;
    return u"Version "_s + shortVersion;
}

const QString &copyright()
{
    static const QString text = u"Quillhaven \u00a9 2026 Quillhaven Labs. All rights reserved."_s;
    return text;
}

} // namespace AppInfo
