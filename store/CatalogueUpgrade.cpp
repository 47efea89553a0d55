#include "store/CatalogueUpgrade.h"

#include "store/sqlite/SqlFunctions.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

#include <optional>

namespace CatalogueUpgrade
{

namespace
{

constexpr auto rebuiltName = "pelirex_films_rebuilt";

QString withoutCollation(QString sql)
{
    static const QRegularExpression collation(
        QStringLiteral(R"(\s+COLLATE\s+(?:"FRENCH"|'FRENCH'|`FRENCH`|\[FRENCH\]|FRENCH\b))"),
        QRegularExpression::CaseInsensitiveOption);
    return sql.remove(collation);
}

QString enclosed(const QString& text, QChar mark)
{
    return mark + QString(text).replace(mark, QString(2, mark)) + mark;
}

QString quoted(const QString& identifier)
{
    return enclosed(identifier, QLatin1Char('"'));
}

QString literal(const QString& text)
{
    return enclosed(text, QLatin1Char('\''));
}

class Database
{
public:
    explicit Database(const QString& path)
    {
        // No URI flag and no creation: the file is opened exactly as named.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return;
        registerPelirexFunctions(m_db);
        sqlite3_busy_timeout(m_db, 3000);
        m_open = run(QStringLiteral("PRAGMA synchronous = FULL")) &&
                 // The table is put back under its own name without rewriting
                 // views that name it: they read the rebuilt table as before.
                 run(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    bool run(const QString& sql) const
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The rows of a query as texts; nullopt on any error.
    std::optional<QList<QStringList>> rows(const QString& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        QList<QStringList> result;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            result << row;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return result;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_open = false;
};

// The statements that rebuild the table (schema: its own entry, then those of
// its indexes and triggers): copy, drop, rename, then the counter of numbers
// and the indexes and triggers as they were.
QStringList rebuildStatements(const QList<QStringList>& schema, const QString& counter)
{
    const QString name = schema.first().value(1);
    const QString newSql = withoutCollation(schema.first().value(2));
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 ").arg(QLatin1String(rebuiltName)) +
            newSql.mid(newSql.indexOf(QLatin1Char('('))),
        QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(QLatin1String(rebuiltName), quoted(name)),
        QStringLiteral("DROP TABLE %1").arg(quoted(name)),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(rebuiltName), quoted(name))};
    if (!counter.isEmpty()) {
        statements << QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(literal(name))
                   << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)")
                          .arg(literal(name), QString::number(counter.toLongLong()));
    }
    for (qsizetype i = 1; i < schema.size(); ++i)
        statements << withoutCollation(schema.at(i).value(2));
    return statements;
}

// The table of films first, then its indexes and triggers.
std::optional<QList<QStringList>> filmsSchema(const Database& database)
{
    return database.rows(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'Films' "
                       "COLLATE NOCASE AND sql IS NOT NULL ORDER BY type = 'table' DESC, rowid"));
}

// Without a table of films there is nothing to convert; start-up says the rest.
bool namesTheCollation(const QList<QStringList>& schema)
{
    return !schema.isEmpty() && schema.first().value(0) == QLatin1String("table") &&
           withoutCollation(schema.first().value(2)) != schema.first().value(2);
}

bool rebuild(const Database& database, QString* error)
{
    const auto schema = filmsSchema(database);
    if (!schema) {
        if (error)
            *error = database.error();
        return false;
    }
    if (!namesTheCollation(*schema))
        return true;
    // A table without AUTOINCREMENT has no counter (nor, maybe, sqlite_sequence).
    QString counter;
    if (const auto sequence = database.rows(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = %1")
                                                .arg(literal(schema->first().value(1))));
        sequence && !sequence->isEmpty())
        counter = sequence->first().value(0);
    for (const QString& statement : rebuildStatements(*schema, counter)) {
        if (!database.run(statement)) {
            if (error)
                *error = database.error();
            return false;
        }
    }
    return true;
}

} // namespace

bool isAccessDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(19);
    return head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

bool removeTitleCollation(const QString& databasePath, QString* error)
{
    const Database database(databasePath);
    // Read first: a catalogue that needs nothing never waits for a write lock.
    const auto schema = database.isOpen() ? filmsSchema(database) : std::nullopt;
    if (schema && !namesTheCollation(*schema))
        return true;
    if (!schema || !database.run(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = database.error();
        return false;
    }
    if (rebuild(database, error) && database.run(QStringLiteral("COMMIT")))
        return true;
    if (error && error->isEmpty())
        *error = database.error();
    database.run(QStringLiteral("ROLLBACK"));
    return false;
}

} // namespace CatalogueUpgrade
