#pragma once

#include "nowplaying/Track.h"
#include "overlay/AnimationDriver.h"
#include "overlay/PillAnimator.h"
#include "overlay/PillLayout.h"
#include "overlay/PillPainter.h"
#include "overlay/Spring.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ArtworkLoader;
class HoverMonitor;
class LyricsStore;
class NowPlaying;
class PillContextMenu;

// The root view of the overlay window: owns the pill's observable objects, holds the pill's
// view state, reacts to a new track, the pointer and the play state, and draws the pill at the
// top centre.
class NotchRootView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotchRootView)

public:
    explicit NotchRootView(QWidget *parent = nullptr);
    ~NotchRootView() override;

    [[nodiscard]] NowPlaying &nowPlaying() const;
    [[nodiscard]] LyricsStore &lyrics() const;
    [[nodiscard]] HoverMonitor &hoverMonitor() const;

    // The pill's outline as drawn, in this widget's coordinates; the window's shape without a
    // compositor.
    [[nodiscard]] QPainterPath silhouette() const;

    [[nodiscard]] bool isMinimized() const { return m_isMinimized; }
    [[nodiscard]] bool playPulse() const { return m_playPulse; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool isArtExpanded() const { return m_isArtExpanded; }
    [[nodiscard]] bool isCoverHovered() const { return m_coverHovered; }
    [[nodiscard]] bool isWaveformHovered() const { return m_waveformHovered; }
    [[nodiscard]] bool isGrabberHovered() const { return m_grabberHovered; }
    // The current cover; null while the placeholder shows.
    [[nodiscard]] const QImage &coverImage() const { return m_coverImage; }
    // The waveform's highlight loops (and repaints the glyph) only while playing.
    [[nodiscard]] bool isWaveformAnimating() const { return m_waveformTimer.isActive(); }
    [[nodiscard]] const QString &currentLineText() const { return m_lineText; }
    // The pill as laid out (what the pointer monitor is told) and as drawn right now.
    [[nodiscard]] const PillLayout &pillLayout() const { return m_animator.target(); }
    [[nodiscard]] const PillFrame &pillFrame() const { return m_animator.frame(); }
    [[nodiscard]] bool isAnimating() const { return m_animator.isMoving(); }
    // Ends every running animation at its target.
    void settleAnimations();

    // The change handlers, run when the observed value differs from the one seen before.
    void trackDidChange(const std::optional<Track> &track);
    void pointerInsideDidChange(bool isInside);
    void playStateDidChange(bool isPlaying, bool pointerInside);

    // Runs `action` after `delay` on the event loop; replaceable so that tests step time.
    using Deferral = std::function<void(std::chrono::milliseconds delay, std::function<void()>)>;
    void setDeferral(Deferral deferral);
    [[nodiscard]] AnimationDriver &animationDriver() { return m_driver; }
    // The waveform highlight's clock, monotonic nanoseconds; replaceable for still pictures.
    void setWaveformClock(AnimationDriver::Clock clock);

Q_SIGNALS:
    void silhouetteChanged();
    // The window should let mouse events through (true) or take them (false).
    void ignoresMouseEventsRequested(bool ignores);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void observeTrack();
    void observeIsInside();
    void observeIsPlaying();
    void refreshLine();
    void scheduleInteractivity(bool interactive);

    // Lays the pill out again from the view state and hands the result to the animator.
    // `animation` is the change's own; a change of the line, the minimised or the art state
    // animates the whole update with `morph`.
    void commit(const SpringAnimation *animation);
    void animationFrame(double seconds);
    void repaintPill(const QRectF &before);
    [[nodiscard]] QPointF toPill(QPointF viewPoint) const;
    [[nodiscard]] PillControls::Target hitTest(QPointF viewPoint) const;

    void pointerMovedInPill(std::optional<QPointF> pillPoint);
    void loadArtwork(const std::optional<QString> &url);
    void coverDidChange();
    void updateWaveformAnimation();
    void scheduleWaveformStep();
    [[nodiscard]] PillScene scene() const;

    NowPlaying *m_nowPlaying;
    LyricsStore *m_lyrics;
    HoverMonitor *m_hover;

    bool m_isMinimized = false;
    bool m_playPulse = false;
    bool m_hovered = false;
    bool m_grabberHovered = false;
    bool m_coverHovered = false;
    bool m_isArtExpanded = false;
    bool m_waveformHovered = false;

    // The values the change handlers last saw.
    std::optional<Track> m_seenTrack;
    bool m_seenIsInside = false;
    bool m_seenIsPlaying = false;

    QString m_lineText;
    QSizeF m_lineSize;
    QSizeF m_artLineSize;
    // What the last commit laid out, to tell the value-bound animations' keys apart.
    QString m_committedLineText;
    bool m_committedMinimized = false;
    bool m_committedArtExpanded = false;
    bool m_hasCommitted = false;

    QSizeF m_silhouetteSize;
    double m_silhouetteScale = 0;

    PillAnimator m_animator;
    PillPainter m_painter;
    AnimationDriver m_driver;
    Deferral m_deferral;
    QPointer<PillContextMenu> m_menu;
    PillControls::Target m_pressed = PillControls::Target::None;
    bool m_started = false;

    ArtworkLoader *m_artwork;
    QImage m_coverImage;
    QList<QImage> m_coverLevels;
    QImage m_coverBackdrop;
    QTimer m_waveformTimer;
    bool m_waveformShowsPlaying = false;
    bool m_waveformShowsHovered = false;
    AnimationDriver::Clock m_waveformClock;
};
