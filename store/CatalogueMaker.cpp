/*
 * Builds a catalogue file by running its SQL scripts over a new SQLite connection, all in one
 * transaction. The program's SQL functions are registered before the first script, so the schema
 * and the extra SQL may both name them.
 */
#include "store/CatalogueMaker.h"

#include "store/CatalogueScripts.h"
#include "store/sqlite/SqlFunctions.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace
{

bool run(sqlite3* db, const QString& sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    // sqlite3_exec allocates the message, so it is freed here once copied; freeing null does
    // nothing.
    sqlite3_free(message);
    return false;
}

} // namespace

QString starterCatalogueSql()
{
    return QString::fromUtf8(catalogue_scripts::starter);
}

bool createCatalogue(const QString& path, const QString& extraSql, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("le fichier existe déjà");
        return false;
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK && registerPelirexFunctions(db) == SQLITE_OK;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    ok = ok && run(db, QStringLiteral("BEGIN"), error) &&
         run(db, QString::fromUtf8(catalogue_scripts::schema), error) && run(db, extraSql, error) &&
         run(db, QStringLiteral("COMMIT"), error);
    // Closing the connection also rolls back a transaction that a failing script left open.
    sqlite3_close(db);
    return ok;
}
