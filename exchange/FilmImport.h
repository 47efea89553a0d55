#pragma once

#include "store/FilmBatch.h"

#include <QSet>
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

    std::vector<Film> films; // ready to be added; a null text stores no value
    std::vector<Refusal> refused;
    int duplicates = 0; // films already in the list, or met earlier in the file
    QStringList ignoredColumns;
};

// Films imported from a CSV file: read and checked by the rules of the film
// dialogs, then handed to the catalogue to be added all together or not at
// all (FilmBatch::add). Shows nothing.
class FilmImport
{
public:
    using Progress = FilmBatch::Progress;
    using Outcome = FilmBatch::Outcome;

    // One caption per extra column, empty for a column that is not in use.
    explicit FilmImport(QStringList extraCaptions);

    // The films of the catalogue, so that reading skips those already there.
    bool readExistingFilms(const CatalogueSession& session, QString* error = nullptr);
    void addExistingFilm(const QString& titre, const QString& duree);

    // Sorts the lines of a file's text into films and refusals. Fails, with a
    // French reason, when the text has no header naming the title and the running time.
    Outcome read(const QString& text, ImportPlan& plan, QString* error = nullptr,
                 const Progress& progress = {});

    // "105", "1:45", "1h45" and "1H45" all give "1H45"; any other text comes back trimmed.
    static QString normalizedRunningTime(const QString& text);

private:
    QStringList m_extraCaptions;
    QSet<std::pair<QString, QString>> m_known; // title and running time of every film met
};
