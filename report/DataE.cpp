/*
 * Reads the films of the catalogue's target through PrintedList into m_rsFilms.
 */
#include "report/DataE.h"

#include "store/CatalogueSession.h"

bool DataE::open(const CatalogueSession& catalogue, QString* error)
{
    return PrintedList::read(catalogue.target(), m_rsFilms, error);
}
