#include "overlay/NotchRootView.h"

#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/ArtworkLoader.h"
#include "overlay/CoverArt.h"
#include "overlay/CurrentLine.h"
#include "overlay/HoverMonitor.h"
#include "overlay/PillContextMenu.h"
#include "overlay/PillGlyphs.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

using namespace std::chrono_literals;

NotchRootView::NotchRootView(QWidget *parent)
    : QWidget(parent)
    , m_nowPlaying(new NowPlaying(this))
    , m_lyrics(new LyricsStore(this))
    , m_hover(new HoverMonitor(this))
    , m_deferral([this](std::chrono::milliseconds delay, std::function<void()> action) {
        QTimer::singleShot(delay, this, std::move(action));
    })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(PillMetrics::lineFontSize));
    font.setWeight(QFont::Medium);
    m_painter.setLineFont(font);
    font.setPixelSize(int(PillMetrics::artLineFontSize));
    font.setWeight(QFont::DemiBold);
    m_painter.setArtLineFont(font);

    m_artwork = new ArtworkLoader(this);
    connect(m_artwork, &ArtworkLoader::imageChanged, this, &NotchRootView::coverDidChange);
    m_waveformClock = [] {
        static QElapsedTimer clock;
        if (!clock.isValid()) {
            clock.start();
        }
        return clock.nsecsElapsed();
    };
    // A small repaint of the glyph at each step of its highlight, only while the highlight runs.
    m_waveformTimer.setSingleShot(true);
    m_waveformTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_waveformTimer, &QTimer::timeout, this, [this] {
        update(PillPainter::waveformBounds(width(), pillFrame().layout).toAlignedRect());
        scheduleWaveformStep();
    });
    connect(
        m_nowPlaying, &NowPlaying::isPlayingChanged, this, &NotchRootView::updateWaveformAnimation);

    m_seenTrack = m_nowPlaying->track();
    m_seenIsPlaying = m_nowPlaying->isPlaying();
    m_seenIsInside = m_hover->isInside();

    connect(m_nowPlaying, &NowPlaying::trackChanged, this, &NotchRootView::observeTrack);
    connect(m_nowPlaying, &NowPlaying::isPlayingChanged, this, &NotchRootView::observeIsPlaying);
    connect(m_nowPlaying, &NowPlaying::positionSecChanged, this, &NotchRootView::refreshLine);
    connect(m_lyrics, &LyricsStore::stateChanged, this, &NotchRootView::refreshLine);
    connect(m_hover, &HoverMonitor::isInsideChanged, this, &NotchRootView::observeIsInside);
    connect(&m_driver, &AnimationDriver::frame, this, &NotchRootView::animationFrame);

    refreshLine();
    commit(nullptr);
}

NotchRootView::~NotchRootView()
{
    // The owned objects outlive this view's members while the widget tears its children down;
    // nothing they say on the way out may reach a handler.
    for (QObject *owned :
        std::initializer_list<QObject *> { m_nowPlaying, m_lyrics, m_hover, m_artwork }) {
        disconnect(owned, nullptr, this, nullptr);
    }
}

NowPlaying &NotchRootView::nowPlaying() const
{
    return *m_nowPlaying;
}

LyricsStore &NotchRootView::lyrics() const
{
    return *m_lyrics;
}

HoverMonitor &NotchRootView::hoverMonitor() const
{
    return *m_hover;
}

QPainterPath NotchRootView::silhouette() const
{
    return PillPainter::silhouette(width(), pillFrame().layout);
}

void NotchRootView::settleAnimations()
{
    const QRectF before = PillPainter::paintedBounds(width(), pillFrame().layout);
    m_animator.settle();
    m_driver.stop();
    repaintPill(before);
}

void NotchRootView::setDeferral(Deferral deferral)
{
    m_deferral = std::move(deferral);
}

void NotchRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (screen() && screen()->refreshRate() > 1) {
        m_driver.setFrameInterval(int(1000 / screen()->refreshRate()));
    }
    if (event->spontaneous()) {
        return;
    }
    // Each appearance starts both again; a start first removes what the one before installed.
    m_nowPlaying->start();
    m_hover->start();
    if (!m_started) {
        m_started = true;
        scheduleInteractivity(m_hover->isInside());
    }
}

// --- Change handlers ---------------------------------------------------------------------

void NotchRootView::observeTrack()
{
    if (m_nowPlaying->track() == m_seenTrack) {
        return;
    }
    m_seenTrack = m_nowPlaying->track();
    trackDidChange(m_seenTrack);
}

void NotchRootView::observeIsInside()
{
    if (m_hover->isInside() == m_seenIsInside) {
        return;
    }
    m_seenIsInside = m_hover->isInside();
    pointerInsideDidChange(m_seenIsInside);
}

void NotchRootView::observeIsPlaying()
{
    if (m_nowPlaying->isPlaying() == m_seenIsPlaying) {
        return;
    }
    m_seenIsPlaying = m_nowPlaying->isPlaying();
    playStateDidChange(m_seenIsPlaying, m_hover->isInside());
}

