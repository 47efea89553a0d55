#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// Writes small Access databases (Jet 3, Access 97; Jet 4, Access 2000-2003)
// for the tests: the system catalogue, one table definition per table, data
// pages and long-value pages. No index is written: readers scan the pages.
namespace Jet
{

enum class Version { Jet3, Jet4 };
enum class Type { Text, Memo, Long, Integer, Boolean, Double, DateTime };

struct Column {
    QString name;
    Type type = Type::Text;
    bool autoNumber = false; // a Long counter, as a table's key usually is
};

// A null QVariant is a null value (a null Yes/No column reads as No). Text and
// Memo take strings, Long and Integer whole numbers, Boolean a bool, Double a
// number, DateTime a QDateTime (whole seconds, from 1899-12-30, the day a
// time without a date has).
using Row = QVariantList;

struct Table {
    QString name;
    QList<Column> columns;
    QList<Row> rows;
    // Rows made one at a time instead of held in `rows`, for large tables:
    // rowCount rows, row i being makeRow(i).
    qsizetype generatedRows = 0;
    std::function<Row(qsizetype)> makeRow;

    qsizetype rowCount() const { return makeRow ? generatedRows : rows.size(); }
    Row row(qsizetype i) const { return makeRow ? makeRow(i) : rows.at(i); }
};

struct Options {
    Version version = Version::Jet4;
    // Jet 4 only: text stored one byte per character where that is shorter
    // (the 0xFF 0xFE form); Jet 3 text is always code page 1252.
    bool compressedText = false;
    // A database password, stored masked in the header as Access does.
    // Readers that ignore it (mdbtools does) still read the tables.
    QString password;
    // Non-zero: every page after the first is RC4-scrambled with this key, as
    // an "encoded" database is.
    quint32 encodingKey = 0;
};

bool writeDatabase(const QString& path, const QList<Table>& tables, const Options& options,
                   QString* error = nullptr);

} // namespace Jet
