#pragma once

#include "settings/AboutLayout.h"

#include <QWidget>

class LinkButton;
class QLabel;

// The About tab: a fixed 460 × 360 panel with the icon, name, version, tagline, the two web
// links and, at the foot, the legal notice with the policy links.
class AboutSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutSettingsView)

public:
    explicit AboutSettingsView(QWidget *parent = nullptr);

    [[nodiscard]] const AboutLayout &frames() const { return m_frames; }
    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *version() const { return m_version; }
    [[nodiscard]] QLabel *tagline() const { return m_tagline; }
    [[nodiscard]] QLabel *copyright() const { return m_copyright; }
    [[nodiscard]] QLabel *middleDot() const { return m_dot; }
    // Website, social network, privacy policy, terms, in that order.
    [[nodiscard]] QList<LinkButton *> links() const;

    // For tests: a different tagline, laid out as the real one is.
    void setTaglineText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_tagline;
    LinkButton *m_website;
    LinkButton *m_social;
    QLabel *m_copyright;
    LinkButton *m_privacy;
    QLabel *m_dot;
    LinkButton *m_terms;
    AboutLayout m_frames;
};
