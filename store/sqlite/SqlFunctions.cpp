#include "store/sqlite/SqlFunctions.h"

#include "store/FrenchCollation.h"

#include <sqlite3.h>
#include <unicode/ustring.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace
{

int compareFrench(void* collation, int aLength, const void* a, int bLength, const void* b)
{
    return static_cast<FrenchCollation*>(collation)->compareUtf8(static_cast<const char*>(a), aLength,
                                                                 static_cast<const char*>(b), bLength);
}

void destroyCollation(void* collation)
{
    delete static_cast<FrenchCollation*>(collation);
}

// ASCII and the two-byte Latin-1 letters (U+00C0 to U+00FE, the French ones
// among them) without ICU: the same result as ICU's root-locale mapping, which
// for these maps each lower-case letter to the one 0x20 below it. Writes
// text.size() bytes to upper; false, and nothing to rely on there, when the
// text holds any other character.
bool upperLatin(std::string_view text, char* upper)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(upper);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = in[i];
        if (byte < 0x80) {
            out[i] = byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
            continue;
        }
        // C3 80..C3 BE: U+00C0..U+00FE. U+00DF (C3 9F) becomes "SS", U+00FF (C3 BF) "Ÿ".
        if (byte != 0xC3 || i + 1 == text.size())
            return false;
        const unsigned char next = in[++i];
        if (next < 0x80 || next > 0xBE || next == 0x9F)
            return false;
        out[i - 1] = byte;
        // U+00E0..U+00FE, but not the division sign
        out[i] = next >= 0xA0 && next != 0xB7 ? static_cast<unsigned char>(next - 0x20) : next;
    }
    return true;
}

std::string upperUtf8(const char* text, int length)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t wideLength = 0;
    u_strFromUTF8(nullptr, 0, &wideLength, text, length, &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> wide(static_cast<size_t>(wideLength) + 1);
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text, length, &status);
    std::vector<UChar> upper(wide.size() * 3);
    const int32_t upperLength =
        u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(), wideLength, "", &status);
    int32_t utf8Length = 0;
    std::string result(static_cast<size_t>(upperLength) * 4 + 1, '\0');
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &utf8Length, upper.data(), upperLength,
                &status);
    if (U_FAILURE(status))
        return std::string(text, static_cast<size_t>(length));
    result.resize(static_cast<size_t>(utf8Length));
    return result;
}

void upperFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* text = sqlite3_value_text(arguments[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view value(reinterpret_cast<const char*>(text),
                                 static_cast<size_t>(sqlite3_value_bytes(arguments[0])));
    // The quick way writes straight into the result, which SQLite then owns.
    auto* upper = static_cast<char*>(sqlite3_malloc64(value.size() + 1));
    if (!upper) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (upperLatin(value, upper)) {
        sqlite3_result_text64(context, upper, value.size(), sqlite3_free, SQLITE_UTF8);
        return;
    }
    sqlite3_free(upper);
    const std::string folded = upperUtf8(value.data(), static_cast<int>(value.size()));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

int autoExtension(sqlite3* db, char** /*errorMessage*/, const sqlite3_api_routines* /*api*/)
{
    return registerPelirexFunctions(db);
}

} // namespace

std::string upperText(std::string_view text)
{
    std::string upper(text.size(), '\0');
    if (!upperLatin(text, upper.data()))
        upper = upperUtf8(text.data(), static_cast<int>(text.size()));
    return upper;
}

int registerPelirexFunctions(sqlite3* db)
{
    int rc = sqlite3_create_collation_v2(db, "FRENCH", SQLITE_UTF8, new FrenchCollation, compareFrench,
                                         destroyCollation);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, upperFunctionName, 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      upperFunction, nullptr, nullptr, nullptr);
}

void registerPelirexFunctionsForEveryConnection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // SQLite's documented way of naming an entry point of this shape.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(autoExtension));
    });
}
