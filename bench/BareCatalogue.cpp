/*
 * Reads, sorts, searches and changes the Films table through direct SQLite calls. load copies the
 * films into memory as text and works out their French sort keys once, so later sorts compare
 * ready keys without going back to the database. The methods that insert, update or delete change
 * only the database, and the rows in memory follow at the next load. Searches and the report read
 * the table afresh.
 */
#include "bench/BareCatalogue.h"

#include "store/FrenchCollation.h"
#include "store/sqlite/SqlFunctions.h"

#include <QList>

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace
{

// The text is asked for before its length, so the length is that of the UTF-8 form. SQL NULL gives
// a null pointer and becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because bytes is gone when this
    // function returns.
    sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

BareCatalogue::BareCatalogue(const QString& path) : m_collation(std::make_unique<FrenchCollation>())
{
    // Opened without the create flag, so a missing file is not made anew.
    sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    // pelirex_upper and the FRENCH collation are not part of SQLite; the connection must know them
    // before search and readForReport prepare their statements.
    registerPelirexFunctions(m_db);
    run("PRAGMA synchronous=FULL");
}

BareCatalogue::~BareCatalogue()
{
    // sqlite3_close refuses while a statement is still open, so each method finalizes its own.
    sqlite3_close(m_db);
}

void BareCatalogue::run(const char* sql)
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void BareCatalogue::load()
{
    m_rows.clear();
    sqlite3_stmt* statement = nullptr;
    // The rowid takes column 0 and moves the table's columns up by one: the title is column 2 here
    // but fields[1] in the row.
    sqlite3_prepare_v2(m_db, "SELECT rowid, * FROM Films", -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row row;
        row.key = sqlite3_column_int64(statement, 0);
        for (int c = 1; c < columns; ++c)
            row.fields.push_back(columnText(statement, c));
        m_rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(m_db, "SELECT * FROM \"Données\"", -1, &statement, nullptr);
    // Only the first row is read, and without one m_settings keeps its earlier content.
    if (sqlite3_step(statement) == SQLITE_ROW) {
        m_settings.clear();
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            m_settings.push_back(columnText(statement, c));
    }
    sqlite3_finalize(statement);
    for (Row& row : m_rows) {
        row.titleKey = m_collation->sortKey(QString::fromStdString(row.fields[1]));
        row.durationKey = m_collation->sortKey(QString::fromStdString(row.fields[2]));
    }
    sortByTitles();
}

void BareCatalogue::sortBy(bool titlesFirst)
{
    std::sort(m_rows.begin(), m_rows.end(), [titlesFirst](const Row& a, const Row& b) {
        // The chosen key leads, the other settles ties, and the rowid comes last. Two films alike
        // in title and running time with rowids 7 and 12 therefore always stand in that order,
        // although std::sort is not stable.
        const int first = titlesFirst ? a.titleKey.compare(b.titleKey) : a.durationKey.compare(b.durationKey);
        if (first != 0)
            return first < 0;
        const int second =
            titlesFirst ? a.durationKey.compare(b.durationKey) : a.titleKey.compare(b.titleKey);
        return second != 0 ? second < 0 : a.key < b.key;
    });
}

void BareCatalogue::sortByTitles()
{
    sortBy(true);
}

void BareCatalogue::sortByDurations()
{
    sortBy(false);
}

void BareCatalogue::insertFilm(const QString& title, const QString& runningTime, const QString& cdCount)
{
    // With no BEGIN around it, the insert is a transaction of its own and waits for the disk,
    // unlike the lines of importCsv.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES (?, ?, ?)", -1,
                       &statement, nullptr);
    bindText(statement, 1, title);
    bindText(statement, 2, runningTime);
    bindText(statement, 3, cdCount);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

void BareCatalogue::importCsv(const QByteArray& csv)
{
    // One transaction for the whole import, so the disk is waited for at the commit and not at
    // every film.
    run("BEGIN");
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES (?, ?, '1')", -1,
                       &statement, nullptr);
    const QList<QByteArray> lines = csv.split('\n');
    // Starts at 1 to pass over the heading line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The last comma separates the minutes, so a title may hold commas: "Le bon, la brute,161"
        // gives the title "Le bon, la brute" and 161 minutes, stored as 2H41. A line without a
        // comma, such as the empty one after a final newline, is skipped.
        const qsizetype comma = lines.at(i).lastIndexOf(',');
        if (comma < 0)
            continue;
        const int minutes = lines.at(i).mid(comma + 1).toInt();
        bindText(statement, 1, QString::fromUtf8(lines.at(i).left(comma)));
        // The minutes are padded to two digits: 125 becomes 2H05, not 2H5.
        bindText(statement, 2,
                 QStringLiteral("%1H%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
        sqlite3_step(statement);
        // A statement that has been stepped must be reset before SQLite accepts new bindings for
        // the next line.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    run("COMMIT");
}

void BareCatalogue::deleteFilmsTitledLike(const QString& pattern)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "DELETE FROM Films WHERE Titre LIKE ?", -1, &statement, nullptr);
    // Bound as it comes, so % and _ in the pattern act as wildcards.
    bindText(statement, 1, pattern);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

// key is the rowid that load keeps in each row; one that matches no film changes nothing.
void BareCatalogue::updateFilm(long long key, const QString& title)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "UPDATE Films SET Titre = ? WHERE rowid = ?", -1, &statement, nullptr);
    bindText(statement, 1, title);
    sqlite3_bind_int64(statement, 2, key);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

void BareCatalogue::deleteFilm(long long key)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "DELETE FROM Films WHERE rowid = ?", -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, key);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

int BareCatalogue::search(const QString& pattern, bool byTitle)
{
    sqlite3_stmt* statement = nullptr;
    // Only the column goes through pelirex_upper, so the caller must pass a pattern already in
    // upper case.
    const char* sql =
        byTitle ? "SELECT * FROM Films WHERE pelirex_upper(Titre) LIKE ? ORDER BY Titre COLLATE FRENCH"
                : "SELECT * FROM Films WHERE pelirex_upper(\"Durée\") LIKE ? ORDER BY \"Durée\"";
    sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    bindText(statement, 1, pattern);
    int count = 0;
    std::vector<std::pair<std::string, std::string>> results;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The texts are copied out although only the count is returned, so a search includes
        // fetching its results.
        results.emplace_back(columnText(statement, 1), columnText(statement, 2));
        ++count;
    }
    sqlite3_finalize(statement);
    return count;
}

int BareCatalogue::readForReport()
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, "select * from Films order by Titre collate FRENCH", -1, &statement, nullptr);
    std::vector<std::array<std::string, 3>> lines;
    // No rowid is selected here, so the title is column 1, followed by the running time and the
    // number of CDs.
    while (sqlite3_step(statement) == SQLITE_ROW)
        lines.push_back({columnText(statement, 1), columnText(statement, 2), columnText(statement, 3)});
    sqlite3_finalize(statement);
    return static_cast<int>(lines.size());
}
