#pragma once

#include "store/PrintedList.h"

#include <QString>
#include <utility>
#include <vector>

class CatalogueSession;

// The report's data environment: every film of the catalogue by title, read
// once through a read-only connection of the catalogue's own.
class DataE
{
public:
    // Reads the films. On failure, error receives a French sentence followed
    // by the driver's own diagnostic.
    bool open(const CatalogueSession& catalogue, QString* error = nullptr);

    const std::vector<FilmSummary>& rsFilms() const { return m_rsFilms; }
    std::vector<FilmSummary> takeFilms() { return std::move(m_rsFilms); }

private:
    std::vector<FilmSummary> m_rsFilms;
};
