#pragma once

#include "store/OdbcApi.h"

#include <QString>
#include <utility>
#include <vector>

// One film as the printed list shows it.
struct FilmLine {
    QString titre;
    QString duree;
    QString nbCd;
};

// The report's data environment: a read-only connection of its own to the
// program's data source and the one command that lists every film by title.
class DataE
{
public:
    // Opens the connection ListeFilms, runs the command Films and reads its rows
    // once. On failure, error receives a French sentence followed by the driver's
    // own diagnostic.
    bool open(QString* error = nullptr);

    const std::vector<FilmLine>& rsFilms() const { return m_rsFilms; }
    std::vector<FilmLine> takeFilms() { return std::move(m_rsFilms); }
    OdbcApi::Connection& ListeFilms() { return m_listeFilms; }

    static QString filmsCommandText(OdbcApi::Engine engine);

private:
    bool readFilms(QString* error);

    OdbcApi::Connection m_listeFilms;
    std::vector<FilmLine> m_rsFilms;
};
