#pragma once

#include "store/SettingsRow.h"

#include <QString>
#include <QStringView>
#include <optional>

// The width of an extra column as the settings row keeps it, in twips. Start-up
// and the column dialog read it by this one rule, so that the dialog never
// refuses what start-up accepts, nor stores what start-up would refuse.
namespace ColumnWidth
{

inline constexpr int maximumTwips = SettingsRow::maximumWidthTwips;

// The width as start-up reads it (SettingsRow::gridWidth), or nothing.
std::optional<float> toTwips(QStringView text);

// Whether a character typed into a width box is kept: the digits, and the
// control characters (Backspace, Tab, Escape, Delete), which edit or move rather
// than type. Letters, signs, blanks and every other printable character are not.
bool keepsTypedCharacter(char32_t typed);

// What to tell the user about a width that toTwips refuses, in centimetres
// rather than twips. row is the extra column's number, 1 to 9.
QString refusalText(int row, const QString& width, bool rowIsActive);

} // namespace ColumnWidth
