/*
 * Paints a push button with its picture above its caption: the style draws an empty button, then
 * picture and text are placed over it.
 */
#include "services/PictureButton.h"

#include "services/Design.h"

#include <QStyleOptionButton>
#include <QStylePainter>

PictureButton::PictureButton(const QString& text, const QString& svgResource, QWidget* parent)
    : QPushButton(text, parent)
{
    Design::setPicture(*this, svgResource);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon leave the option here, or the style would draw them a second time in its own
    // layout.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const int textHeight = fontMetrics().height();
    const QRect area = rect().adjusted(3, 3, -3, -3);
    // Picture and caption are centred as one block: in an area 60 high, a picture of 32 and text
    // of 16 start 6 below its top.
    const int top = area.top() + (area.height() - iconSize().height() - textHeight) / 2;
    const QPoint iconPlace(area.center().x() - iconSize().width() / 2 + 1, top);
    painter.drawPixmap(iconPlace, icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
    const QRect textArea(area.left(), top + iconSize().height(), area.width(), textHeight);
    painter.drawItemText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text(),
                         QPalette::ButtonText);
}
