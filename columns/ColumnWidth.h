#pragma once

#include <QStringView>
#include <optional>

// The width of an extra column as the settings row keeps it: decimal digits
// giving a whole number of twips. Start-up reads it back as a single-precision
// number, so only values that such a number holds exactly are widths.
namespace ColumnWidth
{

inline constexpr int maximumTwips = 16777216; // 2^24, the last whole number a float holds exactly

// The width in twips, or nothing when the text is empty, holds anything but the
// digits 0 to 9 (blanks, signs, letters, other scripts' digits) or exceeds maximumTwips.
std::optional<float> toTwips(QStringView text);

// Whether a character typed into a width box is kept: the digits, and the
// control characters (Backspace, Tab, Escape, Delete), which edit or move rather
// than type. Letters, signs, blanks and every other printable character are not.
bool keepsTypedCharacter(char32_t typed);

} // namespace ColumnWidth
