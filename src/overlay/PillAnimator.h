#pragma once

#include "overlay/PillLayout.h"
#include "overlay/Spring.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// A copy of the compact line on its way in or out. `phase` runs from 0 (gone: blurred, shrunk
// and transparent) to 1 (in place).
struct PillLineLayer {
    QString text;
    QRectF frame;
    double phase = 1;
    bool leaving = false;

    friend bool operator==(const PillLineLayer &, const PillLineLayer &) = default;
};

// The animated pill: the layout's values as they are on screen right now.
struct PillFrame {
    PillLayout layout;
    QList<PillLineLayer> lines;
    // The handle as drawn, also while it fades out (the layout's grabber takes hits only
    // while it is part of the content).
    QRectF grabberRect;
    double grabberOpacity = 0;
    // The art state's line, with its own copies while one replaces another.
    QList<PillLineLayer> artLines;

    friend bool operator==(const PillFrame &, const PillFrame &) = default;
};

// Springs behind every animated value of the pill. A new target retargets the springs whose
// value changed, with the animation of the change that made it (none: they jump). A spring rests
// once what is left of its motion would move nothing by a quarter of a device pixel or change no
// opacity by an 8-bit level.
class PillAnimator
{
public:
    PillAnimator();

    // The finest device pixels the pill is drawn on; 2 until told.
    void setDevicePixelRatio(double ratio);

    void setTarget(
        const PillLayout &target, const QString &lineText, const SpringAnimation *animation);
    void advance(double seconds);
    void settle();

    [[nodiscard]] bool isMoving() const;
    // The frame as it is now is on screen.
    void markPresented();
    // Whether the frame has changed visibly since it was last on screen: a value by its
    // spring's least visible change, a line by an 8-bit level of its opacity or a quarter pixel
    // of its size, a line come, come to rest or gone while drawn.
    [[nodiscard]] bool changedSincePresented() const;
    // How many of the next frames, `frameSeconds` apart, would change nothing visibly with the
    // animation still running; at most `most`.
    [[nodiscard]] int framesWithoutVisibleChange(double frameSeconds, int most) const;
    // Whether the springs, advanced by frames `frameSeconds` apart, come to rest within `most`
    // frames with nothing visibly other than the frame as it is now, their rest included.
    [[nodiscard]] bool restsUnseen(double frameSeconds, int most) const;
    [[nodiscard]] const PillLayout &target() const { return m_target; }
    [[nodiscard]] const PillFrame &frame() const { return m_frame; }

private:
    struct LineSpring {
        QString text;
        QRectF frame;
        Spring phase;
        bool leaving = false;
        // The phase last on screen; none while the line has not been.
        std::optional<double> presentedPhase;
        // How a leaving line goes.
        SpringAnimation animation;
    };

    void updateFrame();
    void updateEpsilons(const PillLayout &target);
    [[nodiscard]] double lineEpsilon(const QRectF &frame) const;
    [[nodiscard]] double lineExtentEpsilon(const QRectF &frame) const;
    // At rest a line shows exactly, unless `restShowsExactly` is false: then only what is
    // visibly other counts.
    [[nodiscard]] bool lineChanged(const LineSpring &line, bool restShowsExactly) const;
    [[nodiscard]] bool changedVisibly(bool restShowsExactly) const;
    [[nodiscard]] static bool lineIsDone(const LineSpring &line);
    void removeDoneLines(QList<LineSpring> &lines);
    void retargetArtLine(
        const PillLayout &target, const QString &lineText, const SpringAnimation *animation);
    template<typename Self> static auto springsOf(Self &self);

    PillLayout m_target;
    bool m_hasTarget = false;
    // A quarter of a device pixel, in points.
    double m_quarterPixel = 0.125;
    Spring m_width;
    Spring m_height;
    Spring m_scale;
    Spring m_shadow;
    Spring m_defaultOpacity;
    Spring m_artOpacity;
    Spring m_grabberOpacity;
    Spring m_grabberY;
    QRectF m_grabberFrame;
    Spring m_grabberFill;
    // The floating cover's frame, its left edge counted from the pill's centre, so that it
    // follows its anchor while the pill's width springs with the same animation.
    Spring m_artworkLeft;
    Spring m_artworkTop;
    Spring m_artworkWidth;
    Spring m_artworkHeight;
    Spring m_artworkRadius;
    Spring m_artworkScale;
    Spring m_artworkDegrees;
    Spring m_captionOpacity;
    QList<LineSpring> m_lines;
    QList<LineSpring> m_artLines;
    PillFrame m_frame;
    static constexpr size_t springCount = 17;
    std::array<double, springCount> m_presented {};
    // A line went since the frame was last on screen.
    bool m_lineRemoved = true;
};
