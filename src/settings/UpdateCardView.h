#pragma once

#include "settings/ElidedLabel.h"
#include "settings/UpdateCard.h"

#include <QWidget>

class QLabel;
class QPushButton;
class SmallSpinner;

// The status glyph of the card in its 20 × 20 frame, or the spinner while checking.
class StatusIconView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusIconView)

public:
    explicit StatusIconView(QWidget *parent = nullptr);

    void setGlyph(StatusGlyph glyph, SystemColor color);
    [[nodiscard]] StatusGlyph glyph() const { return m_glyph; }
    [[nodiscard]] SmallSpinner *spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SmallSpinner *m_spinner;
    StatusGlyph m_glyph = StatusGlyph::CheckCircle;
    SystemColor m_color = SystemColor::Green;
};

// The tinted, rounded update card: the status row, a divider and the action row.
class UpdateCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateCardView)

public:
    static constexpr int padding = 12;
    static constexpr int statusRowHeight = 24;
    static constexpr qreal cornerRadius = 12;

    explicit UpdateCardView(QWidget *parent = nullptr);

    void setState(const UpdateChecker::State &state, const QString &currentVersion);

    [[nodiscard]] StatusIconView *statusIcon() const { return m_icon; }
    [[nodiscard]] QLabel *statusTitle() const { return m_title; }
    [[nodiscard]] QPushButton *button() const { return m_button; }
    // The version line, cut with "…" when it does not fit.
    [[nodiscard]] ElidedLabel *versionText() const { return m_version; }
    [[nodiscard]] QWidget *statusRow() const { return m_statusRow; }
    [[nodiscard]] QWidget *divider() const { return m_divider; }
    [[nodiscard]] QWidget *actionRow() const { return m_actionRow; }
    [[nodiscard]] QColor tintColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UpdateCardValues m_values;
    QWidget *m_statusRow;
    StatusIconView *m_icon;
    QLabel *m_title;
    QWidget *m_divider;
    QWidget *m_actionRow;
    QPushButton *m_button;
    ElidedLabel *m_version;
};
