#include "store/CatalogueCopy.h"

#include "store/Catalogue.h"
#include "store/CatalogueRows.h"
#include "store/CatalogueSession.h"
#include "store/SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>
#include <sys/stat.h>

namespace CatalogueCopy
{

namespace
{

// How long a copy waits for another program's write to end.
constexpr int busyWaitMs = 2000;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// One SQLite connection of its own on a file. No URI flag: the name is a plain
// file name, whatever characters it holds.
class Database
{
public:
    Database(const QString& path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) == SQLITE_OK)
            sqlite3_busy_timeout(m_db, busyWaitMs);
        else
            fail();
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return m_db; }
    bool isOpen() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    bool exec(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }

    // Every value of the first column of the statement's rows; false on any error.
    bool column(const QString& sql, QStringList& values)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return fail();
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE || fail();
    }

    QString single(const QString& sql)
    {
        QStringList values;
        return column(sql, values) && values.size() == 1 ? values.first() : QString();
    }

    bool fail()
    {
        if (m_error.isEmpty())
            m_error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

QString countOf(const QString& table)
{
    return QStringLiteral("SELECT count(*) FROM %1").arg(Catalogue::quoted(table));
}

// Field names are matched without regard to case, as everywhere in the program.
bool hasColumns(Database& database, const QString& table, const QStringList& required)
{
    QStringList names;
    QString quotedTable = table;
    quotedTable.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!database.column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(quotedTable), names))
        return false;
    QSet<QString> present;
    for (const QString& name : names)
        present.insert(name.toLower());
    return std::ranges::all_of(required,
                               [&present](const QString& name) { return present.contains(name.toLower()); });
}

// Every film and the settings as one moment of the list on the server.
bool readServerList(const CatalogueSession& session, CatalogueRows& rows, QString* error)
{
    OdbcApi::Connection connection;
    if (!session.openConnection(connection, error))
        return false;
    const QString oneMoment = SqlDialect::oneMomentSql(connection.engine());
    if (!oneMoment.isEmpty() && !OdbcApi::Statement(connection).execute(oneMoment, {}, error))
        return false;
    const bool read = readCatalogue(connection, rows, error);
    if (read && (rows.settings.size() != 1 || rows.films.empty()))
        setError(error, QStringLiteral("la liste du serveur est incomplète"));
    return read && rows.settings.size() == 1 && !rows.films.empty();
}

} // namespace

bool copyFile(const QString& source, const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        setError(error, QStringLiteral("le fichier existe déjà"));
        return false;
    }
    Database from(source, SQLITE_OPEN_READONLY);
    // The read transaction keeps writers out of a file in rollback-journal
    // mode, and holds one moment of a file in write-ahead-log mode.
    bool copied = from.isOpen() && from.exec("BEGIN") && from.exec("SELECT count(*) FROM sqlite_master");
    if (!copied) {
        setError(error, from.error());
        return false;
    }
    Database to(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup =
        to.isOpen() ? sqlite3_backup_init(to.handle(), "main", from.handle(), "main") : nullptr;
    copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    from.exec("COMMIT");
    // The copy keeps the source's journal mode with its first page: it is made
    // an ordinary file, whole without any other file beside it.
    copied = copied && to.single(QStringLiteral("PRAGMA journal_mode = DELETE")) == QLatin1String("delete");
    if (!copied) {
        setError(error, to.error().isEmpty() ? QString::fromUtf8(sqlite3_errmsg(to.handle())) : to.error());
        QFile::remove(path);
    }
    return copied;
}

bool copyServerList(const CatalogueSession& session, const QString& path, QString* error)
{
    CatalogueRows rows;
    return readServerList(session, rows, error) && writeCatalogueFile(path, rows, error);
}

bool isSameFile(const QString& first, const QString& second)
{
    struct stat a = {};
    struct stat b = {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool isCatalogue(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    Database database(path, SQLITE_OPEN_READONLY);
    return database.isOpen() &&
           database.single(QStringLiteral("PRAGMA quick_check")) == QLatin1String("ok") &&
           hasColumns(database, Catalogue::Table::films(), Catalogue::Film::all()) &&
           hasColumns(database, Catalogue::Table::settings(), Catalogue::Setting::all()) &&
           database.single(countOf(Catalogue::Table::settings())) == QLatin1String("1") &&
           database.single(countOf(Catalogue::Table::films())).toInt() > 0;
}

bool replaceOnServer(const CatalogueSession& session, const QString& path, QString* error)
{
    CatalogueRows rows;
    OdbcApi::Connection connection;
    return readCatalogueFile(path, rows, error) && session.openConnection(connection, error) &&
           replaceServerCatalogue(connection, rows, error);
}

FileHold::FileHold(const QString& path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return;
    sqlite3_busy_timeout(m_db, busyWaitMs);
    // Leaving write-ahead-log mode empties the log into the file and removes
    // it; it needs the file to itself, as the replacement does.
    sqlite3_stmt* mode = nullptr;
    const bool rollbackJournal =
        sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = DELETE", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "delete") == 0;
    sqlite3_finalize(mode);
    m_held = rollbackJournal && sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

FileHold::~FileHold()
{
    if (m_held)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

} // namespace CatalogueCopy
