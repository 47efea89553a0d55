// The film entry rules, whatever is typed or pasted: the key filters keep only
// what they promise, and a running time that passes the check has the form
// digit, "H", digit 0 to 5, digit.
#include "editing/FilmEntryRules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString typed;
    for (const QChar c : text) {
        const int key = FilmEntryRules::FilterRunningTimeKey(c.unicode());
        check(key == 0 || key == FilmEntryRules::backspace || key == 'H' || (key >= '0' && key <= '9'));
        const int count = FilmEntryRules::FilterCdCountKey(c.unicode());
        check(count == 0 || count == FilmEntryRules::backspace || (count >= '0' && count <= '9'));
        if (key > 0 && key != FilmEntryRules::backspace && typed.size() < 4)
            typed += QChar(key);
    }
    for (const QString& duree : {text, typed}) {
        if (FilmEntryRules::IsRunningTimeValid(duree)) {
            check(duree.size() == 4 && isDigit(duree.at(0)) && duree.at(1) == QLatin1Char('H'));
            check(duree.at(2) >= QLatin1Char('0') && duree.at(2) <= QLatin1Char('5') && isDigit(duree.at(3)));
        }
    }
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() == 3)
        check(FilmEntryRules::HasRequiredFields(parts[0], parts[1], parts[2]) ==
              (!parts[0].isEmpty() && !parts[1].isEmpty() && !parts[2].isEmpty()));
    return 0;
}
