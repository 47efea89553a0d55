#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QString>

class QWidget;

// The small window kit every window builds with: fonts as the design names
// them, numbered control names, buttons, and the place of a window on the screen.
namespace Design
{

// A font as the design names it; families Linux lacks are left to Qt's font matching.
QFont font(const char* family, double points, bool bold = false, bool underline = false);

// Control names such as "Check3" or "Text2": a prefix and a number.
inline QString numbered(const char* prefix, int i)
{
    return QLatin1String(prefix) + QString::number(i);
}

// A button as the design has it: named, at its place, calling handler on each click.
template <typename Button, typename Window>
Button* button(Button* button, const char* name, const QRect& place, Window* window,
               void (Window::*handler)())
{
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    QObject::connect(button, &QAbstractButton::clicked, window, handler);
    return button;
}

// Gives a button the design's picture, an SVG resource drawn 480 twips square.
void setPicture(QAbstractButton& button, const QString& svgResource);

// Centres a top-level window on the screen of its parent (of its own when it
// has none). frameHeight counts title bar and borders that the window's own
// height leaves out but the design's height includes.
void centreOnScreen(QWidget& window, int frameHeight = 0);

} // namespace Design
