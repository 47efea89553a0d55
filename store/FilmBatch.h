#pragma once

#include "store/Film.h"

#include <QString>
#include <functional>
#include <vector>

class CatalogueSession;

// Films added all together (an import), through the main list's connection:
// the list then takes in the new rows alone (CatalogueSession::takeAddedFilms).
namespace FilmBatch
{

// Told how far the work is; returns false to stop it.
using Progress = std::function<bool(qint64 done, qint64 total)>;
enum class Outcome { Done, Cancelled, Failed };

// Adds the films in one transaction: all of them, or none when it fails or is
// stopped. Null values are stored as missing ones.
Outcome add(CatalogueSession& session, const std::vector<Film>& films, QString* error = nullptr,
            const Progress& progress = {});

} // namespace FilmBatch
