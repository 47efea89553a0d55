#pragma once

#include <string>
#include <string_view>

struct sqlite3;

// The name of the program's upper case function. It never takes the name
// upper: SQLite's own upper() stays what every other tool computes, so that an
// index or a trigger of a catalogue file that names it holds the same values
// whichever program last wrote the file.
inline constexpr auto upperFunctionName = "pelirex_upper";

// Gives a connection what the program's queries need beyond SQLite's own
// functions: the collation FRENCH that they name to list titles in French
// order, and pelirex_upper(), which folds every letter, not only the ASCII
// ones, so that searches ignore case fully. The catalogue file itself never
// needs them.
int registerPelirexFunctions(sqlite3* db);

// Makes every SQLite connection that this process opens from now on, the ODBC
// driver's included, start with the functions above. The driver shares the
// process's SQLite library, so nothing depends on a module path.
void registerPelirexFunctionsForEveryConnection();

// pelirex_upper() on UTF-8 text.
std::string upperText(std::string_view text);
