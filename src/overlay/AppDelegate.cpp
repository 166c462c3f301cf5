#include "overlay/AppDelegate.h"

#include "overlay/NotchWindow.h"
#include "platform/Desktop.h"

#include <QGuiApplication>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // An accessory: no window of its own in task bars (the overlay keeps out of them), and
    // closing the Settings window never ends the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<NotchWindow>();
    window->show();
    m_notchWindow = std::move(window);
    connect(&platform::desktop(), &platform::Desktop::screensChanged, this,
        &AppDelegate::screenParametersChanged);
}

void AppDelegate::screenParametersChanged()
{
    if (m_notchWindow)
        m_notchWindow->repositionToNotch();
}
