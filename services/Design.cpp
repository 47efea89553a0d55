/*
 * Turns the design's measures into Qt's: fonts sized in points, button pictures sized in twips and
 * drawn from SVG, and windows placed by their outer size.
 */
#include "services/Design.h"

#include "services/PictureBox.h"
#include "services/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Design
{

QFont font(const char* family, double points, bool bold, bool underline)
{
    QFont font{QString::fromUtf8(family)};
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void setPicture(QAbstractButton& button, const QString& svgResource)
{
    const QSize size(Twips::toPixelsX(480), Twips::toPixelsY(480));
    button.setIconSize(size);
    button.setIcon(QIcon(svgPixmap(svgResource, size)));
}

void centreOnScreen(QWidget& window, int frameHeight)
{
    const QWidget* parent = window.parentWidget();
    const QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the frame's corner, so the frame counts in the height: a window 300 pixels
    // high with frameHeight 30 is centred as 330, its top 15 pixels higher than without it.
    const QRect outer(0, 0, window.width(), window.height() + frameHeight);
    window.move(screen->availableGeometry().center() - outer.center());
}

} // namespace Design
