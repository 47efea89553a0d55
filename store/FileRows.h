#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Rows of the catalogue file read straight from SQLite, on a connection of
// their own. The ODBC driver copies a whole result before handing over its
// first row, which doubles the time of a long read such as thousands of films
// just imported. Only committed rows are seen.
namespace FileRows
{

// What a query gives: a key, a version and the fields of each row, the
// fields row-major.
struct Appended {
    std::vector<qint64>& keys;
    std::vector<QString>& versions;
    std::vector<QString>& cells;
};

// Appends the rows that sql gives with its one parameter: its first two columns the key
// and the version, then exactly fieldNames, every value text or missing, as
// the driver would read them. Leaves the rows as they were and returns false
// when the file cannot be read or gives anything else; the caller then reads
// through the driver.
bool append(const QString& file, const QString& sql, qint64 param, const QStringList& fieldNames,
            Appended rows);

} // namespace FileRows
