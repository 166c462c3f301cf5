#include "overlay/HoverMonitor.h"

HoverMonitor::HoverMonitor(QObject *parent)
    : QObject(parent)
{
}

HoverMonitor::~HoverMonitor() = default;

void HoverMonitor::start()
{
    stop();
}

void HoverMonitor::stop() { }
