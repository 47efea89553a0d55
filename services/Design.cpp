#include "services/Design.h"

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

void centreOnScreen(QWidget& window, int frameHeight)
{
    const QWidget* parent = window.parentWidget();
    const QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outer(0, 0, window.width(), window.height() + frameHeight);
    window.move(screen->availableGeometry().center() - outer.center());
}

} // namespace Design
