#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// Gives a connection what the catalogue needs beyond SQLite's own functions:
// the collation FRENCH used by the title column, and an upper() that folds
// every letter, not only the ASCII ones, so that searches ignore case fully.
int registerPelirexFunctions(sqlite3* db);

// The upper() of those connections, on UTF-8 text.
std::string upperText(std::string_view text);
