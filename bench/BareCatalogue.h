#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class FrenchCollation;

// The same work as the program, done with the bare SQLite C API on the same
// file: the yardstick of the benchmark.
class BareCatalogue
{
public:
    explicit BareCatalogue(const QString& path);
    ~BareCatalogue();
    BareCatalogue(const BareCatalogue&) = delete;
    BareCatalogue& operator=(const BareCatalogue&) = delete;

    // Reads every film and the settings row, then sorts by title and running time.
    void load();
    void sortByTitles();
    void sortByDurations();
    void insertFilm(const QString& title, const QString& runningTime, const QString& cdCount);
    void updateFilm(long long key, const QString& title);
    void deleteFilm(long long key);
    // The "title,minutes" lines of a CSV text after its header, added in one transaction.
    void importCsv(const QByteArray& csv);
    void deleteFilmsTitledLike(const QString& pattern);
    // One search keystroke: the query, every row read.
    int search(const QString& pattern, bool byTitle);
    // The printed list's query, every row read.
    int readForReport();
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    long long keyAt(int row) const { return m_rows[static_cast<size_t>(row)].key; }

private:
    struct Row {
        long long key = 0;
        std::vector<std::string> fields;
        QByteArray titleKey;
        QByteArray durationKey;
    };
    void run(const char* sql);
    void sortBy(bool titlesFirst);

    sqlite3* m_db = nullptr;
    std::unique_ptr<FrenchCollation> m_collation;
    std::vector<Row> m_rows;
    std::vector<std::string> m_settings;
};
