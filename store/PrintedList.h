#pragma once

#include "store/Film.h"

#include <QString>
#include <vector>

struct CatalogueTarget;

namespace OdbcApi
{
class Connection;
}

namespace PrintedList
{

// Every film of the catalogue in French title order, read once through a
// connection of its own on which the database refuses every write. On
// failure, error receives a French sentence followed by the driver's own
// diagnostic, and films is left empty. Each film with its number, title,
// running time, CD count and borrower.
bool read(const CatalogueTarget& catalogue, std::vector<FilmSummary>& films, QString* error = nullptr);

// The connection read() reads through: opened on the catalogue, then told to
// refuse every write. On failure, error as for read().
bool openReadOnly(const CatalogueTarget& catalogue, OdbcApi::Connection& connection,
                  QString* error = nullptr);

} // namespace PrintedList
