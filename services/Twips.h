#pragma once

#include <QRect>

// Positions and sizes are designed in twips (1440 per inch) and shown through
// the screen's logical resolution.
namespace Twips
{

int toPixelsX(double twips);
int toPixelsY(double twips);
double fromPixelsX(int pixels);
double fromPixelsY(int pixels);
QRect rect(double left, double top, double width, double height);

} // namespace Twips
