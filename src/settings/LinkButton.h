#pragma once

#include <QAbstractButton>
#include <QUrl>

// A link drawn as a button (filled with the accent colour, or bordered) or as underlined
// text; a click hands its destination to the desktop.
class LinkButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkButton)

public:
    enum class Kind { Prominent, Bordered, Underlined };

    LinkButton(const QString &text, QUrl destination, Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] const QUrl &destination() const { return m_destination; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_destination;
    Kind m_kind;
};
