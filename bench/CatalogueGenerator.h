#pragma once

#include <QString>

// Fills a catalogue with `count` deterministic French-like films through the
// program's own ODBC layer, in one transaction: director and genre for a third
// of them, or with allExtras a value in each of the nine extra columns.
bool generateFilms(const QString& connectionText, int count, QString* error, bool allExtras = false);

// The film that generateFilms() would write in position `index`.
struct GeneratedFilm {
    QString title;
    QString runningTime;
    QString cdCount;
    QString director;
    QString genre;
};
GeneratedFilm generatedFilm(int index);
// The value of extra column 1 to 9 for the film in position `index` when every
// column is filled, as a user's own columns hold them: director, genre, year,
// country, language, medium, box, mark, borrower.
QString generatedExtra(int index, int column);
