#include "settings/SettingsWindow.h"

#include "settings/SettingsView.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPointer<SettingsWindow> &openWindow()
{
    static QPointer<SettingsWindow> window;
    return window;
}

// The tabs' fixed texts are white on translucent fills, drawn for a dark window.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1c, 0x1c, 0x1e);
    const QColor text(0xec, 0xec, 0xee);
    const QColor dimmed(0x8e, 0x8e, 0x93);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(115));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x40, 0x9c, 0xff));
    p.setColor(QPalette::Light, QColor(0x58, 0x58, 0x5c));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x4a));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

} // namespace

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The application lives on in its overlay after this window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setPalette(darkPalette());
    setAutoFillBackground(true);

    m_view = new SettingsView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The window is exactly as large as its content asks, and follows it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowTitle(m_view->windowTitle());
    connect(m_view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
}

SettingsWindow::~SettingsWindow() = default;

SettingsWindow *SettingsWindow::current()
{
    return openWindow().data();
}

SettingsWindow *openSettingsWindow()
{
    QPointer<SettingsWindow> &window = openWindow();
    if (!window) {
        window = new SettingsWindow;
        // A new window opens in the middle of the screen, as a settings window does.
        window->adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // show() leaves a minimised window as it is, unmapped under a window manager.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
