// A column width that the dialog accepts is one that start-up reads back as the
// same whole number of twips: digits only, held exactly by a float.
#include "columns/ColumnWidth.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<float> width = ColumnWidth::toTwips(text);
    if (!width)
        return 0;
    bool converts = false;
    const float readBack = text.toFloat(&converts);
    if (!converts || readBack != *width || *width < 0 ||
        *width > static_cast<float>(ColumnWidth::maximumTwips))
        std::abort();
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            std::abort();
    }
    return 0;
}
