#pragma once

#include <QString>
#include <vector>

struct CatalogueTarget;

namespace OdbcApi
{
class Connection;
}

// One film as the printed list shows it.
struct FilmLine {
    QString titre;
    QString duree;
    QString nbCd;
    QString borrower{}; // who has the film now; empty when it is not lent

    // The title as the list prints it: a lent film says to whom.
    QString printedTitle() const;
};

namespace PrintedList
{

// Every film of the catalogue in French title order, read once through a
// connection of its own on which the database refuses every write. On
// failure, error receives a French sentence followed by the driver's own
// diagnostic, and films is left empty.
bool read(const CatalogueTarget& catalogue, std::vector<FilmLine>& films, QString* error = nullptr);

// The connection read() reads through: opened on the catalogue, then told to
// refuse every write. On failure, error as for read().
bool openReadOnly(const CatalogueTarget& catalogue, OdbcApi::Connection& connection,
                  QString* error = nullptr);

} // namespace PrintedList
