/*
 * Carries whole catalogues, as rows of text, between an ODBC connection and a SQLite file opened
 * directly. The column lists fix both the order of names in the SQL and the place of each value in
 * a row, so whatever reads and writes with the same list agrees without naming fields. Both
 * readers fetch the tables inside one transaction and then roll it back. SqliteFile remembers its
 * first error, so its calls can be chained with && and the cause asked for once at the end.
 */
#include "store/CatalogueRows.h"

#include "store/Catalogue.h"
#include "store/CatalogueMaker.h"
#include "store/ServerJoin.h"

#include <QFile>
#include <sqlite3.h>

#include <algorithm>

namespace
{

// Counts from 1: the stem "col" with a count of 3 gives col1, col2, col3.
QStringList numbered(const char* stem, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QString::fromLatin1(stem) + QString::number(i);
    return names;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// There is no ORDER BY, so callers get the rows in whatever order the database returns them.
QString selectSql(const QStringList& columns, const QString& table)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << Catalogue::quoted(column);
    return QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), Catalogue::quoted(table));
}

// Appends to out row by row, so after a failure out may already hold the rows read before it.
bool readTable(OdbcApi::Connection& connection, const QStringList& columns, const QString& table,
               std::vector<QStringList>& out, QString* error)
{
    OdbcApi::Statement statement(connection);
    if (!statement.execute(selectSql(columns, table), {}, error))
        return false;
    QByteArray bytes;
    bool isNull = false;
    while (statement.fetch(error)) {
        QStringList row;
        for (int column = 0; column < columns.size(); ++column) {
            if (!statement.value(column, bytes, isNull)) {
                setError(error, statement.lastError());
                return false;
            }
            // A NULL becomes a null QString, which write() and insertRows() turn back into NULL.
            row << (isNull ? QString() : QString::fromUtf8(bytes));
        }
        out.push_back(std::move(row));
    }
    // fetch() returns false at the end of the rows as well as on a failure; only the error text
    // tells the two apart.
    return statement.lastError().isEmpty();
}

// Owns one direct connection. Once an error is recorded, prepare() hands out no more statements,
// so later reads and writes fail without touching the file, while exec() still reaches SQLite and
// can end a transaction.
class SqliteFile
{
public:
    SqliteFile(const QString& path, int flags)
    {
        // SQLite normally gives back a handle even when opening fails, which is why the message
        // can be read from it and the destructor closes it in either case.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // A writer's commit holds the file for a moment: as long as the data source waits.
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool read(const QStringList& columns, const QString& table, std::vector<QStringList>& out)
    {
        sqlite3_stmt* statement = prepare(selectSql(columns, table));
        // Starting from an error makes a null statement count as a failed read; prepare() has then
        // already recorded why.
        int rc = SQLITE_ERROR;
        while (statement && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row << (text ? QString::fromUtf8(text) : QString());
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return finish(rc == SQLITE_DONE);
    }

    // One prepared statement serves every row. Each row must hold at least as many values as there
    // are columns, in the same order. With no rows the call succeeds as soon as the INSERT
    // compiles.
    bool write(const QStringList& columns, const QString& table, const std::vector<QStringList>& rows)
    {
        sqlite3_stmt* statement = prepare(insertText(table, columns));
        bool done = statement != nullptr;
        for (size_t i = 0; done && i < rows.size(); ++i) {
            std::vector<QByteArray> texts;
            for (int c = 0; c < columns.size(); ++c) {
                const QString& value = rows[i].at(c);
                texts.push_back(value.toUtf8());
                // A null string is stored as NULL and an empty one as empty text. SQLite numbers
                // parameters from 1, hence c + 1. The text is copied at binding, because a binding
                // outlasts this turn of the loop and texts does not.
                if (value.isNull())
                    sqlite3_bind_null(statement, c + 1);
                else
                    sqlite3_bind_text(statement, c + 1, texts.back().constData(),
                                      static_cast<int>(texts.back().size()), SQLITE_TRANSIENT);
            }
            // The statement must be reset before the next row's values can be bound to it.
            done = sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
        }
        sqlite3_finalize(statement);
        return finish(done);
    }

    bool hasTable(const QString& table)
    {
        sqlite3_stmt* statement = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                                         "AND name = ?"));
        // SQLITE_STATIC makes no copy, so these bytes have to live until the statement is
        // finalized.
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
        const bool found = statement && sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        return found;
    }

    bool exec(const char* sql)
    {
        return finish(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
    }
    const QString& error() const { return m_error; }

private:
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (m_error.isEmpty() &&
            sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            finish(false);
        return statement;
    }
    // Passes the result through and records only the first failure, so a ROLLBACK that fails
    // afterwards cannot hide the original cause.
    bool finish(bool done)
    {
        if (!done && m_error.isEmpty())
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return done;
    }

    sqlite3* m_db = nullptr;
    QString m_error;
};

} // namespace

