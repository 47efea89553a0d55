#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// Gives a connection what the program's queries need beyond SQLite's own
// functions: the collation FRENCH that they name to list titles in French
// order, and an upper() that folds every letter, not only the ASCII ones, so
// that searches ignore case fully. The catalogue file itself never needs them.
int registerPelirexFunctions(sqlite3* db);

// Makes every SQLite connection that this process opens from now on, the ODBC
// driver's included, start with the functions above. The driver shares the
// process's SQLite library, so nothing depends on a module path.
void registerPelirexFunctionsForEveryConnection();

// The upper() of those connections, on UTF-8 text.
std::string upperText(std::string_view text);
