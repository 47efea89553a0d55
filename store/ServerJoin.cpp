/*
 * Turns the tables of a PostgreSQL database into the program's film list, or replaces the list
 * already there. Both setUp, which join calls, and replace follow one path: begin a transaction,
 * let judge take the lock and classify what is there, hand the Judgement to fill, and commit as
 * the last step. keepRules takes the same lock, but adds only the rules. A step that fails returns
 * before the commit, so the order inside the transaction matters more than any clean-up. The
 * judged schema travels in Judgement, and fill pins the search path to it before writing.
 */
#include "store/ServerJoin.h"

#include "store/Catalogue.h"
#include "store/CatalogueMaker.h"
#include "store/CatalogueScripts.h"
#include "store/ConnectionText.h"
#include "store/FilmLoans.h"
#include "store/ODBC.h"

#include <QTemporaryDir>

#include <optional>

namespace ServerJoin
{

namespace
{

// Every program setting up a list takes this lock for its transaction.
constexpr auto setUpLockKey = "SELECT pg_advisory_xact_lock(5065726965780021)";

// Catalogue is a list that isList recognised, Empty a current schema without tables or views, and
// Other all the rest, half a list included. fill is reached with the first two only.
enum class Content { Catalogue, Empty, Other };

// Starts as Other, the one content that setUp and replace refuse, so a judgement that was not
// filled in cannot lead to a write.
struct Judgement {
    Content content = Content::Other;
    QString schema; // where the list is, or where a new one goes
};

// Holds the hook in a function-local static, built at the first call. It stays empty unless a test
// sets it, and setUp checks for that before calling.
std::function<void()>& afterJudgement()
{
    static std::function<void()> hook;
    return hook;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Quotes a name for SQL, doubling the quotes inside it: a"b becomes "a""b". Without quotes
// PostgreSQL would fold Films to films and miss the table.
QString identifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// A subquery giving the schema in which the search path finds the table. to_regclass gives NULL
// rather than an error for an unknown name, so a missing table comes out as an empty schema. The
// name lands inside a single-quoted literal and must hold no apostrophe.
QString tableSchemaSql(const char* table)
{
    return QStringLiteral("(SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE c.oid = to_regclass('%1'))")
        .arg(identifier(QString::fromUtf8(table)));
}

// Appends the columns of the first row to values without clearing it. Callers that reuse one list
// count on this: after two one-column queries the second answer is at index 1. No row at all is a
// failure, like an error.
bool oneRow(OdbcApi::Connection& connection, const QString& sql, QStringList& values, QString* error)
{
    OdbcApi::Statement statement(connection);
    if (!statement.execute(sql, {}, error) || !statement.fetch(error))
        return false;
    for (int column = 0; column < statement.columnCount(); ++column)
        values << statement.value(column).toString();
    return true;
}

// A list is both tables in one schema, with the columns of the program and one
// settings row; it may hold no film at all.
bool isList(OdbcApi::Connection& connection, const QString& schema)
{
    // LIMIT 0 reads no film, yet the statement still fails when a column is missing, which is the
    // test wanted here. values then holds the film count, 0, and the settings count at index 1.
    // Errors are dropped, since a failed query simply means this is not a list.
    QStringList quoted;
    for (const QString& column : CatalogueRows::filmColumns())
        quoted << Catalogue::quoted(column);
    QStringList values;
    return oneRow(connection,
                  QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM %2.\"Films\" LIMIT 0) f")
                      .arg(quoted.join(QLatin1Char(',')), identifier(schema)),
                  values, nullptr) &&
           oneRow(connection, QStringLiteral("SELECT count(*) FROM %1.\"Données\"").arg(identifier(schema)),
                  values, nullptr) &&
           values.value(1) == QLatin1String("1");
}

// Judged inside the set-up transaction: the tables the search path finds are
// the ones every later statement of the program reaches.
bool judge(OdbcApi::Connection& connection, Judgement& judgement, QString* error)
{
    // The lock comes before any look at the tables and lasts until the transaction ends. A second
    // program setting up the same database waits here, instead of judging it empty while the first
    // is still filling it.
    QStringList values;
    if (!oneRow(connection, QLatin1String(setUpLockKey), values, error))
        return false;
    // oneRow appends, so the lock's own answer would shift the four columns read by index below.
    values.clear();
    const QString sql =
        QStringLiteral(
            "SELECT current_schema(), %1, %2, (SELECT count(*) FROM pg_class c JOIN pg_namespace n "
            "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'p') "
            "AND n.nspname = current_schema())")
            .arg(tableSchemaSql("Films"), tableSchemaSql("Données"));
    if (!oneRow(connection, sql, values, error))
        return false;
    const QString current = values.at(0);
    const QString filmsSchema = values.at(1);
    const QString settingsSchema = values.at(2);
    // One table found is enough to rule out Empty, even when the current schema itself holds
    // nothing. With Films in public and no Données, the schemas are "public" and "", which differ:
    // Other. isList runs only when both names are equal, and so both given.
    if (!filmsSchema.isEmpty() || !settingsSchema.isEmpty()) {
        judgement.schema = filmsSchema;
        judgement.content = filmsSchema == settingsSchema && isList(connection, filmsSchema)
                                ? Content::Catalogue
                                : Content::Other;
        return true;
    }
    // current_schema() is NULL when no schema of the search path exists; new tables would have
    // nowhere to go.
    if (current.isEmpty()) {
        setError(error, QStringLiteral("aucun schéma du chemin de recherche n'existe dans cette base"));
        return false;
    }
    judgement.schema = current;
    judgement.content = values.at(3).toInt() == 0 ? Content::Empty : Content::Other;
    return true;
}

// Cuts at every semicolon, so a script run this way must not hold one inside a literal, a comment
// or a function body. Blank pieces, such as the line end after the last statement, are skipped.
bool runScript(OdbcApi::Connection& connection, const QString& script, QString* error)
{
    for (const QString& sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (sql.trimmed().isEmpty())
            continue;
        OdbcApi::Statement statement(connection);
        if (!statement.execute(sql, {}, error))
            return false;
    }
    return true;
}

// Whether the search path finds the table; nothing when the server could not say.
std::optional<bool> hasTable(OdbcApi::Connection& connection, const char* table, QString* error)
{
    QStringList values;
    if (!oneRow(connection,
                QStringLiteral("SELECT CASE WHEN to_regclass('%1') IS NULL THEN 0 ELSE 1 END")
                    .arg(identifier(QString::fromUtf8(table))),
                values, error))
        return std::nullopt;
    return values.value(0) == QLatin1String("1");
}

// The rules go in once, by the login that owns the tables.
bool addRules(OdbcApi::Connection& connection, QString* error)
{
    // The Versions table stands for the whole set of rules: when it is there, nothing is run. The
    // script is sent in one piece, not cut by runScript.
    const std::optional<bool> present = hasTable(connection, "Versions", error);
    if (!present)
        return false;
    OdbcApi::Statement statement(connection);
    return *present || statement.execute(QString::fromUtf8(catalogue_scripts::serverRules), {}, error);
}

// A list made before loans existed gets their table before it is replaced.
bool addLoans(OdbcApi::Connection& connection, QString* error)
{
    const std::optional<bool> present = hasTable(connection, "Prêts", error);
    return present && (*present || FilmLoans::createTableOnServer(connection, error));
}

// New rows of the table are numbered after those it holds.
bool numberAfterRows(OdbcApi::Connection& connection, const QString& table, QString* error)
{
    // Rows inserted with their own numbers do not move the sequence. With 41 as the highest
    // number, setval gets 42 and false, meaning 42 is not used yet, so the next row is 42; an
    // empty table starts at 1.
    OdbcApi::Statement numbering(connection);
    const QString name = identifier(table);
    return numbering.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'Numéro'), "
                                            "coalesce(max(\"Numéro\"), 0) + 1, false) FROM %1")
                                 .arg(name),
                             {}, error);
}

