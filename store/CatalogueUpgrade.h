#pragma once

#include <QString>

namespace CatalogueUpgrade
{

// Catalogues made by earlier versions named the program's own collation FRENCH
// in the title column of Films, so that no other SQLite tool could sort or
// compare titles in them. Rebuilds Films without it in one transaction: rows,
// numbers, the counter of numbers, indexes and triggers stay as they were.
// True when the file needs nothing more (also when it had nothing to convert).
bool removeTitleCollation(const QString& databasePath, QString* error = nullptr);

// Whether the file is a database of the Access format (Jet or ACE), which the
// program cannot open; told by its signature, without opening it as a catalogue.
bool isAccessDatabase(const QString& path);

} // namespace CatalogueUpgrade
