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

RowIdentity rowIdentity(OdbcApi::Engine engine, const QString& table)
{
    if (engine == OdbcApi::Engine::File)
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

QString changeMarkSql(OdbcApi::Engine engine, const QString& table)
{
    if (engine == OdbcApi::Engine::File)
        return QStringLiteral("PRAGMA data_version");
    // Every insert and update gives its rows a newer transaction number; a
    // deletion alone lowers the count.
    return QStringLiteral(
               "SELECT count(*)::text || '/' || coalesce(max(xmin::text::bigint), 0)::text FROM %1")
        .arg(Catalogue::quoted(table));
}

QString lastKeySql(OdbcApi::Engine engine)
{
    return engine == OdbcApi::Engine::File ? QStringLiteral("SELECT last_insert_rowid()")
                                           : QStringLiteral("SELECT lastval()");
}

QString likeBound(OdbcApi::Engine engine)
{
    // PostgreSQL takes "\" as LIKE's escape unless told otherwise; SQLite has none.
    return engine == OdbcApi::Engine::File ? QStringLiteral("LIKE ?") : QStringLiteral("LIKE ? ESCAPE ''");
}

QString frenchOrder(OdbcApi::Engine engine, const QString& expression)
{
    return expression + (engine == OdbcApi::Engine::File ? QStringLiteral(" COLLATE FRENCH")
                                                         : QStringLiteral(" COLLATE pelirex_fr"));
}

QString readOnlySql(OdbcApi::Engine engine)
{
    return engine == OdbcApi::Engine::File
               ? QStringLiteral("PRAGMA query_only = 1")
               : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
}

} // namespace SqlDialect
