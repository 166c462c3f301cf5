#include "overlay/NotchRootView.h"

#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/ArtworkLoader.h"
#include "overlay/CoverArt.h"
#include "overlay/CurrentLine.h"
#include "overlay/HoverMonitor.h"
#include "overlay/PillContextMenu.h"
#include "overlay/VisibleLine.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

using namespace std::chrono_literals;

NotchRootView::NotchRootView(PillSources sources, QWidget *parent)
    : QWidget(parent)
    , m_nowPlaying(&sources.nowPlaying)
    , m_lyrics(&sources.lyrics)
    , m_hover(&sources.hover)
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
    // A small repaint of the glyph at each step of its highlight, only while the highlight runs.
    connect(&m_waveform, &WaveformTicker::stepped, this, &NotchRootView::repaintWaveform);
    connect(
        m_nowPlaying, &NowPlaying::isPlayingChanged, this, &NotchRootView::updateWaveformAnimation);
    // The player's advances wake the event loop twenty times a second while it plays.
    connect(m_nowPlaying, &NowPlaying::positionSecChanged, &m_waveform, &WaveformTicker::catchUp);

    m_seenTrack = m_nowPlaying->track();
    m_seenIsPlaying = m_nowPlaying->isPlaying();
    m_seenIsInside = m_hover->isInside();

    connect(m_nowPlaying, &NowPlaying::trackChanged, this, &NotchRootView::observeTrack);
    connect(m_nowPlaying, &NowPlaying::isPlayingChanged, this, &NotchRootView::observeIsPlaying);
    connect(m_nowPlaying, &NowPlaying::positionSecChanged, this, &NotchRootView::refreshLine);
    // After the line is refreshed, so that a frame drawn on this wake-up shows it.
    connect(m_nowPlaying, &NowPlaying::positionSecChanged, this, &NotchRootView::shareWakeUp);
    connect(m_lyrics, &LyricsStore::stateChanged, this, &NotchRootView::refreshLine);
    connect(m_hover, &HoverMonitor::isInsideChanged, this, &NotchRootView::observeIsInside);
    connect(&m_driver, &AnimationDriver::frame, this, &NotchRootView::animationFrame);

    refreshLine();
    commit(nullptr);
}

NotchRootView::~NotchRootView()
{
    // The observed objects and the loader outlive this view's members while the widget tears
    // its children down; nothing they say on the way out may reach a handler.
    for (QObject *source :
        std::initializer_list<QObject *> { m_nowPlaying, m_lyrics, m_hover, m_artwork })
        disconnect(source, nullptr, this, nullptr);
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
    m_animator.settle();
    m_driver.stop();
    repaintPill();
}

void NotchRootView::setDeferral(Deferral deferral)
{
    m_deferral = std::move(deferral);
}

void NotchRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    adoptScreen();
    // Qt answers an expose of pixels it painted before from its own backing store, which lacks
    // the frames sent straight to the window.
    if (QWindow *handle = window()->windowHandle())
        handle->installEventFilter(this);
    if (event->spontaneous())
        return;
    // Each appearance starts both again; a start first removes what the one before installed.
    m_nowPlaying->start();
    m_hover->start();
    if (!m_started) {
        m_started = true;
        scheduleInteractivity(m_hover->isInside());
    }
}

void NotchRootView::adoptScreen()
{
    m_animator.setDevicePixelRatio(devicePixelRatioF());
    if (screen() && screen()->refreshRate() > 1) {
        m_driver.setFrameInterval(
            std::chrono::nanoseconds(std::llround(1e9 / screen()->refreshRate())));
    }
}

// --- Change handlers ---------------------------------------------------------------------

void NotchRootView::observeTrack()
{
    if (m_nowPlaying->track() == m_seenTrack)
        return;
    m_seenTrack = m_nowPlaying->track();
    trackDidChange(m_seenTrack);
}

void NotchRootView::observeIsInside()
{
    if (m_hover->isInside() == m_seenIsInside)
        return;
    m_seenIsInside = m_hover->isInside();
    pointerInsideDidChange(m_seenIsInside);
}