// Every name written from here on is the judged schema's, whatever the search path held.
bool fill(OdbcApi::Connection& connection, const Judgement& judgement, const CatalogueRows& rows,
          QString* error)
{
    // SET LOCAL ends with the transaction, so the connection gets its former search path back
    // afterwards.
    OdbcApi::Statement statement(connection);
    if (!statement.execute(QStringLiteral("SET LOCAL search_path TO %1").arg(identifier(judgement.schema)),
                           {}, error))
        return false;
    if (judgement.content == Content::Empty &&
        !runScript(connection, QString::fromUtf8(catalogue_scripts::serverSchema), error))
        return false;
    if ((judgement.content == Content::Catalogue && !addLoans(connection, error)) ||
        !addRules(connection, error))
        return false;
    // Loans go before films here and come back after them below, so the list never holds loans
    // without films. The rules are already in place at this point: whatever they check must bear a
    // list that is empty until the new rows are in.
    if (judgement.content == Content::Catalogue &&
        (!statement.execute(QStringLiteral("DELETE FROM \"Prêts\""), {}, error) ||
         !statement.execute(QStringLiteral("DELETE FROM \"Films\""), {}, error) ||
         !statement.execute(QStringLiteral("DELETE FROM \"Données\""), {}, error)))
        return false;
    statement.release();
    // Numbering comes last because it reads the highest number among the rows just inserted.
    return insertRows(connection, CatalogueRows::filmColumns(), Catalogue::Table::films(), rows.films,
                      error) &&
           insertRows(connection, CatalogueRows::settingsColumns(), Catalogue::Table::settings(),
                      rows.settings, error) &&
           insertRows(connection, CatalogueRows::loanColumns(), CatalogueRows::loansTable(), rows.loans,
                      error) &&
           numberAfterRows(connection, Catalogue::Table::films(), error) &&
           numberAfterRows(connection, CatalogueRows::loansTable(), error);
}

