#include "store/SqlDialect.h"

#include "store/Catalogue.h"
#include "store/sqlite/SqlFunctions.h"

namespace SqlDialect
{

namespace
{

// Any number no other lock of the household's database uses: "PLRX".
constexpr auto filmDeletionLock = "1347179096";

bool isFilms(const QString& table)
{
    return table.compare(QLatin1String("Films"), Qt::CaseInsensitive) == 0;
}

} // namespace

RowIdentity rowIdentity(OdbcApi::Engine engine, const QString& table)
{
    const QString films = Catalogue::quoted(Catalogue::Table::films());
    if (engine == OdbcApi::Engine::File)
        return {QStringLiteral("rowid"),
                QStringLiteral("''"),
                QStringLiteral("rowid=?"),
                QStringLiteral("rowid=?"),
                true,
                false,
                isFilms(table) ? QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE rowid<>?)").arg(films)
                               : QString(),
                {}};
    if (isFilms(table))
        return {QStringLiteral("\"Numéro\""), QStringLiteral("xmin::text"), QStringLiteral("\"Numéro\"=?"),
                QStringLiteral("\"Numéro\"=? AND xmin::text=?"), true, true,
                QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE \"Numéro\"<>?)").arg(films),
                // One lock for every program's deletions from the list, held to the end of the transaction.
                QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(QLatin1String(filmDeletionLock))};
    // The single settings row, checked against the version read with it.
    return {QStringLiteral("0"),
            QStringLiteral("xmin::text"),
            QStringLiteral("TRUE"),
            QStringLiteral("xmin::text=?"),
            false,
            true,
            {},
            {}};
}

QString changeMarkSql(OdbcApi::Engine engine, const QString& table)
{
    if (engine == OdbcApi::Engine::File)
        return QStringLiteral("PRAGMA data_version");
    return QStringLiteral("SELECT \"Version\"::text FROM \"Versions\" WHERE \"Table\" = '%1'")
        .arg(QString(table).replace(QLatin1Char('\''), QLatin1String("''")));
}

QString markAfterOwnWrite(OdbcApi::Engine engine, const QString& mark)
{
    // The file counts only other connections' commits.
    if (engine == OdbcApi::Engine::File || mark.isEmpty())
        return mark;
    return QString::number(mark.toLongLong() + 1);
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

QString upperCase(OdbcApi::Engine engine, const QString& expression)
{
    return engine == OdbcApi::Engine::File
               ? QLatin1String(upperFunctionName) + QLatin1Char('(') + expression + QLatin1Char(')')
               : QStringLiteral("upper(%1 COLLATE pelirex_fr)").arg(expression);
}

QString oneMomentSql(OdbcApi::Engine engine)
{
    // At READ COMMITTED, each statement would see the commits made before it.
    return engine == OdbcApi::Engine::File
               ? QString()
               : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ, "
                                "READ ONLY");
}

QString readOnlySql(OdbcApi::Engine engine)
{
    return engine == OdbcApi::Engine::File
               ? QStringLiteral("PRAGMA query_only = 1")
               : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
}

} // namespace SqlDialect
