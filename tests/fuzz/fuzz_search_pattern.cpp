// The search text becomes a LIKE pattern: whatever is typed, the pattern keeps
// the text (trimmed, upper-cased, "*" as "%") and always ends a prefix search
// with "%" when the text had no wildcard.
#include "store/FilmSearch.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString pattern = FilmSearch::likePattern(text);
    if (!pattern.contains(QLatin1Char('%')))
        std::abort();
    if (pattern.contains(QLatin1Char('*')))
        std::abort();
    QString expected = text.trimmed().toUpper().replace(QLatin1Char('*'), QLatin1Char('%'));
    if (!expected.contains(QLatin1Char('%')))
        expected += QLatin1Char('%');
    if (pattern != expected)
        std::abort();
    return 0;
}