void NotchRootView::trackDidChange(const std::optional<Track> &track)
{
    loadArtwork(track ? track->artworkURL : std::nullopt);
    if (track) {
        m_lyrics->load(*track);
    } else {
        m_lyrics->clear();
    }
    refreshLine();
    // The caption names the track.
    if (m_isArtExpanded) {
        update(PillPainter::paintedBounds(width(), pillFrame().layout).toAlignedRect());
    }
}

void NotchRootView::pointerInsideDidChange(bool isInside)
{
    scheduleInteractivity(isInside);
    if (!isInside) {
        // Out of the zone the pointer is over no control; the window may hear no leave.
        pointerMovedInPill(std::nullopt);
    }
    m_hovered = isInside;
    commit(&PillSprings::hoverSpring);
}

void NotchRootView::playStateDidChange(bool isPlaying, bool pointerInside)
{
    if (isPlaying) {
        m_isMinimized = false;
        commit(&PillSprings::morph);
    } else if (!pointerInside) {
        m_isMinimized = true;
        commit(&PillSprings::morph);
    }
    m_playPulse = true;
    commit(&PillSprings::pulseOn);
    // Untracked on purpose: an earlier reset may end a later pulse.
    m_deferral(100ms, [this] {
        m_playPulse = false;
        commit(&PillSprings::pulseOff);
    });
}

// --- Current line ------------------------------------------------------------------------

void NotchRootView::refreshLine()
{
    const LyricsStore::State &state = m_lyrics->state();
    const bool loaded = state.kind() == LyricsStore::State::Kind::Loaded;
    const std::optional<qsizetype> index
        = loaded ? m_lyrics->activeIndex(m_nowPlaying->positionSec()) : std::nullopt;
    QString text = ::currentLineText(m_nowPlaying->track(), state.kind(), m_lyrics->lines(), index);
    if (m_hasCommitted && text == m_lineText) {
        return;
    }
    m_lineText = std::move(text);
    const QFontMetricsF metrics(m_painter.lineFont());
    m_lineSize = QSizeF(metrics.horizontalAdvance(m_lineText), metrics.height());
    const QFontMetricsF artMetrics(m_painter.artLineFont());
    m_artLineSize = QSizeF(artMetrics.horizontalAdvance(m_lineText), artMetrics.height());
    if (m_hasCommitted) {
        commit(nullptr);
    }
}

// --- Layout, animation, painting ---------------------------------------------------------

void NotchRootView::commit(const SpringAnimation *animation)
{
    PillLayoutInput input;
    input.isMinimized = m_isMinimized;
    input.hovered = m_hovered;
    input.playPulse = m_playPulse;
    input.isArtExpanded = m_isArtExpanded;
    input.lineSize = m_lineSize;
    input.artContentSize = artContentSize(QFontMetricsF(m_painter.artLineFont()).height());
    input.artLineSize = m_artLineSize;
    input.coverHovered = m_coverHovered;
    input.grabberHovered = m_grabberHovered;
    const PillLayout target = layoutPill(input);

    const bool keyed = m_lineText != m_committedLineText || m_isMinimized != m_committedMinimized
        || m_isArtExpanded != m_committedArtExpanded;
    if (m_hasCommitted && !keyed && target == m_animator.target()) {
        return;
    }
    if (keyed) {
        animation = &PillSprings::morph;
    }
    const bool sizeChanged = !m_hasCommitted || target.size != m_animator.target().size;
    m_hasCommitted = true;
    m_committedLineText = m_lineText;
    m_committedMinimized = m_isMinimized;
    m_committedArtExpanded = m_isArtExpanded;

    const QRectF before = PillPainter::paintedBounds(width(), pillFrame().layout);
    m_animator.setTarget(target, m_lineText, animation);
    if (sizeChanged) {
        m_hover->setCurrentSize(target.size);
    }
    if (m_animator.isMoving()) {
        m_driver.wake();
    }
    repaintPill(before);
}

void NotchRootView::animationFrame(double seconds)
{
    const QRectF before = PillPainter::paintedBounds(width(), pillFrame().layout);
    m_animator.advance(seconds);
    if (!m_animator.isMoving()) {
        m_driver.stop();
    }
    repaintPill(before);
}

void NotchRootView::repaintPill(const QRectF &before)
{
    const QRectF after = PillPainter::paintedBounds(width(), pillFrame().layout);
    update(before.united(after).toAlignedRect());
    const PillLayout &layout = pillFrame().layout;
    if (layout.size != m_silhouetteSize || layout.scale != m_silhouetteScale) {
        m_silhouetteSize = layout.size;
        m_silhouetteScale = layout.scale;
        Q_EMIT silhouetteChanged();
    }
}

void NotchRootView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect glyphs = PillPainter::waveformBounds(width(), pillFrame().layout).toAlignedRect();
    if (!isAnimating() && glyphs.contains(event->rect())) {
        // The waveform's highlight loops over a steady pill: only the glyph changed.
        painter.setClipRect(glyphs);
        m_painter.paintWaveforms(painter, width(), pillFrame(), scene());
        return;
    }
    m_painter.paint(painter, width(), pillFrame(), scene());
}

