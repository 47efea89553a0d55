/*
 * Times the program's conversion of an Access list and sets it beside a floor made of two parts,
 * an mdb-export run and a plain SQLite insert of the same films. The fixture is made once in a
 * temporary folder, and the converted file is removed between the runs that write it. Two rows are
 * printed, one for time and one for memory; the peak is read before the floor's own work can raise
 * it.
 */
#include "bench/AccessWorkloads.h"

#include "bench/Workloads.h"
#include "jet/AccessFixtures.h"
#include "store/AccessConversion.h"
#include "store/CatalogueScripts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <vector>

namespace
{

// Every film as the bytes the conversion stores: what the bare insert writes.
std::vector<std::vector<QByteArray>> filmBytes(const Jet::Table& films)
{
    std::vector<std::vector<QByteArray>> rows;
    rows.reserve(size_t(films.rowCount()));
    for (qsizetype r = 0; r < films.rowCount(); ++r) {
        std::vector<QByteArray> row;
        // A null value becomes a null QByteArray, which bareInsert binds as SQL NULL.
        for (const QVariant& value : films.row(r))
            row.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The schema, one transaction, one prepared insert: the least a conversion writes.
void bareInsert(const QString& path, const std::vector<std::vector<QByteArray>>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // Makes SQLite wait for the disk at the commit, so that wait counts in the floor.
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, catalogue_scripts::schema, nullptr, nullptr, nullptr);
    // Without one transaction around the loop, every insert would commit and wait for the disk by
    // itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Films (\"Numéro\", Titre, \"Durée\", \"Nb CD\", col1, col2, col3, col4, col5, "
        "col6, col7, col8, col9) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &insert, nullptr);
    for (const std::vector<QByteArray>& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            // Parameters count from 1, hence c + 1. SQLITE_STATIC makes no copy, which is allowed
            // because rows outlives the statement. Nulls are bound explicitly since sqlite3_reset
            // keeps old bindings, and the previous film's value would otherwise be written again.
            if (row[c].isNull())
                sqlite3_bind_null(insert, int(c) + 1);
            else
                sqlite3_bind_text(insert, int(c) + 1, row[c].constData(), int(row[c].size()), SQLITE_STATIC);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void exportToNothing(const QString& access)
{
    QProcess exporter;
    // Without this, QProcess would gather the whole export in memory.
    exporter.setStandardOutputFile(QProcess::nullDevice());
    exporter.start(QStringLiteral("mdb-export"), {access, QStringLiteral("Films")});
    // -1 waits without limit; the default stops waiting after 30 seconds.
    exporter.waitForFinished(-1);
}

} // namespace

void benchmarkAccessConversion(int films, const LoanWorkloads::Timing& timedMedian, const PrintRow& printRow)
{
    QTemporaryDir folder;
    const Jet::Fixture fixture = Jet::benchmarkFixture(films);
    const QString access = Jet::makeFixture(fixture, folder.path());
    const QString converted = QDir(folder.path()).filePath(QStringLiteral("convertie.mdb"));
    const auto removeConverted = [&] { QFile::remove(converted); };
    if (access.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()) {
        printRow(films, QStringLiteral("conversion d'une liste Access Jet 4 (ignorée : mdbtools absent)"), 0,
                 0);
        return;
    }
    // Read before the reset, which starts the peak afresh for the conversion.
    const long before = peakMemoryKilobytes();
    resetPeakMemory();
    const double program =
        timedMedian(removeConverted, [&] { AccessConversion::convert(access, converted, nullptr, nullptr); });
    const long programPeak = peakMemoryKilobytes();
    const double exported = timedMedian([] {}, [&] { exportToNothing(access); });
    // Prepared outside the timed call, so turning the values into bytes does not count as
    // insertion.
    const std::vector<std::vector<QByteArray>> rows = filmBytes(fixture.tables.first());
    const double inserted = timedMedian(removeConverted, [&] { bareInsert(converted, rows); });
    printRow(
        films,
        QStringLiteral("conversion d'une liste Access Jet 4 (SQLite nu : mdb-export %1 ms + insertion %2 ms)")
            .arg(exported, 0, 'f', 1)
            .arg(inserted, 0, 'f', 1),
        program, exported + inserted);
    // Kilobytes become megabytes: before is divided as an integer, so 157000 shows as 153, while
    // programPeak keeps its fraction.
    printRow(films,
             QStringLiteral("mémoire maximale de la conversion Access (Mo), programme (avant : %1 Mo)")
                 .arg(before / 1024),
             double(programPeak) / 1024.0, 0);
}
