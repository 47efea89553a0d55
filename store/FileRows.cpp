/*
 * Runs one query on a read-only SQLite connection and adds its rows to the caller's vectors.
 * append opens the file, prepares and binds the query, checks the column names, then lets readRows
 * collect the rows through textAt. A failure at any step returns false with the vectors at their
 * former lengths.
 */
#include "store/FileRows.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace FileRows
{

namespace
{

constexpr int leadingColumns = 2; // the key, the version

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Database openedForReading(const QString& file)
{
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a handle even when opening fails, so it is owned before the result
    // is checked and gets closed either way.
    Database database(db);
    if (opened != SQLITE_OK)
        return nullptr;
    // Another program's commit holds the file a moment.
    constexpr int busyMs = 2000;
    sqlite3_busy_timeout(db, busyMs);
    return database;
}

bool namesMatch(sqlite3_stmt* statement, const QStringList& fieldNames)
{
    if (sqlite3_column_count(statement) != leadingColumns + fieldNames.size())
        return false;
    for (int field = 0; field < fieldNames.size(); ++field) {
        if (QString::fromUtf8(sqlite3_column_name(statement, leadingColumns + field)) != fieldNames.at(field))
            return false;
    }
    return true;
}

// A text, a whole number or a missing value as the driver gives it; false
// for a real number or a blob, which the driver spells its own way.
bool textAt(sqlite3_stmt* statement, int column, QString& value)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        // A missing value becomes a null QString, which isNull() tells from an empty text.
        value = QString();
        return true;
    case SQLITE_INTEGER:
        value = QString::number(sqlite3_column_int64(statement, column));
        return true;
    case SQLITE_TEXT:
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                  sqlite3_column_bytes(statement, column));
        return true;
    default:
        return false;
    }
}

bool readRows(sqlite3_stmt* statement, qsizetype fields, Appended& rows)
{
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER)
            return false;
        rows.keys.push_back(sqlite3_column_int64(statement, 0));
        QString version;
        if (!textAt(statement, 1, version))
            return false;
        rows.versions.push_back(std::move(version));
        for (int field = 0; field < fields; ++field) {
            QString value;
            if (!textAt(statement, leadingColumns + field, value))
                return false;
            rows.cells.push_back(std::move(value));
        }
    }
    // The loop also ends on an error, such as a file still busy after the wait. Only SQLITE_DONE
    // means that the result was read to its end.
    return step == SQLITE_DONE;
}

} // namespace

bool append(const QString& file, const QString& sql, qint64 param, const QStringList& fieldNames,
            Appended rows)
{
    const Database db = openedForReading(file);
    if (!db)
        return false;
    sqlite3_stmt* prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.get(), text.constData(), static_cast<int>(text.size()), &prepared, nullptr) !=
        SQLITE_OK)
        return false;
    // Declared after db, so it is finalized first: sqlite3_close refuses a connection that still
    // has statements.
    const Statement statement(prepared);

    const size_t rowsBefore = rows.keys.size();
    const size_t cellsBefore = rows.cells.size();
    if (sqlite3_bind_int64(prepared, 1, param) == SQLITE_OK && namesMatch(prepared, fieldNames) &&
        readRows(prepared, fieldNames.size(), rows))
        return true;
    // Reading may have stopped inside a row, with its key added but not its version or all its
    // cells, so the vectors are cut back to the marks. Keys and versions share one mark, which
    // requires them to be equally long on entry.
    rows.keys.resize(rowsBefore);
    rows.versions.resize(rowsBefore);
    rows.cells.resize(cellsBefore);
    return false;
}

} // namespace FileRows
