#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

// Whether the pointer is over the pill's zone at the top centre of the chosen screen.
// `isInside` is written (and signalled) only when it changes.
class HoverMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverMonitor)

public:
    explicit HoverMonitor(QObject *parent = nullptr);
    ~HoverMonitor() override;

    // Installs the global and the local pointer monitor (removing earlier ones) and evaluates.
    void start();
    void stop();

    [[nodiscard]] bool isInside() const { return m_isInside; }

    // The pill's size in points; takes effect at the next evaluation, notifies nobody.
    [[nodiscard]] QSizeF currentSize() const { return m_currentSize; }
    void setCurrentSize(QSizeF size) { m_currentSize = size; }

    // The zone for the current size on the chosen screen, in the upward global convention;
    // none without a screen.
    [[nodiscard]] std::optional<QRectF> zone() const;

Q_SIGNALS:
    void isInsideChanged();

private:
    void evaluate();

    bool m_isInside = false;
    QSizeF m_currentSize { 280, 59 };
    std::unique_ptr<QObject> m_globalMonitor;
    std::unique_ptr<QObject> m_localMonitor;
};
