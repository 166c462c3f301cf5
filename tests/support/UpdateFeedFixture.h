#pragma once

#include "platform/SystemLog.h"
#include "settings/ApplicationVersion.h"
#include "settings/LinkOpener.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

// Points the shared update checker at `feed`, which answers every check with a release of
// `version`: a test that shows the General tab (which checks when shown) never reads the real
// feed. False when the server cannot listen.
[[nodiscard]] inline bool serveSharedUpdateFeed(LoopbackHttpServer &feed,
    const QByteArray &version = "0", const QByteArray &url = "https://a.b/")
{
    using namespace Qt::StringLiterals;
    if (!feed.listen())
        return false;
    feed.setResponse({ 200, "application/json",
        "{\"version\": \"" + version + "\", \"url\": \"" + url + "\"}", {} });
    UpdateChecker::shared()->setFeedUrl(feed.baseUrl().resolved(QUrl(u"/latest.json"_s)));
    return true;
}

// An update checker reading its feed from a loopback server, for version 1.2 of the
// application, with the system log and the links it opens caught.
class UpdateFeedFixture
{
protected:
    // From the test's init(); false when the server cannot listen.
    [[nodiscard]] bool setUpFeed()
    {
        using namespace Qt::StringLiterals;
        m_log.clear();
        m_opened.clear();
        Platform::setSystemLogSink([this](const QString &line) { m_log << line; });
        LinkOpener::setHandler([this](const QUrl &url) { m_opened << url; });
        ApplicationVersion::setSource([] { return std::optional(u"1.2"_s); });
        m_server = std::make_unique<LoopbackHttpServer>();
        if (!m_server->listen())
            return false;
        m_checker = std::make_unique<UpdateChecker>(
            m_server->baseUrl().resolved(QUrl(u"/latest.json"_s)));
        return true;
    }

    // From the test's cleanup().
    void tearDownFeed()
    {
        m_checker.reset();
        m_server.reset();
        Platform::setSystemLogSink({});
        LinkOpener::setHandler({});
        ApplicationVersion::setSource({});
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<UpdateChecker> m_checker;
    QStringList m_log;
    QList<QUrl> m_opened;
};
