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

// A dragged or pasted text can be long: the message shows its beginning only.
QString shortened(const QString& text)
{
    constexpr int shown = 30;
    return text.size() <= shown ? text : text.left(shown) + QStringLiteral("…");
}

} // namespace

std::optional<float> toTwips(QStringView text)
{
    return SettingsRow::gridWidth(text);
}

bool keepsTypedCharacter(char32_t typed)
{
    return isDecimalDigit(typed) || QChar::category(typed) == QChar::Other_Control;
}

// Built by joining pieces, never by placeholders: a pasted "%1" stays as it is.
QString refusalText(int row, const QString& width, bool rowIsActive)
{
    QString text = QStringLiteral("La largeur de la colonne n° ") + QString::number(row) +
                   QStringLiteral(" (« ") + shortened(width) +
                   QStringLiteral(" ») n'est pas valide.\r\n"
                                  "Indiquez un nombre positif : 567 donne une colonne large d'un "
                                  "centimètre, 1500 d'environ 2,6 cm.");
    if (!rowIsActive)
        text += QStringLiteral("\r\nCochez « Active » sur cette ligne pour pouvoir la corriger.");
    return text;
}

} // namespace ColumnWidth