void NotchRootView::observeIsPlaying()
{
    if (m_nowPlaying->isPlaying() == m_seenIsPlaying)
        return;
    m_seenIsPlaying = m_nowPlaying->isPlaying();
    playStateDidChange(m_seenIsPlaying, m_hover->isInside());
}

void NotchRootView::trackDidChange(const std::optional<Track> &track)
{
    // The caption beside the art state's glyph names the track.
    m_glyphArea = {};
    loadArtwork(track ? track->artworkURL : std::nullopt);
    if (track)
        m_lyrics->load(*track);
    else
        m_lyrics->clear();
    refreshLine();
    // The caption names the track.
    if (pillFrame().layout.artwork.captionOpacity > 0)
        repaintScene();
}

void NotchRootView::pointerInsideDidChange(bool isInside)
{
    scheduleInteractivity(isInside);
    if (!isInside) {
        // Out of the zone the pointer is over no control; the window may hear no leave.
        pointerMovedInPill(std::nullopt);
    }
    m_state.hovered = isInside;
    commit(&PillSprings::hoverSpring);
}

void NotchRootView::playStateDidChange(bool isPlaying, bool pointerInside)
{
    if (isPlaying) {
        m_state.isMinimized = false;
        commit(&PillSprings::morph);
    } else if (!pointerInside) {
        m_state.isMinimized = true;
        commit(&PillSprings::morph);
    }
    m_state.playPulse = true;
    commit(&PillSprings::pulseOn);
    // Untracked on purpose: an earlier reset may end a later pulse.
    m_deferral(100ms, [this] {
        m_state.playPulse = false;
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
    if (m_state.committed && text == m_lineText)
        return;
    m_lineText = std::move(text);
    m_lineSize = VisibleLine::measure(m_lineText, m_painter.lineFont());
    m_artLineSize = VisibleLine::measure(m_lineText, m_painter.artLineFont());
    if (m_state.committed)
        commit(nullptr);
}

// --- Layout, animation, painting ---------------------------------------------------------

void NotchRootView::commit(const SpringAnimation *animation)
{
    const PillLayout target = layoutPill(m_state.layoutInput(m_lineSize, m_artLineSize,
        artContentSize(QFontMetricsF(m_painter.artLineFont()).height())));
    const PillCommitKey key = m_state.key(m_lineText);
    const bool hadCommitted = m_state.committed.has_value();
    const PillCommitPlan plan
        = planCommit(m_state.committed, key, target != m_animator.target(), animation);
    if (!plan.laysOut)
        return;
    const bool sizeChanged = !hadCommitted || target.size != m_animator.target().size;
    m_state.committed = key;

    m_animator.setTarget(target, m_lineText, plan.animation);
    if (sizeChanged)
        m_hover->setCurrentSize(target.size);
    if (m_animator.isMoving()) {
        m_driver.wake();
        // The animation's first frame shows the change; until then nothing differs.
        if (!m_animator.changedSincePresented())
            return;
    }
    repaintPill();
}

void NotchRootView::animationFrame(double seconds)
{
    // A glyph step due now is painted with this frame.
    m_waveform.catchUp();
    m_animator.advance(seconds);
    constexpr int lookAhead = 8;
    // A change whose frames from here on would all look the same ends now: the frame at rest
    // shows it, and no other follows.
    if (m_animator.isMoving() && m_animator.changedSincePresented()
        && m_animator.restsUnseen(m_driver.frameSeconds(), 2 * lookAhead))
        m_animator.settle();
    if (!m_animator.isMoving()) {
        // The frame at rest always shows, exactly.
        m_driver.stop();
        repaintPill();
        return;
    }
    if (m_animator.changedSincePresented())
        repaintPill();
    else
        repaintArea(std::exchange(m_waitingArea, {}));
    // A wake-up costs the desktop more than the frame: frames that would show nothing new are
    // not woken for.
    m_driver.skipFrames(m_animator.framesWithoutVisibleChange(m_driver.frameSeconds(), lookAhead));
}

void NotchRootView::repaintPill()
{
    // What the frame before drew goes, what this one draws comes; nothing else changed.
    const PillFrame before = std::exchange(m_presented, m_animator.frame());
    m_animator.markPresented();
    m_drawn = PillPainter::drawnBounds(width(), pillFrame());
    const PillLayout &layout = pillFrame().layout;
    // The outline first: without a compositor the pixels show only within it.
    if (layout.size != m_silhouetteSize || layout.scale != m_silhouetteScale) {
        m_silhouetteSize = layout.size;
        m_silhouetteScale = layout.scale;
        Q_EMIT silhouetteChanged();
    }
    repaintArea(
        (PillPainter::changedArea(width(), before, m_presented) | std::exchange(m_waitingArea, {}))
        & rect());
}

void NotchRootView::repaintScene()
{
    repaintArea(QRectF(rect()).intersected(m_drawn).toAlignedRect());
}

void NotchRootView::repaintArea(const QRegion &area)
{
    if (area.isEmpty())
        return;
    if (!presentNow(area))
        update(area);
}

bool NotchRootView::presentNow(const QRegion &changed)
{
    // Each rectangle is a request and a damage report to the compositor; a region that nearly
    // fills its bounds goes as one.
    qint64 pixels = 0;
    for (const QRect &rect : changed)
        pixels += qint64(rect.width()) * rect.height();
    const QRect outer = changed.boundingRect();
    const QRegion area
        = changed.rectCount() > 1 && pixels * 4 >= qint64(outer.width()) * outer.height() * 3
        ? QRegion(outer)
        : changed;
    QWindow *handle = presentableWindow();
    if (handle == nullptr)
        return false;
    const qreal ratio = devicePixelRatioF();
    const int scale = int(ratio);
    const QRect bounds = area.boundingRect();
    const QSize needed = bounds.size() * scale;
    if (m_scratch.width() < needed.width() || m_scratch.height() < needed.height()
        || m_scratch.devicePixelRatio() != ratio) {
        m_scratch
            = QImage(needed.expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
        m_scratch.setDevicePixelRatio(ratio);
    }
    {
        QPainter painter(&m_scratch);
        painter.translate(-bounds.topLeft());
        painter.setClipRegion(area);
        // What Qt's backing store does for a translucent window before each paint.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bounds, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter.paint(painter, width(), pillFrame(), scene(), bounds);
    }
    const QPoint offset = mapTo(window(), QPoint(0, 0));
    QRegion device;
    for (const QRect &rect : area)
        device += QRect((rect.topLeft() + offset) * scale, rect.size() * scale);
    m_presenter.present(*handle, m_scratch, (bounds.topLeft() + offset) * scale, device);
    Q_EMIT painted(area);
    return true;
}

bool NotchRootView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == window()->windowHandle())
        update();
    return QWidget::eventFilter(watched, event);
}

void NotchRootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    adoptScreen();
    // The whole view repaints; the pill sits elsewhere from now on.
    m_drawn = PillPainter::drawnBounds(width(), pillFrame());
}

