#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace OdbcApi
{
class Connection;
}

// A film read from an imported file, with the values it will be stored with.
struct ImportedFilm {
    QString titre;
    QString duree;
    QString nbCd;
    QStringList extras; // by extra column; a null text stores no value
};

// What an imported file holds, sorted out before anything is written.
struct ImportPlan {
    struct Refusal {
        int line = 0;
        QString reason;
    };

    std::vector<ImportedFilm> films; // ready to be added
    std::vector<Refusal> refused;
    int duplicates = 0; // films already in the list, or met earlier in the file
    QStringList ignoredColumns;
};

// Films imported from a CSV file: read and checked by the rules of the film
// dialogs, then added to the catalogue all together or not at all. Shows nothing.
class FilmImport
{
public:
    // Told how far the work is; returns false to stop it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    enum class Outcome { Done, Cancelled, Failed };

    // One caption per extra column, empty for a column that is not in use.
    explicit FilmImport(QStringList extraCaptions);

    // The films of the catalogue, so that reading skips those already there.
    bool readExistingFilms(OdbcApi::Connection& connection, QString* error = nullptr);
    void addExistingFilm(const QString& titre, const QString& duree);

    // Sorts the lines of a file's text into films and refusals. Fails, with a
    // French reason, when the text has no header naming the title and the running time.
    Outcome read(const QString& text, ImportPlan& plan, QString* error = nullptr,
                 const Progress& progress = {});

    // Adds films in one transaction; nothing is stored when it fails or is stopped.
    static Outcome store(OdbcApi::Connection& connection, const std::vector<ImportedFilm>& films,
                         QString* error = nullptr, const Progress& progress = {});

    // "105", "1:45", "1h45" and "1H45" all give "1H45"; any other text comes back trimmed.
    static QString normalizedRunningTime(const QString& text);

private:
    QStringList m_extraCaptions;
    QSet<std::pair<QString, QString>> m_known; // title and running time of every film met
};
