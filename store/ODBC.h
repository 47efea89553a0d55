#pragma once

#include "store/ConnectionText.h"
#include "store/ServerCatalogue.h"

#include <QString>

// Registration of the user data source through which every connection of the
// program reaches the catalogue file.
namespace OdbcApi
{
class Connection;
}

namespace ODBC
{

inline constexpr auto driverName = "SQLite3";

// "Pelirex". The driver manager caches data-source entries for a while inside
// a process, so tests that register several catalogues give each its own name.
QString dataSourceName();
void setDataSourceNameForTests(const QString& name);

// Writes (or silently replaces) the user data source dataSourceName pointing at
// databasePath. The data source is an ordinary SQLite one: any ODBC program can
// read the catalogue through it.
bool RegisterDataSource(const QString& databasePath, const QString& name, QString* error = nullptr);

// Writes (or silently replaces) the user data source dataSourceName naming a
// database on a PostgreSQL server. No password goes into the file.
bool RegisterServerDataSource(const ServerAddress& address, const QString& name, QString* error = nullptr);

// Registers the catalogue the program settings choose: the file at
// databasePath, or the server database.
bool RegisterChosenDataSource(const QString& databasePath, const QString& name, QString* error = nullptr);

// Whether the driver manager knows an ODBC driver of that name (odbcinst.ini).
bool driverInstalled(const QString& driver);

// The text the user sees when the registration fails.
QString registrationFailureText();

// Whether the engine behind the data source checks the user name and password
// of a connection. SQLite opens a file and checks neither, so nothing needs to
// be fetched for it; an engine with a server does.
bool engineChecksPasswords();
void setEngineChecksPasswordsForTests(bool checks);

// What the data source "Pelirex" reaches now: the file at databasePath
// (whatever file the data source names at the moment; empty: the data source
// alone), or the server the program settings choose, with the password held
// in memory for this run.
CatalogueTarget chosenTarget(const QString& databasePath = {});

// Whether the connection has the functions that the program's queries name
// (French title order, Unicode upper case): search and printing need them.
bool hasProgramFunctions(OdbcApi::Connection& connection);

} // namespace ODBC
