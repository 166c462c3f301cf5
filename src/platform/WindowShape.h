#pragma once

#include <QRegion>

class QWindow;

namespace platform {

// The X11 shapes of a top-level window, given in device-independent pixels of the window and
// scaled by its device pixel ratio. Sent on Qt's own connection, after the window's creation.

// Where the window takes pointer input; elsewhere clicks and moves reach the windows below.
void setInputShape(QWindow &window, const QRegion &region);
void resetInputShape(QWindow &window);

// Where the window exists at all: outside it the screen shows what lies below.
void setBoundingShape(QWindow &window, const QRegion &region);
void resetBoundingShape(QWindow &window);

} // namespace platform
