#pragma once

#include "store/ServerCatalogue.h"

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

// Writes (or silently replaces) the user data source dataSourceName naming a
// database on a PostgreSQL server. No password goes into the file.
bool RegisterServerDataSource(const ServerAddress& address, const QString& name, QString* error = nullptr);

// Registers the catalogue the program settings choose: the file at
// databasePath, or the server database.
bool RegisterChosenDataSource(const QString& databasePath, const QString& name, const QString& extensionPath,
                              QString* error = nullptr);

// The text the user sees when the registration fails.
QString registrationFailureText();

// "DSN=Pelirex" with the options every connection of the program adds; on a
// server, the fields registered for it and the password held in memory for
// this run.
QString connectionText(const QString& name);

} // namespace ODBC
