/*
 * Gives each test case a catalogue of its own, as an SQLite file or mirrored to a PostgreSQL
 * database, and lets the test read and write it directly, beside the program. The constructor
 * first builds the file, then, when onServer() holds, copies its rows to a new server database and
 * points the program there. rows() and exec() pick the same side, scalar() goes through rows(),
 * and the static SQL builders supply rows for the constructor. Program folder, data source name,
 * engine and password are process-wide, so the object constructed last decides which catalogue the
 * program sees.
 */
#include "tests/support/TestCatalogue.h"

#include "app/Intro.h"
#include "app/Liste.h"
#include "services/Keyring.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/ProgramSettings.h"
#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/ODBC.h"
#include "store/sqlite/SqlFunctions.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

namespace
{

// A null string becomes NULL, an empty one ''. Quotes are doubled: L'Ours gives 'L''Ours'.
QString sqlLiteral(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

struct Database {
    explicit Database(const QString& path)
    {
        // Without the create flag, a missing file is not silently made as an empty database.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // SQL functions belong to a single connection, so each new one has to register them again
        // before it runs statements that use them.
        registerPelirexFunctions(db);
        // The program may hold a lock on the same file; statements then retry for up to five
        // seconds before they fail as busy.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* db = nullptr;
};

// The tests write their statements for the file; the server needs the mixed-case
// names quoted and has "Numéro" where the file has a row id.
QString forServer(QString sql)
{
    // The look-around leaves alone names that are already quoted or are part of a longer word.
    // SELECT Titre FROM Films ORDER BY rowid becomes SELECT "Titre" FROM "Films" ORDER BY "Numéro"
    // once the replacements below have run.
    static const QRegularExpression names(QStringLiteral("(?<![\"\\w])(Films|Titre)(?![\"\\w])"));
    static const QRegularExpression letters(QStringLiteral("\\bSELECT (A|B|C) FROM"));
    sql.replace(names, QStringLiteral("\"\\1\""));
    sql.replace(letters, QStringLiteral("SELECT \"\\1\" FROM"));
    sql.replace(QStringLiteral("ORDER BY rowid"), QStringLiteral("ORDER BY \"Numéro\""));
    sql.replace(QStringLiteral("typeof("), QStringLiteral("pg_typeof("));
    return sql;
}

QString& serverPasswordHeld()
{
    static QString password;
    return password;
}

} // namespace

bool TestCatalogue::onServer()
{
    return qgetenv("PELIREX_TEST_ENGINE") == "serveur";
}

TestCatalogue::TestCatalogue(const QString& sql) : TestCatalogue(sql, QDir::tempPath()) {}

TestCatalogue::TestCatalogue(const QString& sql, const QString& parentFolder)
    : m_folder(QDir(parentFolder).filePath(QStringLiteral("pelirex-XXXXXX")))
{
    static int cases = 0;
    ODBC::setDataSourceNameForTests(QStringLiteral("PelirexTest%1").arg(++cases));
    qputenv("ODBCINI", odbcIniPath().toLocal8Bit());
    ProgramFolder::setPathForTests(folder());
    // The keyring is the desktop's until a test puts its own; SQLite checks no password.
    Keyring::setForTests(nullptr);
    ODBC::setEngineChecksPasswordsForTests(false);
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    // The file is made in server mode too, since mirrorOnServer() reads its rows from there.
    createCatalogue(databasePath(), sql.isEmpty() ? starterCatalogueSql() : sql);
    EngineChoice::setSettingsFileForTests(QDir(m_home.path()).filePath(QStringLiteral("Pelirex.conf")));
    ProgramSettings::setServerKeyringForTests([] { return serverPasswordHeld(); },
                                              [](const QString& password) {
                                                  serverPasswordHeld() = password;
                                                  return true;
                                              });
    // Starts from the file engine and no password, whatever an earlier case chose;
    // mirrorOnServer() overrides both.
    EngineChoice::chooseFile();
    EngineChoice::setServerPassword(QString());
    if (onServer())
        mirrorOnServer();
}

void TestCatalogue::mirrorOnServer()
{
    QString error;
    PostgresServer* server = PostgresServer::instance(&error);
    if (!server) {
        QTest::qFail(qPrintable(QStringLiteral("no PostgreSQL server: ") + error), __FILE__, __LINE__);
        // qFail records the failure and returns, so the function has to leave by itself; the
        // program then stays on the file engine.
        return;
    }
    m_serverDatabase = server->createDatabase(&error);
    OdbcApi::Connection connection;
    CatalogueRows rows;
    // A file the tests made unreadable on purpose leaves the database empty,
    // which the program refuses as it refuses such a file.
    if (m_serverDatabase.isEmpty() || !connection.open(serverConnectionText(), &error) ||
        (readCatalogueFile(databasePath(), rows) && !replaceServerCatalogue(connection, rows, &error)))
        QTest::qFail(qPrintable(QStringLiteral("server catalogue not made: ") + error), __FILE__, __LINE__);
    EngineChoice::chooseServer(
        {server->socketFolder(), PostgresServer::port(), m_serverDatabase, PostgresServer::user()});
    EngineChoice::setServerPassword(PostgresServer::password());
    serverPasswordHeld() = PostgresServer::password();
}

QString TestCatalogue::serverConnectionText() const
{
    const PostgresServer* server = PostgresServer::instance();
    return server ? server->connectionText(m_serverDatabase) : QString();
}

// ok turns false when connecting or executing fails, which lets exec() tell a failed statement
// from one that gives no rows.
QList<QStringList> TestCatalogue::serverRows(const QString& sql, const QVariantList& params, bool* ok) const
{
    QList<QStringList> result;
    OdbcApi::Connection connection;
    OdbcApi::Statement statement(connection);
    *ok = connection.open(serverConnectionText()) && statement.execute(forServer(sql), params);
    while (*ok && statement.fetch()) {
        QStringList row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row << statement.value(c).toString();
        result << row;
    }
    return result;
}

TestCatalogue::~TestCatalogue()
{
    MessageBox::setRecording(true);
}

QString TestCatalogue::databasePath() const
{
    return QDir(folder()).filePath(QStringLiteral("DIVX.mdb"));
}

QString TestCatalogue::odbcIniPath() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("odbc.ini"));
}

