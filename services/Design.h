#pragma once

#include <QFont>
#include <QString>

// Small pieces of the windows' design shared by several windows.
namespace Design
{

// A font as the design names it; families Linux lacks are left to Qt's font matching.
inline QFont font(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Control names such as "Check3" or "Text2": a prefix and a number.
inline QString numbered(const char* prefix, int i)
{
    return QLatin1String(prefix) + QString::number(i);
}

} // namespace Design
