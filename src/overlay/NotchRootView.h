#pragma once

#include "nowplaying/Track.h"
#include "overlay/AnimationDriver.h"
#include "overlay/PillAnimator.h"
#include "overlay/PillLayout.h"
#include "overlay/PillPainter.h"
#include "overlay/PillSources.h"
#include "overlay/PillViewState.h"
#include "overlay/Spring.h"
#include "overlay/WaveformTicker.h"
#include "platform/FramePresenter.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ArtworkLoader;
class PillContextMenu;

// The root view of the overlay window: observes the pill's objects, holds the pill's view
// state, reacts to a new track, the pointer and the play state, and draws the pill at the top
// centre.
class NotchRootView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotchRootView)

public:
    // Starts the poller and the pointer monitor of `sources` when first shown.
    explicit NotchRootView(PillSources sources, QWidget *parent = nullptr);
    ~NotchRootView() override;

    [[nodiscard]] NowPlaying &nowPlaying() const;
    [[nodiscard]] LyricsStore &lyrics() const;
    [[nodiscard]] HoverMonitor &hoverMonitor() const;

    // The pill's outline as drawn, in this widget's coordinates; the window's shape without a
    // compositor.
    [[nodiscard]] QPainterPath silhouette() const;

    [[nodiscard]] const PillViewState &viewState() const { return m_state; }
    [[nodiscard]] bool isMinimized() const { return m_state.isMinimized; }
    [[nodiscard]] bool playPulse() const { return m_state.playPulse; }
    [[nodiscard]] bool isHovered() const { return m_state.hovered; }
    [[nodiscard]] bool isArtExpanded() const { return m_state.isArtExpanded; }
    [[nodiscard]] bool isCoverHovered() const { return m_state.coverHovered; }
    [[nodiscard]] bool isWaveformHovered() const { return m_state.waveformHovered; }
    [[nodiscard]] bool isGrabberHovered() const { return m_state.grabberHovered; }
    // The current cover; null while the placeholder shows.
    [[nodiscard]] const QImage &coverImage() const { return m_coverImage; }
    // The waveform's highlight loops (and repaints the glyph) only while playing.
    [[nodiscard]] bool isWaveformAnimating() const { return m_waveform.isRunning(); }
    [[nodiscard]] const QString &currentLineText() const { return m_lineText; }
    // The pill as laid out (what the pointer monitor is told) and as drawn right now.
    [[nodiscard]] const PillLayout &pillLayout() const { return m_animator.target(); }
    // The frame on screen: a frame of an animation that would change no pixel visibly is not
    // shown, and this stays the one before it.
    [[nodiscard]] const PillFrame &pillFrame() const { return m_presented; }
    [[nodiscard]] bool isAnimating() const { return m_animator.isMoving(); }
    // Paints the current frame in this view's coordinates, as a paint event that exposes the
    // whole view does.
    void paintFrame(QPainter &painter);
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
    // The view painted `area` (its own coordinates), through Qt's paint event or straight to
    // the window.
    void painted(const QRegion &area);
    // The window should let mouse events through (true) or take them (false).
    void ignoresMouseEventsRequested(bool ignores);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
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

    // Lays the pill out again from the view state and hands the result to the animator with
    // the animation planCommit() chooses; `animation` is the change's own.
    void commit(const SpringAnimation *animation);
    void animationFrame(double seconds);
    // Repaints what the frame last shown drew and what the current one draws.
    void repaintPill();
    // Puts the current frame's `area` on screen: at once, straight into the window, where the
    // window takes it, otherwise through Qt's next paint.
    void repaintArea(const QRegion &area);
    [[nodiscard]] bool presentNow(const QRegion &changed);
    // The window, where frames can go straight into it now.
    [[nodiscard]] QWindow *presentableWindow();
    // The display's pixel density and rate, for the animations.
    void adoptScreen();
    // The current frame again, for a change of what it shows but not of where.
    void repaintScene();
    [[nodiscard]] QPointF toPill(QPointF viewPoint) const;
    [[nodiscard]] PillControls::Target hitTest(QPointF viewPoint) const;

    void pointerMovedInPill(std::optional<QPointF> pillPoint);
    void loadArtwork(const std::optional<QString> &url);
    void coverDidChange();
    void updateWaveformAnimation();
    void repaintWaveform();
    void shareWakeUp();
    [[nodiscard]] PillScene scene() const;

    NowPlaying *m_nowPlaying;
    LyricsStore *m_lyrics;
    HoverMonitor *m_hover;

    PillViewState m_state;

    // The values the change handlers last saw.
    std::optional<Track> m_seenTrack;
    bool m_seenIsInside = false;
    bool m_seenIsPlaying = false;

    QString m_lineText;
    QSizeF m_lineSize;
    QSizeF m_artLineSize;

    // Everything the frame last handed to the repaint draws, in this view's coordinates.
    QRectF m_drawn;
    QSizeF m_silhouetteSize;
    double m_silhouetteScale = 0;

    PillAnimator m_animator;
    PillFrame m_presented;
    PillPainter m_painter;
    Platform::FramePresenter m_presenter;
    // What a frame sent straight to the window is painted into; grows to the largest area sent.
    QImage m_scratch;
    // What waits for the animation's next frame to be painted with it.
    QRegion m_waitingArea;
    // The glyph's area as sent at each step of its highlight while nothing else in the frame
    // changes: a step then sends kept pixels and paints nothing.
    struct GlyphArea {
        PillFrame frame;
        bool isPlaying = false;
        qint64 cover = 0;
        QRect area;
        qreal ratio = 0;
        std::vector<std::pair<std::array<double, PillGlyphs::waveformBarCount>, QImage>> steps;
    };
    GlyphArea m_glyphArea;
    [[nodiscard]] bool presentKeptGlyph(const QRect &area);
    AnimationDriver m_driver;
    Deferral m_deferral;
    QPointer<PillContextMenu> m_menu;
    PillControls::Target m_pressed = PillControls::Target::None;
    bool m_started = false;

    ArtworkLoader *m_artwork;
    QImage m_coverImage;
    CoverArt::Artwork m_cover;
    WaveformTicker m_waveform;
    bool m_waveformShowsPlaying = false;
    bool m_waveformShowsHovered = false;
};
