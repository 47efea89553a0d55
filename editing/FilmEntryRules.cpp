#include "editing/FilmEntryRules.h"

namespace
{

bool isDigit(QChar c, char highest = '9')
{
    return c >= QLatin1Char('0') && c <= QLatin1Char(highest);
}

} // namespace

int FilmEntryRules::FilterRunningTimeKey(int keyAscii)
{
    if (keyAscii == backspace)
        return keyAscii;
    if (keyAscii == 'h')
        return 'H';
    if (keyAscii == 'H' || (keyAscii >= '0' && keyAscii <= '9'))
        return keyAscii;
    return discarded;
}

int FilmEntryRules::FilterCdCountKey(int keyAscii)
{
    if (keyAscii == backspace || (keyAscii >= '0' && keyAscii <= '9'))
        return keyAscii;
    return discarded;
}

bool FilmEntryRules::HasRequiredFields(const QString& titre, const QString& duree, const QString& nombre)
{
    return !titre.isEmpty() && !duree.isEmpty() && !nombre.isEmpty();
}

bool FilmEntryRules::IsRunningTimeValid(const QString& duree)
{
    // Hours and the last minute digit are checked too: a pasted text does not
    // pass through the key filter.
    return duree.size() == 4 && isDigit(duree.at(0)) && duree.at(1) == QLatin1Char('H') &&
           isDigit(duree.at(2), '5') && isDigit(duree.at(3));
}
