#include "overlay/AppDelegate.h"

#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchWindow.h"
#include "platform/Desktop.h"

#include <QGuiApplication>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_lyricsBaseAddress(LrclibAPI::defaultBaseAddress.toString())
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // An accessory: no window of its own in task bars (the overlay keeps out of them), and
    // closing the Settings window never ends the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The root view starts the poller and the pointer monitor once it is first shown.
    m_nowPlaying = std::make_unique<NowPlaying>();
    m_lyrics = std::make_unique<LyricsStore>();
    m_lyrics->api().setBaseAddress(m_lyricsBaseAddress);
    m_hover = std::make_unique<HoverMonitor>();
    auto window = std::make_unique<NotchWindow>(PillSources { *m_nowPlaying, *m_lyrics, *m_hover });
    window->showAtNotch();
    m_notchWindow = std::move(window);
    connect(&Platform::desktop(), &Platform::Desktop::screensChanged, this,
        &AppDelegate::screenParametersChanged);
}

void AppDelegate::screenParametersChanged()
{
    if (m_notchWindow)
        m_notchWindow->repositionToNotch();
}
