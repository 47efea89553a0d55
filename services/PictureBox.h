#pragma once

#include <QLabel>

// A borderless picture that acts as a button when clicked.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Renders an SVG resource at the given size in pixels.
    void setSvg(const QString& resource, QSize size);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// An SVG resource drawn into a pixmap of the given size.
QPixmap svgPixmap(const QString& resource, QSize size);
