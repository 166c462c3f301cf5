#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

class HoverMonitor;
class LyricsStore;
class NotchWindow;
class NowPlaying;

// Starts the overlay once the application has finished launching and keeps it placed over the
// chosen screen for the whole run.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Where the lyrics store made at launch fetches; tests point it at a loopback server.
    void setLyricsBaseAddress(QUrl address) { m_lyricsBaseAddress = std::move(address); }

    void applicationDidFinishLaunching();
    void screenParametersChanged();

    // Absent until launching has finished.
    [[nodiscard]] NotchWindow *notchWindow() const { return m_notchWindow.get(); }

private:
    QUrl m_lyricsBaseAddress;
    // The pill's observable objects, made with the window and kept as long; the window's views
    // observe them, so they go after it.
    std::unique_ptr<NowPlaying> m_nowPlaying;
    std::unique_ptr<LyricsStore> m_lyrics;
    std::unique_ptr<HoverMonitor> m_hover;
    std::unique_ptr<NotchWindow> m_notchWindow;
};
