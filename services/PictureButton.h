#pragma once

#include <QPushButton>

// A push button that shows its picture above its caption.
class PictureButton : public QPushButton
{
    Q_OBJECT

public:
    PictureButton(const QString& text, const QString& svgResource, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
