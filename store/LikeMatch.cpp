/*
 * Decides LIKE matches by walking pattern and text together one character at a time, calling
 * compare() again after a "%" for each place where the rest of the pattern could begin.
 * likeMatches() first cuts both texts at their NUL, so that a character of 0 can only mean the
 * end. likeNarrows() looks at two patterns alone, without any text.
 */
#include "store/LikeMatch.h"

#include <cstdint>

namespace
{

// No lets an earlier "%" try again further on; NoWildcardMatch ends the whole search, because a
// later start would leave even less text to match.
enum class Match { Yes, No, NoWildcardMatch };

// One character, read as sqlite3Utf8Read() does; 0 at the end of the text.
std::uint32_t readCharacter(const unsigned char*& at, const unsigned char* end)
{
    if (at == end)
        return 0;
    std::uint32_t c = *at++;
    if (c < 0xC0)
        return c;
    // The payload bits of a lead byte, as sqlite3Utf8Trans1 gives them.
    c &= c < 0xE0 ? 0x1F : c < 0xF0 ? 0x0F : c < 0xF8 ? 0x07 : c < 0xFC ? 0x03 : c < 0xFE ? 0x01 : 0x00;
    // "É" is the bytes C3 89: the lead byte leaves 3, and 3 * 64 + 9 gives 0xC9.
    while (at != end && (*at & 0xC0) == 0x80)
        c = (c << 6) + (0x3F & *at++);
    // Overlong forms, surrogates and the like become U+FFFD, so a malformed sequence cannot yield
    // 0 and pass for the end.
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    return c;
}

std::uint32_t lowerAscii(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The text's bytes up to its first NUL, as SQLite sees a text value.
std::string_view cString(std::string_view text)
{
    const auto nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The recursion of SQLite's patternCompare() for LIKE without ESCAPE.
Match compare(const unsigned char* pattern, const unsigned char* patternEnd, const unsigned char* text,
              const unsigned char* textEnd)
{
    std::uint32_t c = 0;
    while ((c = readCharacter(pattern, patternEnd)) != 0) {
        if (c == '%') {
            // Wildcards after a "%" are taken together: each "_" uses up one character, so "%__"
            // needs at least two.
            while ((c = readCharacter(pattern, patternEnd)) == '%' || c == '_') {
                if (c == '_' && readCharacter(text, textEnd) == 0)
                    return Match::NoWildcardMatch;
            }
            if (c == 0)
                return Match::Yes;
            // An ASCII byte never occurs inside a longer UTF-8 sequence, so the text can be
            // scanned byte by byte here.
            if (c < 0x80) {
                const std::uint32_t lower = lowerAscii(c);
                const std::uint32_t upper = lower >= 'a' && lower <= 'z' ? lower - ('a' - 'A') : lower;
                while (text != textEnd) {
                    const unsigned char byte = *text++;
                    if (byte != lower && byte != upper)
                        continue;
                    const Match match = compare(pattern, patternEnd, text, textEnd);
                    if (match != Match::No)
                        return match;
                }
            } else {
                std::uint32_t c2 = 0;
                while ((c2 = readCharacter(text, textEnd)) != 0) {
                    if (c2 != c)
                        continue;
                    const Match match = compare(pattern, patternEnd, text, textEnd);
                    if (match != Match::No)
                        return match;
                }
            }
            return Match::NoWildcardMatch;
        }
        const std::uint32_t c2 = readCharacter(text, textEnd);
        if (c == c2)
            continue;
        // Case is ignored only when both are ASCII: "e" matches "E", but "é" does not match "É".
        if (lowerAscii(c) == lowerAscii(c2) && c < 0x80 && c2 < 0x80)
            continue;
        if (c == '_' && c2 != 0)
            continue;
        return Match::No;
    }
    return text == textEnd ? Match::Yes : Match::No;
}

const unsigned char* bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

bool likeMatches(std::string_view text, std::string_view pattern)
{
    text = cString(text);
    pattern = cString(pattern);
    return compare(bytes(pattern), bytes(pattern) + pattern.size(), bytes(text), bytes(text) + text.size()) ==
           Match::Yes;
}

bool likeNarrows(std::string_view narrower, std::string_view wider)
{
    // Text after a NUL is not part of a pattern: such patterns are left to the query.
    if (wider.empty() || wider.back() != '%' || cString(wider) != wider || cString(narrower) != narrower)
        return false;
    // With wider "ÉT%" the rest is "ÉT", so "ÉTÉ%" narrows it and "ÉC%" does not. Bytes are
    // compared exactly, so patterns differing only in case give false; for "%" the rest is empty
    // and every pattern without a NUL narrows it.
    const std::string_view rest = wider.substr(0, wider.size() - 1);
    return narrower.substr(0, rest.size()) == rest;
}
