#include "columns/ColumnWidth.h"

#include <QChar>

namespace ColumnWidth
{

namespace
{

bool isDecimalDigit(char32_t character)
{
    return character >= U'0' && character <= U'9';
}

} // namespace

std::optional<float> toTwips(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar character : text) {
        if (!isDecimalDigit(character.unicode()))
            return std::nullopt;
        value = value * 10 + static_cast<int>(character.unicode() - u'0');
        if (value > maximumTwips)
            return std::nullopt;
    }
    return static_cast<float>(value);
}

bool keepsTypedCharacter(char32_t typed)
{
    return isDecimalDigit(typed) || QChar::category(typed) == QChar::Other_Control;
}

} // namespace ColumnWidth