void NotchRootView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Every part that reaches the area, whole: a small repaint, the glyph's step say, puts
    // there what a full one would.
    m_painter.paint(painter, width(), pillFrame(), scene(), event->rect());
    Q_EMIT painted(event->region());
}

void NotchRootView::paintFrame(QPainter &painter)
{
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
    if (event->button() != Qt::LeftButton)
        return;
    const Target pressed = std::exchange(m_pressed, Target::None);
    if (pressed == Target::None || hitTest(event->position()) != pressed)
        return;
    const PillControls::TapResult result
        = PillControls::tap(pressed, { m_state.isMinimized, m_state.isArtExpanded });
    if (result.togglesPlayback)
        m_nowPlaying->togglePlayPause();
    if (result.changesState) {
        m_state.isMinimized = result.flags.isMinimized;
        m_state.isArtExpanded = result.flags.isArtExpanded;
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
    if (!m_menu)
        m_menu = new PillContextMenu(this);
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
        pillPoint, { m_state.coverHovered, m_state.waveformHovered, m_state.grabberHovered });
    if (next.glyph != m_state.waveformHovered) {
        // The glyph swaps at once, whatever else animates.
        m_state.waveformHovered = next.glyph;
        updateWaveformAnimation();
    }
    if (next.cover != m_state.coverHovered || next.grabber != m_state.grabberHovered) {
        m_state.coverHovered = next.cover;
        m_state.grabberHovered = next.grabber;
        commit(&PillSprings::hoverSpring);
    }
}

