#pragma once

#include <QString>

// Fills a catalogue with `count` deterministic French-like films through the
// program's own ODBC layer, in one transaction.
bool generateFilms(const QString& connectionText, int count, QString* error);

// The film that generateFilms() would write in position `index`.
struct GeneratedFilm {
    QString titre;
    QString duree;
    QString nombre;
    QString realisateur;
    QString genre;
};
GeneratedFilm generatedFilm(int index);
