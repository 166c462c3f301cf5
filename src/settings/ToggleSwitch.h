/*
 * Declares a checkable button with its own painting and a fixed default size.
 */
#pragma once

#include <QAbstractButton>

// The on/off switch of a settings row.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return { 32, 18 }; }
    // Equal to the size hint, so layouts do not squeeze the switch.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
