#pragma once

#include <QImage>
#include <QString>

class QColor;
class QWidget;

// For tests on a private X server: a plain desktop behind the windows under test, and the
// screen as the server shows it. Input goes through X11TestClient.

// Shows the widget as a frameless window of one colour over the whole primary screen.
void showDesktop(QWidget &desktop, const QColor &colour);

// The whole primary screen, also kept for people as fileName.
QImage grabScreen(const QString &fileName);