bool TestCatalogue::registerDataSource() const
{
    return ODBC::RegisterChosenDataSource(databasePath(), ODBC::dataSourceName());
}

bool TestCatalogue::registerHostDataSource() const
{
    return ODBC::RegisterChosenDataSource(databasePath(), QStringLiteral("Pelirex"));
}

void TestCatalogue::prepareHost(QProcess& process, const QStringList& arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set explicitly because a later TestCatalogue may have changed this process's own ODBCINI.
    environment.insert(QStringLiteral("ODBCINI"), odbcIniPath());
    environment.insert(QStringLiteral("PELIREX_TEST_SETTINGS"),
                       QDir(m_home.path()).filePath(QStringLiteral("Pelirex.conf")));
    if (onServer())
        environment.insert(QStringLiteral("PELIREX_TEST_SERVER_PASSWORD"), PostgresServer::password());
    process.setProcessEnvironment(environment);
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pelirex-testhost"));
    // The host expects the folder first and takes its mode, such as --wait, from the argument
    // after it.
    process.setArguments(QStringList{folder()} + arguments);
}

std::unique_ptr<Liste> TestCatalogue::start(const std::function<void(Liste&)>& beforeLoad) const
{
    registerDataSource();
    auto liste = std::make_unique<Liste>();
    if (beforeLoad)
        beforeLoad(*liste);
    if (!liste->Form_Load())
        return nullptr;
    return liste;
}