// The scratch folder is deleted on return, so the rows are read into memory before that.
bool starterRows(CatalogueRows& rows, QString* error)
{
    // The starter rows of a new file, read back from a scratch one.
    const QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("DIVX.mdb"));
    return scratch.isValid() && createCatalogue(path, starterCatalogueSql(), error) &&
           readCatalogueFile(path, rows, error);
}

Outcome setUp(OdbcApi::Connection& connection, bool sendFile, const QString& filePath, QString* error)
{
    // Read before the transaction begins: an unreadable file leaves the server untouched, and the
    // lock is not held meanwhile.
    CatalogueRows rows;
    if (!(sendFile ? readCatalogueFile(filePath, rows, error) : starterRows(rows, error)))
        return Outcome::Failed;
    OdbcApi::Transaction transaction(connection);
    Judgement judgement;
    if (!transaction.begin(error) || !judge(connection, judgement, error))
        return Outcome::Failed;
    if (judgement.content == Content::Other)
        return Outcome::OtherData;
    if (judgement.content == Content::Catalogue)
        return sendFile ? Outcome::HoldsAList : Outcome::Joined;
    if (afterJudgement())
        afterJudgement()();
    return fill(connection, judgement, rows, error) && transaction.commit(error) ? Outcome::Created
                                                                                 : Outcome::Failed;
}

} // namespace

bool driverInstalled()
{
    return ODBC::driverInstalled(QLatin1String(ServerCatalogue::driverName));
}

QString driverMissingText()
{
    return QStringLiteral("Le pilote ODBC de PostgreSQL (« %1 ») n'est pas installé sur cet ordinateur : "
                          "installez le paquet odbc-postgresql.")
        .arg(QLatin1String(ServerCatalogue::driverName));
}

Result join(const ServerAddress& address, const QString& password, bool sendFile, const QString& filePath)
{
    // Checked first, so that a missing driver is not reported as an unreachable server.
    if (!driverInstalled())
        return {Outcome::DriverMissing, driverMissingText()};
    CatalogueTarget target;
    target.engine = OdbcApi::Engine::Server;
    target.server = address;
    target.password = password;
    Result result;
    const std::optional<QString> text = connectionText(target);
    OdbcApi::Connection connection;
    if (!text || !connection.open(*text, &result.detail)) {
        result.outcome = Outcome::Unreachable;
        return result;
    }
    result.outcome = setUp(connection, sendFile, filePath, &result.detail);
    return result;
}

// Unlike setUp, goes on when a list is there: fill then empties it and inserts rows in the same
// transaction.
bool replace(OdbcApi::Connection& connection, const CatalogueRows& rows, QString* error)
{
    OdbcApi::Transaction transaction(connection);
    Judgement judgement;
    if (!transaction.begin(error) || !judge(connection, judgement, error))
        return false;
    if (judgement.content == Content::Other) {
        setError(error, QStringLiteral("la base contient d'autres données que la liste de films"));
        return false;
    }
    return fill(connection, judgement, rows, error) && transaction.commit(error);
}

bool keepRules(OdbcApi::Connection& connection, QString* error)
{
    // The usual case, a list that has them, costs one question.
    const std::optional<bool> present = hasTable(connection, "Versions", error);
    // Covers two cases: no answer returns false, rules already there return true.
    if (!present || *present)
        return present.has_value();
    OdbcApi::Transaction transaction(connection);
    QStringList values;
    // Both answers land in values: the lock's at index 0, the schema of Films at index 1.
    if (!transaction.begin(error) || !oneRow(connection, QLatin1String(setUpLockKey), values, error) ||
        !oneRow(connection, QStringLiteral("SELECT %1").arg(tableSchemaSql("Films")), values, error))
        return false;
    OdbcApi::Statement schema(connection);
    // addRules asks for Versions again, now under the lock, as another program may have added the
    // rules since the first question.
    return schema.execute(QStringLiteral("SET LOCAL search_path TO %1").arg(identifier(values.value(1))), {},
                          error) &&
           addRules(connection, error) && transaction.commit(error);
}

void setAfterJudgementForTests(std::function<void()> hook)
{
    afterJudgement() = std::move(hook);
}

} // namespace ServerJoin
