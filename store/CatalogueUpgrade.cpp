#include "store/CatalogueUpgrade.h"

#include "store/CatalogueScripts.h"
#include "store/FilmLoans.h"
#include "store/sqlite/SqlFunctions.h"

#include <QDir>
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

// The table's definition after its name: the columns, and any comment
// before them, as written. Nothing when the definition does not begin as
// SQLite writes it down.
std::optional<QString> afterTableName(const QString& sql)
{
    static const QRegularExpression head(
        QStringLiteral(
            R"(^\s*CREATE\s+TABLE\s+("(?:[^"]|"")*"|\[[^\]]*\]|`(?:[^`]|``)*`|'(?:[^']|'')*'|\w+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = head.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    return sql.mid(match.capturedEnd());
}

// Whether the index or trigger computes SQLite's upper(), whose values in a
// file written by earlier versions came from the program's own function.
bool namesUpper(const QString& sql)
{
    static const QRegularExpression upper(QStringLiteral(R"((?<![\w"'`\[])upper\s*\()"),
                                          QRegularExpression::CaseInsensitiveOption);
    return upper.match(sql).hasMatch();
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

    // The first column of a query's rows; nullopt on any error.
    std::optional<QStringList> column(const QString& sql) const
    {
        const auto result = rows(sql);
        if (!result)
            return std::nullopt;
        QStringList values;
        for (const QStringList& row : *result)
            values << row.value(0);
        return values;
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
// Generated columns are left out of the copy: the rebuilt table computes them.
QStringList rebuildStatements(const QList<QStringList>& schema, const QString& definition,
                              const QStringList& storedColumns, const QString& counter)
{
    const QString name = schema.first().value(1);
    QStringList columns;
    for (const QString& column : storedColumns)
        columns << quoted(column);
    const QString list = columns.join(QStringLiteral(", "));
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 ").arg(QLatin1String(rebuiltName)) + withoutCollation(definition),
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
            .arg(QLatin1String(rebuiltName), list, quoted(name)),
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

QStringList upperIndexes(const QList<QStringList>& schema)
{
    QStringList names;
    for (const QStringList& entry : schema) {
        if (entry.value(0) == QLatin1String("index") && namesUpper(entry.value(2)))
            names << entry.value(1);
    }
    return names;
}

// Why a file stays as it is, for the user, with SQLite's own words last.
QString notConverted(const QString& path, const QString& why, const QString& detail = {})
{
    QString text = QStringLiteral("La liste de films « %1 » garde la forme d'une version précédente de "
                                  "Pelirex : %2\r\nElle reste utilisable dans le programme, mais d'autres "
                                  "outils SQLite peuvent mal trier ou mal comparer ses titres.")
                       .arg(QDir::toNativeSeparators(path), why);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n\r\nDétail technique : ") + detail;
    return text;
}

enum class Need { Nothing, Rebuild, Reindex };

// What the file needs: the table rebuilt without the collation, or its
// indexes on upper() computed again when they disagree with SQLite's upper()
// (earlier versions put their own in its place in every connection).
std::optional<Need> needOf(const Database& database, const QList<QStringList>& schema)
{
    if (namesTheCollation(schema))
        return Need::Rebuild;
    if (upperIndexes(schema).isEmpty())
        return Need::Nothing;
    const auto check =
        database.column(QStringLiteral("PRAGMA integrity_check(%1)").arg(quoted(schema.first().value(1))));
    if (!check)
        return std::nullopt;
    return *check == QStringList{QStringLiteral("ok")} ? Need::Nothing : Need::Reindex;
}

bool runAll(const Database& database, const QStringList& statements, QString* detail)
{
    for (const QString& statement : statements) {
        if (!database.run(statement)) {
            *detail = database.error();
            return false;
        }
    }
    return true;
}

bool rebuild(const Database& database, const QList<QStringList>& schema, const QString& path, QString* error)
{
    const QString name = schema.first().value(1);
    const auto definition = afterTableName(schema.first().value(2));
    const auto stored = database.column(
        QStringLiteral("SELECT name FROM pragma_table_xinfo(%1) WHERE hidden = 0 ORDER BY cid")
            .arg(literal(name)));
    if (!definition || !stored || stored->isEmpty()) {
        *error =
            notConverted(path, QStringLiteral("la définition de sa table des films n'a pas une forme que le "
                                              "programme sait convertir."));
        return false;
    }
    // A table without AUTOINCREMENT has no counter (nor, maybe, sqlite_sequence).
    QString counter;
    if (const auto sequence = database.column(
            QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = %1").arg(literal(name)));
        sequence && !sequence->isEmpty())
        counter = sequence->first();
    QString detail;
    if (runAll(database, rebuildStatements(schema, *definition, *stored, counter), &detail))
        return true;
    *error = notConverted(path, QStringLiteral("sa conversion a échoué et rien n'y a été changé."), detail);
    return false;
}

bool reindex(const Database& database, const QList<QStringList>& schema, const QString& path, QString* error)
{
    QStringList statements;
    for (const QString& index : upperIndexes(schema))
        statements << QStringLiteral("REINDEX %1").arg(quoted(index));
    QString detail;
    if (runAll(database, statements, &detail))
        return true;
    *error = notConverted(path, QStringLiteral("ses index n'ont pas pu être reconstruits."), detail);
    return false;
}

} // namespace

bool addLoanTable(const QString& databasePath, QString* error)
{
    const Database database(databasePath);
    // Read first: a catalogue that has its loans never waits for a write lock.
    const auto present =
        database.isOpen()
            ? database.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name = 'Prêts'"))
            : std::nullopt;
    if (present && !present->isEmpty())
        return true;
    if (present && database.run(QStringLiteral("BEGIN IMMEDIATE")) &&
        database.run(QString::fromUtf8(catalogue_scripts::loans)) && database.run(QStringLiteral("COMMIT")))
        return true;
    const QString detail = database.error();
    database.run(QStringLiteral("ROLLBACK"));
    if (error) {
        *error = QStringLiteral("La liste de films « %1 » n'a pas pu recevoir la table des prêts (support en "
                                "lecture seule, ou liste ouverte par un autre programme) : les prêts ne "
                                "peuvent pas y être notés.\r\n\r\nDétail technique : %2")
                     .arg(QDir::toNativeSeparators(databasePath), detail);
    }
    return false;
}

bool zoneLoanTimes(const QString& databasePath, QString* error)
{
    const Database database(databasePath);
    const QString unzoned =
        QStringLiteral("SELECT \"Numéro\", \"Prêté le\", \"Rendu le\" FROM \"Prêts\" WHERE ") +
        FilmLoans::unzonedCondition();
    // Read first: a catalogue whose times have their zone never waits for a write lock.
    const auto first = database.isOpen() ? database.rows(unzoned) : std::nullopt;
    if (first && first->isEmpty())
        return true;
    std::optional<QList<QStringList>> rows;
    QString detail;
    if (first && database.run(QStringLiteral("BEGIN IMMEDIATE")) && (rows = database.rows(unzoned))) {
        QStringList updates;
        for (const QStringList& row : *rows) {
            const QString lentOn = FilmLoans::zonedTime(row.value(1));
            const QString returnedOn = FilmLoans::zonedTime(row.value(2));
            if (!lentOn.isEmpty())
                updates << QStringLiteral("UPDATE \"Prêts\" SET \"Prêté le\" = %1 WHERE \"Numéro\" = %2")
                               .arg(literal(lentOn), literal(row.value(0)));
            if (!returnedOn.isEmpty())
                updates << QStringLiteral("UPDATE \"Prêts\" SET \"Rendu le\" = %1 WHERE \"Numéro\" = %2")
                               .arg(literal(returnedOn), literal(row.value(0)));
        }
        if (runAll(database, updates, &detail) && database.run(QStringLiteral("COMMIT")))
            return true;
    }
    if (detail.isEmpty())
        detail = database.error();
    database.run(QStringLiteral("ROLLBACK"));
    if (error) {
        *error = QStringLiteral("Les dates des prêts de la liste de films « %1 » n'ont pas pu recevoir leur "
                                "fuseau horaire (support en lecture seule, ou liste ouverte par un autre "
                                "programme) : elles sont lues à l'heure de cet ordinateur.\r\n\r\n"
                                "Détail technique : %2")
                     .arg(QDir::toNativeSeparators(databasePath), detail);
    }
    return false;
}

bool removeTitleCollation(const QString& databasePath, QString* error)
{
    QString reason;
    const Database database(databasePath);
    // Read first: a catalogue that needs nothing never waits for a write lock.
    const auto schema = database.isOpen() ? filmsSchema(database) : std::nullopt;
    const auto need = schema ? needOf(database, *schema) : std::nullopt;
    if (need == Need::Nothing)
        return true;
    if (!need || !database.run(QStringLiteral("BEGIN IMMEDIATE"))) {
        reason = notConverted(databasePath,
                              QStringLiteral("le fichier n'a pas pu être lu ou modifié (support en lecture "
                                             "seule, ou liste ouverte par un autre programme)."),
                              database.error());
    } else if ((*need == Need::Rebuild ? rebuild(database, *schema, databasePath, &reason)
                                       : reindex(database, *schema, databasePath, &reason)) &&
               database.run(QStringLiteral("COMMIT"))) {
        return true;
    } else {
        if (reason.isEmpty())
            reason = notConverted(databasePath, QStringLiteral("sa conversion n'a pas pu être enregistrée."),
                                  database.error());
        database.run(QStringLiteral("ROLLBACK"));
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace CatalogueUpgrade