void NotchRootView::updateWaveformAnimation()
{
    // The play state is written on every read of the player; the glyph changes far less.
    const bool isPlaying = m_nowPlaying->isPlaying();
    const bool hovered = m_state.waveformHovered;
    if (isPlaying == m_waveformShowsPlaying && hovered == m_waveformShowsHovered)
        return;
    m_waveformShowsPlaying = isPlaying;
    m_waveformShowsHovered = hovered;
    m_waveform.setRunning(isPlaying && !hovered);
    repaintWaveform();
}

void NotchRootView::shareWakeUp()
{
    // Within a quarter of a frame nobody sees the difference; a wake-up of its own costs more.
    m_driver.catchUp(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(m_driver.frameSeconds() / 4)));
}

void NotchRootView::repaintWaveform()
{
    // A running animation paints the glyph's step with its next frame. While it leaves frames
    // out, the step is painted now over the frame on screen, on the wake-up that brought it.
    if (m_driver.isRunning() && !m_driver.isSkipping()) {
        m_waitingArea += PillPainter::waveformBounds(width(), pillFrame().layout).toAlignedRect();
        m_driver.wake();
        return;
    }
    const QRect area
        = PillPainter::waveformBounds(width(), pillFrame().layout).toAlignedRect() & rect();
    if (!presentKeptGlyph(area))
        repaintArea(area);
}

QWindow *NotchRootView::presentableWindow()
{
    QWindow *handle = window()->windowHandle();
    const qreal ratio = devicePixelRatioF();
    // Qt rounds a fractional ratio's pixels its own way; there its paint is the one to match.
    if (handle == nullptr || !isVisible() || ratio != std::round(ratio)
        || !m_presenter.canPresent(*handle))
        return nullptr;
    return handle;
}

bool NotchRootView::presentKeptGlyph(const QRect &area)
{
    const qreal ratio = devicePixelRatioF();
    GlyphArea &kept = m_glyphArea;
    if (kept.frame != pillFrame() || kept.isPlaying != m_nowPlaying->isPlaying()
        || kept.cover != m_coverImage.cacheKey() || kept.area != area || kept.ratio != ratio)
        kept = { pillFrame(), m_nowPlaying->isPlaying(), m_coverImage.cacheKey(), area, ratio, {} };
    QWindow *handle = area.isEmpty() || m_state.waveformHovered ? nullptr : presentableWindow();
    if (handle == nullptr)
        return false;
    const auto levels = PillGlyphs::WaveformEffect::barLevels(m_waveform.seconds());
    const auto found = std::find_if(kept.steps.cbegin(), kept.steps.cend(),
        [&](const auto &step) { return step.first == levels; });
    const int scale = int(ratio);
    const QPoint origin = (mapTo(window(), QPoint(0, 0)) + area.topLeft()) * scale;
    if (found != kept.steps.cend()) {
        m_presenter.present(*handle, found->second, origin, QRect(origin, found->second.size()));
        Q_EMIT painted(area);
        return true;
    }
    if (!presentNow(area))
        return false;
    // The scratch image holds the area just sent, from its first pixel.
    constexpr size_t everyStep = PillGlyphs::WaveformEffect::steps;
    if (kept.steps.size() < everyStep)
        kept.steps.emplace_back(levels, m_scratch.copy(QRect(QPoint(0, 0), area.size() * scale)));
    return true;
}

void NotchRootView::setWaveformClock(AnimationDriver::Clock clock)
{
    m_waveform.setClock(std::move(clock));
}

void NotchRootView::loadArtwork(const std::optional<QString> &url)
{
    m_artwork->load(url);
}

void NotchRootView::coverDidChange()
{
    m_coverImage = m_artwork->image();
    m_cover = CoverArt::Artwork::of(m_coverImage);
    repaintScene();
}

PillScene NotchRootView::scene() const
{
    PillScene scene;
    scene.isPlaying = m_nowPlaying->isPlaying();
    scene.waveformHovered = m_state.waveformHovered;
    scene.waveformSeconds = m_waveform.seconds();
    scene.cover = m_cover;
    if (const std::optional<Track> &track = m_nowPlaying->track()) {
        scene.artist = track->artist;
        scene.title = track->title;
    }
    return scene;
}
