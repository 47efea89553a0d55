#include "store/SqlDialect.h"

#include "store/Catalogue.h"

namespace SqlDialect
{

namespace
{

bool isFilms(const QString& table)
{
    return table.compare(QLatin1String("Films"), Qt::CaseInsensitive) == 0;
}

} // namespace

RowIdentity rowIdentity(odbc::Engine engine, const QString& table)
{
    if (engine == odbc::Engine::File)
        return {QStringLiteral("rowid"),
                QStringLiteral("''"),
                QStringLiteral("rowid=?"),
                QStringLiteral("rowid=?"),
                true,
                false};
    if (isFilms(table))
        return {QStringLiteral("\"Numéro\""),
                QStringLiteral("xmin::text"),
                QStringLiteral("\"Numéro\"=?"),
                QStringLiteral("\"Numéro\"=? AND xmin::text=?"),
                true,
                true};
    return {QStringLiteral("0"),
            QStringLiteral("xmin::text"),
            QStringLiteral("TRUE"),
            QStringLiteral("TRUE"),
            false,
            false};
}

QString changeMarkSql(odbc::Engine engine, const QString& table)
{
    if (engine == odbc::Engine::File)
        return QStringLiteral("PRAGMA data_version");
    // Every insert and update gives its rows a newer transaction number; a
    // deletion alone lowers the count.
    return QStringLiteral(
               "SELECT count(*)::text || '/' || coalesce(max(xmin::text::bigint), 0)::text FROM %1")
        .arg(Catalogue::quoted(table));
}

QString lastKeySql(odbc::Engine engine)
{
    return engine == odbc::Engine::File ? QStringLiteral("SELECT last_insert_rowid()")
                                        : QStringLiteral("SELECT lastval()");
}

QString likeBound(odbc::Engine engine)
{
    // PostgreSQL takes "\" as LIKE's escape unless told otherwise; SQLite has none.
    return engine == odbc::Engine::File ? QStringLiteral("LIKE ?") : QStringLiteral("LIKE ? ESCAPE ''");
}

QString readOnlySql(odbc::Engine engine)
{
    return engine == odbc::Engine::File
               ? QStringLiteral("PRAGMA query_only = 1")
               : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
}

} // namespace SqlDialect
