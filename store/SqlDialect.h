#pragma once

#include "store/OdbcApi.h"

#include <QString>

// The statement pieces in which the catalogue file (SQLite) and a catalogue on
// a PostgreSQL server differ. Everything else the program says is the same on
// both. Identifiers are quoted everywhere, since the server folds unquoted ones
// to lower case and the tables keep the names they have in the file.
namespace SqlDialect
{

// How the record set finds one row of a table again.
struct RowIdentity {
    QString key;       // expression read as the row's key
    QString version;   // expression read as the row's version ('' where rows carry none)
    QString byKey;     // condition on one bound key (TRUE for the single settings row on a server)
    QString byVersion; // the same, also on the bound version read with the row
    bool bindsKey = true;
    bool checksVersion = false;
    // For the film table, a condition on the bound key that holds while
    // another row remains: the last film is never deleted.
    QString anotherRowRemains;
    // Run first in a deletion's transaction, so that two deletions never both
    // see the other's film remaining ('' where one program alone writes).
    QString serializeDeletions;
};

// On the file, the row id (the program is the file's only writer). On a
// server, films by "Numéro" and the row version PostgreSQL keeps itself
// (xmin, changed by every write), so that a film changed or deleted by
// someone else since it was read is never overwritten blindly; the settings
// table holds a single row and needs no key.
RowIdentity rowIdentity(OdbcApi::Engine engine, const QString& table);

// One value that changes whenever another connection writes to the table
// (the file has one value for the whole database). On a server, the table's
// version, moved once by every transaction that writes to it (see
// server_rules.sql): exact, whatever order writers took their transaction
// numbers in and committed.
QString changeMarkSql(OdbcApi::Engine engine, const QString& table);
// The mark after one transaction of this connection wrote to the table, when
// nobody else wrote since mark was read.
QString markAfterOwnWrite(OdbcApi::Engine engine, const QString& mark);

// The key the database gave to the row this connection inserted last.
QString lastKeySql(OdbcApi::Engine engine);

// A LIKE on a bound pattern in which only "%" and "_" are wildcards.
QString likeBound(OdbcApi::Engine engine);

// The expression in French alphabetical order: through the program's own
// collation on the file, the server's ICU one there.
QString frenchOrder(OdbcApi::Engine engine, const QString& expression);

// The expression in upper case, every letter folded, not only the ASCII ones:
// through the program's own function on the file (SQLite's upper() stays
// SQLite's, for the indexes and triggers other tools rebuild), through the
// server's ICU collation there.
QString upperCase(OdbcApi::Engine engine, const QString& expression);

// Makes every later transaction of a connection that only reads see one
// moment of the list in all its statements ('' where a transaction does so
// already: the file). Run outside a transaction: the server's driver puts each
// statement of one in a subtransaction, where the level cannot be set.
QString oneMomentSql(OdbcApi::Engine engine);

// Makes the connection refuse every write.
QString readOnlySql(OdbcApi::Engine engine);

} // namespace SqlDialect
