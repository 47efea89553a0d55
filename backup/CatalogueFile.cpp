#include "backup/CatalogueFile.h"

#include "store/Catalogue.h"
#include "store/sqlite/SqlFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

namespace
{

class ReadOnlyDatabase
{
public:
    explicit ReadOnlyDatabase(const QString& path)
    {
        // No URI flag: the name is a plain file name, whatever characters it holds.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK)
            registerPelirexFunctions(m_db);
    }
    ~ReadOnlyDatabase() { sqlite3_close(m_db); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // Every value of the first column of the statement's rows; false on any error.
    bool column(const QString& sql, QStringList& values) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    QString single(const QString& sql) const
    {
        QStringList values;
        return column(sql, values) && values.size() == 1 ? values.first() : QString();
    }

private:
    sqlite3* m_db = nullptr;
};

QString countOf(const QString& table)
{
    return QStringLiteral("SELECT count(*) FROM %1").arg(Catalogue::quoted(table));
}

// Field names are matched without regard to case, as everywhere in the program.
bool hasColumns(const ReadOnlyDatabase& database, const QString& table, const QStringList& required)
{
    QStringList names;
    QString quotedTable = table;
    quotedTable.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!database.column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(quotedTable), names))
        return false;
    QSet<QString> present;
    for (const QString& name : names)
        present.insert(name.toLower());
    for (const QString& name : required) {
        if (!present.contains(name.toLower()))
            return false;
    }
    return true;
}

} // namespace

bool isPelirexCatalogue(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const ReadOnlyDatabase database(path);
    return database.single("PRAGMA quick_check") == QLatin1String("ok") &&
           hasColumns(database, Catalogue::Table::films(), Catalogue::Film::all()) &&
           hasColumns(database, Catalogue::Table::settings(), Catalogue::Setting::all()) &&
           database.single(countOf(Catalogue::Table::settings())) == QLatin1String("1") &&
           database.single(countOf(Catalogue::Table::films())).toInt() > 0;
}

CatalogueFileLock::CatalogueFileLock(const QString& connectionText, Mode mode)
{
    if (!m_connection.open(connectionText))
        return;
    OdbcApi::Statement statement(m_connection);
    if (mode == Mode::Exclusive) {
        m_held = statement.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        return;
    }
    // A deferred transaction takes its shared lock with the first read and keeps
    // it until the transaction ends.
    m_held = statement.execute(QStringLiteral("BEGIN")) &&
             statement.execute(countOf(Catalogue::Table::settings())) && statement.fetch();
}

CatalogueFileLock::~CatalogueFileLock()
{
    if (!m_connection.isOpen())
        return;
    OdbcApi::Statement statement(m_connection);
    statement.execute(QStringLiteral("ROLLBACK"));
}