// Columns A and B with a rowCount of 3 give VALUES (?,?),(?,?),(?,?). Without columns, rowCount
// plays no part and a single row is inserted.
QString insertText(const QString& table, const QStringList& columns, int rowCount)
{
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Catalogue::quoted(table));
    QStringList quoted;
    for (const QString& column : columns)
        quoted << Catalogue::quoted(column);
    const QString marks = QLatin1Char('(') +
                          QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                          QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(Catalogue::quoted(table), quoted.join(QLatin1Char(',')),
             QStringList(rowCount, marks).join(QLatin1Char(',')));
}

// 1200 rows go out as statements of 500, 500 and 200. No transaction is begun here: when a group
// fails, the earlier ones stay inserted unless the caller began a transaction and rolls it back.
bool insertRows(OdbcApi::Connection& connection, const QStringList& columns, const QString& table,
                const std::vector<QStringList>& rows, QString* error)
{
    constexpr size_t group = 500;
    for (size_t first = 0; first < rows.size(); first += group) {
        const size_t count = std::min(group, rows.size() - first);
        QVariantList values;
        for (size_t i = first; i < first + count; ++i) {
            // The rows are flattened into one list that must match the question marks one for one,
            // so each row needs exactly as many values as there are columns.
            for (const QString& value : rows[i])
                values << (value.isNull() ? QVariant() : QVariant(value));
        }
        OdbcApi::Statement insert(connection);
        if (!insert.execute(insertText(table, columns, static_cast<int>(count)), values, error))
            return false;
    }
    return true;
}

QStringList CatalogueRows::filmColumns()
{
    return QStringList{QStringLiteral("Numéro"), QStringLiteral("Titre"), QStringLiteral("Durée"),
                       QStringLiteral("Nb CD")} +
           numbered("col", 9);
}

QStringList CatalogueRows::loanColumns()
{
    return {QStringLiteral("Numéro"),   QStringLiteral("Film"),         QStringLiteral("Emprunteur"),
            QStringLiteral("Prêté le"), QStringLiteral("Retour prévu"), QStringLiteral("Rendu le")};
}

// This gives 43 columns: visible1 is at index 0, nom1 at 10, taille1 at 20, autre1 at 30, and the
// last three are at 40 to 42.
QStringList CatalogueRows::settingsColumns()
{
    return numbered("visible", 10) + numbered("nom", 10) + numbered("taille", 10) + numbered("autre", 10) +
           QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
}

bool readCatalogue(OdbcApi::Connection& connection, CatalogueRows& rows, QString* error)
{
    rows = {};
    if (!connection.beginTransaction(error))
        return false;
    const bool read =
        readTable(connection, CatalogueRows::filmColumns(), QStringLiteral("Films"), rows.films, error) &&
        readTable(connection, CatalogueRows::settingsColumns(), QStringLiteral("Données"), rows.settings,
                  error) &&
        readTable(connection, CatalogueRows::loanColumns(), CatalogueRows::loansTable(), rows.loans, error);
    // Nothing was written, so a rollback ends the transaction equally well after success and after
    // failure.
    connection.rollback();
    return read;
}

bool readCatalogueFile(const QString& path, CatalogueRows& rows, QString* error)
{
    rows = {};
    SqliteFile file(path, SQLITE_OPEN_READONLY);
    // One read transaction: the three tables as one moment of the list.
    const bool read = file.exec("BEGIN") &&
                      file.read(CatalogueRows::filmColumns(), QStringLiteral("Films"), rows.films) &&
                      file.read(CatalogueRows::settingsColumns(), QStringLiteral("Données"), rows.settings) &&
                      (!file.hasTable(CatalogueRows::loansTable()) ||
                       file.read(CatalogueRows::loanColumns(), CatalogueRows::loansTable(), rows.loans));
    // Sent whatever happened above; if it fails too, error() still gives the first cause.
    file.exec("ROLLBACK");
    if (!read)
        setError(error, file.error());
    return read;
}

// createCatalogue() commits the schema over its own connection; the rows then follow in a second
// transaction. If that one fails, closing the file undoes it, and the new file stays at path
// without these rows.
bool writeCatalogueFile(const QString& path, const CatalogueRows& rows, QString* error)
{
    if (!createCatalogue(path, QString(), error))
        return false;
    SqliteFile file(path, SQLITE_OPEN_READWRITE);
    const bool written =
        file.exec("BEGIN") && file.write(CatalogueRows::filmColumns(), QStringLiteral("Films"), rows.films) &&
        file.write(CatalogueRows::settingsColumns(), QStringLiteral("Données"), rows.settings) &&
        file.write(CatalogueRows::loanColumns(), CatalogueRows::loansTable(), rows.loans) &&
        file.exec("COMMIT");
    if (!written)
        setError(error, file.error());
    return written;
}

bool replaceServerCatalogue(OdbcApi::Connection& connection, const CatalogueRows& rows, QString* error)
{
    return ServerJoin::replace(connection, rows, error);
}
