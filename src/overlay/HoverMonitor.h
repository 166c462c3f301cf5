#pragma once

#include <QObject>
#include <QSizeF>

// Whether the pointer is over the pill's zone at the top centre of the chosen screen.
// `isInside` is written (and signalled) only when it changes.
class HoverMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverMonitor)

public:
    explicit HoverMonitor(QObject *parent = nullptr);
    ~HoverMonitor() override;

    void start();
    void stop();

    [[nodiscard]] bool isInside() const { return m_isInside; }

    // The pill's size in points; takes effect at the next evaluation, notifies nobody.
    [[nodiscard]] QSizeF currentSize() const { return m_currentSize; }
    void setCurrentSize(QSizeF size) { m_currentSize = size; }

Q_SIGNALS:
    void isInsideChanged();

private:
    bool m_isInside = false;
    QSizeF m_currentSize { 280, 59 };
};
