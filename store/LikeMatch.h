#pragma once

#include <string_view>

// SQLite's LIKE, as the catalogue's connections run it, on UTF-8 text: "%"
// matches any run of characters, "_" any one character, every other character
// itself or, among ASCII letters, its other case; both texts end at their first
// NUL byte, and bytes that are no valid UTF-8 are read as SQLite reads them.
// Lets a search narrow a result it already holds exactly as the query would.
bool likeMatches(std::string_view text, std::string_view pattern);

// Whether every text that matches narrower also matches wider: wider ends with
// "%" and narrower begins with the rest of it.
bool likeNarrows(std::string_view narrower, std::string_view wider);
