// A column width that the dialog accepts is one that start-up accepts, read the
// same way: a finite number within the grid's range, taken as written.
#include "columns/ColumnWidth.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<float> width = ColumnWidth::toTwips(text);
    bool converts = false;
    const double readBack = text.trimmed().toDouble(&converts);
    const bool inRange =
        converts && std::isfinite(readBack) && readBack >= 0 && readBack <= ColumnWidth::maximumTwips;
    if (width.has_value() != inRange || (width && *width != static_cast<float>(readBack)))
        std::abort();
    // The refusal names the text as it was given, whatever it holds.
    if (!width && !ColumnWidth::refusalText(1, text.left(30), false).contains(text.left(30)))
        std::abort();
    return 0;
}
