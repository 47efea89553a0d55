/*
 * Wraps one ICU collator, set to primary strength, through which both the direct comparison of
 * UTF-8 text and the making of sort keys go. The constructor opens it and the destructor closes
 * it. When none can be opened, both methods fall back on the uncollated text.
 */
#include "store/FrenchCollation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace
{

const UChar* uchars(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

int32_t length(QStringView text)
{
    return static_cast<int32_t>(text.size());
}

} // namespace

FrenchCollation::FrenchCollation()
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open("fr_FR", &status);
    if (U_FAILURE(status)) {
        // ICU calls do nothing when handed a failed status, so it is cleared before the second
        // attempt.
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (m_collator)
        ucol_setStrength(m_collator, UCOL_PRIMARY);
}

FrenchCollation::~FrenchCollation()
{
    if (m_collator)
        ucol_close(m_collator);
}

int FrenchCollation::compareUtf8(const char* a, int aLength, const char* b, int bLength) const
{
    if (!m_collator)
        return QString::fromUtf8(a, aLength).compare(QString::fromUtf8(b, bLength));
    UErrorCode status = U_ZERO_ERROR;
    const int result = ucol_strcollUTF8(m_collator, a, aLength, b, bLength, &status);
    return U_SUCCESS(status) ? result : 0;
}

QByteArray FrenchCollation::sortKey(QStringView text) const
{
    if (!m_collator)
        return text.toUtf8();
    // The size is a first guess: ICU returns the length it needs, terminating zero included, and a
    // longer key is asked for again in full.
    QByteArray key(static_cast<qsizetype>(text.size()) * 2 + 16, Qt::Uninitialized);
    int32_t needed =
        ucol_getSortKey(m_collator, uchars(text), length(text), reinterpret_cast<uint8_t*>(key.data()),
                        static_cast<int32_t>(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(m_collator, uchars(text), length(text),
                                 reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    key.resize(needed > 0 ? needed - 1 : 0); // drop the terminating zero
    return key;
}
