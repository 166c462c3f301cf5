#pragma once

#include <QRegion>

class QWindow;
struct xcb_connection_t;

namespace Platform {

// Qt's own connection to the X server; none off X11 or without an application.
[[nodiscard]] xcb_connection_t *qtConnection();

// X11 operations on a top-level window, sent on Qt's own connection so that they follow the
// window's creation. Shapes are given in device-independent pixels of the window and scaled by
// its device pixel ratio.

// Where the window takes pointer input; elsewhere clicks and moves reach the windows below.
void setInputShape(QWindow &window, const QRegion &region);
void resetInputShape(QWindow &window);

// Where the window exists at all: outside it the screen shows what lies below.
void setBoundingShape(QWindow &window, const QRegion &region);
void resetBoundingShape(QWindow &window);

// To the top of the stack of the root window's children.
void raiseWindow(QWindow &window);

} // namespace Platform