// --- Pointer -----------------------------------------------------------------------------

QPointF NotchRootView::toPill(QPointF viewPoint) const
{
    return viewToPill(width(), pillFrame().layout, viewPoint);
}

PillControls::Target NotchRootView::hitTest(QPointF viewPoint) const
{
    return PillControls::hitTest(pillFrame().layout.controlFrames(), toPill(viewPoint));
}

void NotchRootView::mousePressEvent(QMouseEvent *event)
{
    using PillControls::Target;
    m_pressed = event->button() == Qt::LeftButton ? hitTest(event->position()) : Target::None;
    event->setAccepted(m_pressed != Target::None);
}

void NotchRootView::mouseReleaseEvent(QMouseEvent *event)
{
    using PillControls::Target;
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Target pressed = std::exchange(m_pressed, Target::None);
    if (pressed == Target::None || hitTest(event->position()) != pressed) {
        return;
    }
    const PillControls::TapResult result
        = PillControls::tap(pressed, { m_isMinimized, m_isArtExpanded });
    if (result.togglesPlayback) {
        m_nowPlaying->togglePlayPause();
    }
    if (result.changesState) {
        m_isMinimized = result.flags.isMinimized;
        m_isArtExpanded = result.flags.isArtExpanded;
        commit(&PillSprings::morph);
    }
}

void NotchRootView::mouseMoveEvent(QMouseEvent *event)
{
    pointerMovedInPill(toPill(event->position()));
}

void NotchRootView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    pointerMovedInPill(std::nullopt);
}

void NotchRootView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!pillFrame().layout.bounds().contains(toPill(event->pos()))) {
        event->ignore();
        return;
    }
    if (!m_menu) {
        m_menu = new PillContextMenu(this);
    }
    m_menu->popup(event->globalPos());
}

void NotchRootView::scheduleInteractivity(bool interactive)
{
    // The window changes on a later turn of the event loop, with the value of this moment.
    QMetaObject::invokeMethod(
        this, [this, interactive] { Q_EMIT ignoresMouseEventsRequested(!interactive); },
        Qt::QueuedConnection);
}

// --- Controls and cover art --------------------------------------------------------------

void NotchRootView::pointerMovedInPill(std::optional<QPointF> pillPoint)
{
    const PillControls::Hover next = PillControls::hover(pillFrame().layout.controlFrames(),
        pillPoint, { m_coverHovered, m_waveformHovered, m_grabberHovered });
    if (next.glyph != m_waveformHovered) {
        // The glyph swaps at once, whatever else animates.
        m_waveformHovered = next.glyph;
        updateWaveformAnimation();
    }
    if (next.cover != m_coverHovered || next.grabber != m_grabberHovered) {
        m_coverHovered = next.cover;
        m_grabberHovered = next.grabber;
        commit(&PillSprings::hoverSpring);
    }
}

void NotchRootView::updateWaveformAnimation()
{
    // The play state is written on every read of the player; the glyph changes far less.
    const bool isPlaying = m_nowPlaying->isPlaying();
    if (isPlaying == m_waveformShowsPlaying && m_waveformHovered == m_waveformShowsHovered) {
        return;
    }
    m_waveformShowsPlaying = isPlaying;
    m_waveformShowsHovered = m_waveformHovered;
    if (isPlaying && !m_waveformHovered) {
        scheduleWaveformStep();
    } else {
        m_waveformTimer.stop();
    }
    update(PillPainter::waveformBounds(width(), pillFrame().layout).toAlignedRect());
}

void NotchRootView::scheduleWaveformStep()
{
    const double now = double(m_waveformClock()) / 1e9;
    const double wait = PillGlyphs::WaveformEffect::secondsToNextStep(now);
    // Just past the step's start, so that the repaint reads the new step.
    m_waveformTimer.start(int(std::ceil(wait * 1000)) + 1);
}

void NotchRootView::setWaveformClock(AnimationDriver::Clock clock)
{
    m_waveformClock = std::move(clock);
}

void NotchRootView::loadArtwork(const std::optional<QString> &url)
{
    m_artwork->load(url);
}

void NotchRootView::coverDidChange()
{
    m_coverImage = m_artwork->image();
    m_coverLevels = CoverArt::levels(m_coverImage);
    m_coverBackdrop = CoverArt::blurredBackdrop(m_coverImage);
    update(PillPainter::paintedBounds(width(), pillFrame().layout).toAlignedRect());
}

PillScene NotchRootView::scene() const
{
    PillScene scene;
    scene.isPlaying = m_nowPlaying->isPlaying();
    scene.waveformHovered = m_waveformHovered;
    scene.waveformSeconds = double(m_waveformClock()) / 1e9;
    scene.cover = m_coverLevels;
    scene.coverBackdrop = m_coverBackdrop;
    if (const std::optional<Track> &track = m_nowPlaying->track()) {
        scene.artist = track->artist;
        scene.title = track->title;
    }
    return scene;
}
