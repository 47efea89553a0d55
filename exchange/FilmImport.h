#pragma once

#include "exchange/CollectionFile.h"
#include "store/DuplicateKey.h"
#include "store/FilmBatch.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// What an imported file holds, sorted out before anything is written.
struct ImportPlan {
    struct Refusal {
        int line = 0;
        QString reason;
    };

    // A film whose title gives the key of a film already in the list or of
    // one met earlier in the file. Added only when the user says so.
    struct Duplicate {
        int line = 0;
        Film film;
        DuplicateKey::Likeness likeness = DuplicateKey::Likeness::Possible;
        QString otherTitle;
        int otherLine = 0; // the earlier line of the file; 0 for a film of the list
    };

    std::vector<Film> films; // ready to be added; a null text stores no value
    std::vector<Refusal> refused;
    // Loans whose dates could not hold (lent after the import, or due back
    // before they started): added with those dates corrected, as said here.
    std::vector<Refusal> correctedLoans;
    std::vector<Duplicate> duplicates;
    QStringList ignoredColumns;     // headers that feed nothing, the inactive ones among them
    std::vector<int> ignoredValues; // by ignored column, how many records give it a value
    QStringList inactiveColumns;    // headers named after an extra column not in use
    QString recordName =
        QStringLiteral("ligne"); // what the numbers count: lines of a text, records of a collection

    // The films to add, taken out of the plan: the plain ones, and the
    // duplicates when the user wants them too.
    std::vector<Film> filmsToAdd(bool withDuplicates) &&;
};

// Films imported from a CSV file: read and checked by the rules of the film
// dialogs, then handed to the catalogue to be added all together or not at
// all (FilmBatch::add). Shows nothing.
struct ImportColumns;

class FilmImport
{
public:
    using Progress = FilmBatch::Progress;
    using Outcome = FilmBatch::Outcome;

    // One caption per extra column, empty for a column that is not in use;
    // the captions of the columns not in use, so that the summary says why
    // their values are left.
    explicit FilmImport(QStringList extraCaptions, QStringList inactiveCaptions = {});

    // The films of the catalogue, so that reading sets apart those already there:
    // the main list's, read again first when someone else changed the table.
    bool readExistingFilms(CatalogueSession& session, QString* error = nullptr);
    // One film of the catalogue, by its title and running time.
    void addExistingFilm(const Film& film);

    // Sorts the lines of a file's text into films and refusals. Fails, with a
    // French reason, when the text has no header naming the title and the running time.
    Outcome read(const QString& text, ImportPlan& plan, QString* error = nullptr,
                 const Progress& progress = {});

    // The films of another program's collection, checked the same way.
    Outcome read(const CollectionFile::Table& table, ImportPlan& plan, QString* error = nullptr,
                 const Progress& progress = {});

    // "105", "105 min", "1:45", "1h45" and "1H45" all give "1H45"; any other text comes back trimmed.
    static QString normalizedRunningTime(const QString& text);

private:
    using NextRecord = std::function<bool(Csv::Reader::Record&)>;
    Outcome readRecords(const ImportColumns& columns, size_t expectedRecords, const NextRecord& next,
                        const std::function<bool()>& goOn, ImportPlan& plan);
    void setDuplicatesApart(std::vector<Film>& films, const std::vector<int>& lines, ImportPlan& plan);

    struct Known {
        QString title;
        QString runningTime;
        int line = 0;    // 0 for a film of the list
        int earlier = 0; // the place + 1 of the film met before under the same key; 0 for none
    };

    void remember(const QString& key, const QString& title, const QString& runningTime, int line);
    // The closest film met under the film's key, or false when none was.
    bool findDuplicate(const Film& film, const QString& key, ImportPlan::Duplicate& duplicate) const;

    QStringList m_extraCaptions;
    QStringList m_inactiveCaptions;
    // Every film met, in the order met, chained by key from the last one met
    // (place + 1, so that a key not met yet gives 0): one block for 100,000
    // films rather than a list per key.
    std::vector<Known> m_known;
    QHash<QString, int> m_lastOfKey;
};
