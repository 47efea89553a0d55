/*
 * Converts between twips and pixels at the primary screen's logical resolution, read again at each
 * call and taken separately for each axis.
 */
#include "services/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Twips
{

namespace
{

constexpr double twipsPerInch = 1440.0;

QSizeF dotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch make one pixel 15 twips.
    if (!screen)
        return {96.0, 96.0};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

} // namespace

int toPixelsX(double twips)
{
    // Rounds to the nearest pixel: at 96 dots per inch, 100 twips are 6.67 and give 7.
    return static_cast<int>(std::lround(twips * dotsPerInch().width() / twipsPerInch));
}

int toPixelsY(double twips)
{
    return static_cast<int>(std::lround(twips * dotsPerInch().height() / twipsPerInch));
}

double fromPixelsX(int pixels)
{
    return pixels * twipsPerInch / dotsPerInch().width();
}

double fromPixelsY(int pixels)
{
    return pixels * twipsPerInch / dotsPerInch().height();
}

QRect rect(double left, double top, double width, double height)
{
    return {toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height)};
}

} // namespace Twips
