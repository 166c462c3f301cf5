/*
 * Covers the primary screen with one plain window and reads the screen's pixels back as an image,
 * a copy of which goes through saveForPeople().
 */
#include "support/OnScreen.h"

#include "support/TestImages.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

void showDesktop(QWidget &desktop, const QColor &colour)
{
    desktop.setWindowFlag(Qt::FramelessWindowHint);
    desktop.setAutoFillBackground(true);
    QPalette palette = desktop.palette();
    palette.setColor(QPalette::Window, colour);
    desktop.setPalette(palette);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
}

QImage grabScreen(const QString &fileName)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The result is ignored, so a copy that cannot be saved does not fail the grab.
    saveForPeople(image, fileName);
    return image;
}
