#pragma once

#include <QString>

// The folder the program runs from, where its catalogue lives.
namespace ProgramFolder
{

QString path();
// Tests give every case a folder of its own.
void setPathForTests(const QString& folder);
// The program's SQLite extension, always beside the executable itself.
QString sqliteExtensionPath();
QString databasePath();

} // namespace ProgramFolder
