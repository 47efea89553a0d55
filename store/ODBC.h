#pragma once

#include <QString>

// Registration of the user data source through which every connection of the
// program reaches the catalogue file.
namespace ODBC
{

inline constexpr auto driverName = "SQLite3";

// "Pelirex". The driver manager caches data-source entries for a while inside
// a process, so tests that register several catalogues give each its own name.
QString dataSourceName();
void setDataSourceNameForTests(const QString& name);

// Writes (or silently replaces) the user data source dataSourceName pointing at
// databasePath. extensionPath names the program's own SQLite extension that the
// driver loads into every connection.
bool RegisterDataSource(const QString& databasePath, const QString& name, const QString& extensionPath,
                        QString* error = nullptr);

// The text the user sees when the registration fails.
QString registrationFailureText();

// Whether the engine behind the data source checks the user name and password
// of a connection. SQLite opens a file and checks neither, so nothing needs to
// be fetched for it; an engine with a server does.
bool engineChecksPasswords();
void setEngineChecksPasswordsForTests(bool checks);

// "DSN=Pelirex" with the options every connection of the program adds.
QString connectionText(const QString& name);

} // namespace ODBC
