#pragma once

#include <QAbstractButton>
#include <QUrl>

// A push button drawn in the Settings window's own look: filled with the accent colour
// (prominent), a soft grey fill (bordered), or underlined text.
class FlatButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatButton)

public:
    enum class Kind { Prominent, Bordered, Underlined };

    FlatButton(const QString &text, Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

// A link shown as a FlatButton; a click hands its destination to the desktop.
class LinkButton final : public FlatButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkButton)

public:
    LinkButton(const QString &text, QUrl destination, Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] const QUrl &destination() const { return m_destination; }

private:
    QUrl m_destination;
};