QList<QStringList> TestCatalogue::rows(const QString& sql, const QVariantList& params) const
{
    if (onServer()) {
        bool ok = false;
        return serverRows(sql, params, &ok);
    }
    Database database(databasePath());
    sqlite3_stmt* statement = nullptr;
    QList<QStringList> result;
    if (sqlite3_prepare_v2(database.db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return result;
    // SQLite numbers parameters from 1. An invalid QVariant binds NULL, everything else binds
    // text, so 5 is sent as '5'.
    for (int i = 0; i < params.size(); ++i) {
        if (!params.at(i).isValid()) {
            sqlite3_bind_null(statement, i + 1);
            continue;
        }
        const QByteArray text = params.at(i).toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite keep its own copy, as text is destroyed at the end of this
        // pass.
        sqlite3_bind_text(statement, i + 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // NULL comes back as a null pointer and becomes a null QString, distinct from empty
            // text; scalar() relies on this.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row << (text ? QString::fromUtf8(text) : QString());
        }
        result << row;
    }
    // Has to come before the close in ~Database(): sqlite3_close refuses while a statement is
    // still open.
    sqlite3_finalize(statement);
    return result;
}

// Invalid for no row and for NULL alike. A found value is a string, so a count of 3 arrives as
// "3".
QVariant TestCatalogue::scalar(const QString& sql, const QVariantList& params) const
{
    const auto result = rows(sql, params);
    if (result.isEmpty() || result.first().isEmpty() || result.first().first().isNull())
        return {};
    return result.first().first();
}

bool TestCatalogue::exec(const QString& sql) const
{
    if (onServer()) {
        bool ok = false;
        serverRows(sql, {}, &ok);
        return ok;
    }
    Database database(databasePath());
    return sqlite3_exec(database.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The trigger has the fixed name refuse, so one refusal at a time can be in force. SQLite raises
// the error inside the trigger body; PostgreSQL needs a trigger function, created first because
// the trigger names it, and && skips the trigger when that fails.
bool TestCatalogue::refuseWrites(const QString& table, const QString& event, const QString& message) const
{
    if (!onServer())
        return exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, %3); END")
                .arg(event, table, sqlLiteral(message)));
    return exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION %1; END$$")
                    .arg(sqlLiteral(message))) &&
           exec(QStringLiteral(
                    "CREATE TRIGGER refuse BEFORE %1 ON \"%2\" FOR EACH ROW EXECUTE FUNCTION refuse()")
                    .arg(event, table));
}

// PostgreSQL will not drop a function that a trigger still uses, so the trigger goes first. SQLite
// trigger names are unique in the database, so the table is not needed there.
bool TestCatalogue::allowWrites(const QString& table) const
{
    if (!onServer())
        return exec(QStringLiteral("DROP TRIGGER refuse"));
    return exec(QStringLiteral("DROP TRIGGER refuse ON \"%1\"").arg(table)) &&
           exec(QStringLiteral("DROP FUNCTION refuse()"));
}

QString TestCatalogue::settingsSql(const QStringList& visible, const QStringList& widths,
                                   const QStringList& names, const QString& b)
{
    QStringList columns;
    QStringList values;
    for (int i = 1; i <= 9; ++i) {
        // The fallback covers positions past the end of the list: visible = {"0"} gives visible1
        // '0' and visible2 to visible9 '1'. A null entry within the list is kept and becomes NULL.
        const auto pick = [i](const QStringList& list, const QString& fallback) {
            return list.size() >= i ? list.at(i - 1) : fallback;
        };
        columns << QStringLiteral("visible%1").arg(i) << QStringLiteral("nom%1").arg(i)
                << QStringLiteral("taille%1").arg(i);
        values << sqlLiteral(pick(visible, QStringLiteral("1")))
               << sqlLiteral(pick(names, QStringLiteral("Col%1").arg(i)))
               << sqlLiteral(pick(widths, QStringLiteral("1500")));
    }
    columns << QStringLiteral("B") << QStringLiteral("C");
    values << sqlLiteral(b) << sqlLiteral(QStringLiteral("T"));
    return QStringLiteral("INSERT INTO \"Données\" (%1) VALUES (%2);\n")
        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString TestCatalogue::filmsSql(const QStringList& films)
{
    QString sql;
    for (const QString& film : films) {
        const QStringList parts = film.split(QLatin1Char('|'));
        // value() gives a null string for a missing part, so "Alien|117" stores NULL as Nb CD. The
        // three-argument arg() fills its places in one pass, so a title containing %2 stays as it
        // is.
        sql += QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES (%1, %2, %3);\n")
                   .arg(sqlLiteral(parts.value(0)), sqlLiteral(parts.value(1)), sqlLiteral(parts.value(2)));
    }
    return sql;
}

QString TestCatalogue::setting(Liste& liste, const QString& field)
{
    return liste.catalogue().settingsControl().Recordset().field(field);
}

bool TestCatalogue::setSetting(Liste& liste, const QString& field, const QString& value)
{
    return liste.catalogue().settingsControl().Recordset().setField(field, value);
}
