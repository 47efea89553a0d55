#pragma once

#include "jet/JetWriter.h"

#include <QByteArray>
#include <QString>

namespace Jet
{

// Reads a file back with mdbtools' own programs (mdb-ver, mdb-tables,
// mdb-export) and compares it with what it should hold: the version, the
// user tables in order, each table's column names and every row, text byte
// for byte. A test checks each file it makes this way before using it, so
// that the writer and a reader under test cannot agree on a mistake.
// mdb-export cannot tell an empty text from a null: both compare as null.
bool checkWithMdbtools(const QString& path, Version version, const QList<Table>& expected,
                       QString* error = nullptr);

// The arguments given to mdb-export before the file and the table: tab between
// values, no quotes, C escapes for tab, line ends and backslash, \N for null,
// dates as 2001-04-25 20:30:15.
QStringList mdbExportArguments();

// What mdb-export prints for the table with those arguments, header included.
QByteArray expectedExport(const Table& table);

} // namespace Jet
