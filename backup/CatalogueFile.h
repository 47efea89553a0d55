#pragma once

#include "store/OdbcApi.h"

#include <QString>

// Whether the file at path is a film list of this program: an SQLite database
// that reads back cleanly, with the tables Films and Données and their columns,
// at least one film and exactly one settings row. The file is opened read-only
// and closed again before the answer.
bool isPelirexCatalogue(const QString& path);

// A transaction on the catalogue through a connection of its own. A shared one
// keeps writers away, so a byte copy of the file is consistent; an exclusive
// one also proves that no other program is in the middle of writing to it.
class CatalogueFileLock
{
public:
    enum class Mode { Shared, Exclusive };
    CatalogueFileLock(const QString& connectionText, Mode mode);
    ~CatalogueFileLock();
    CatalogueFileLock(const CatalogueFileLock&) = delete;
    CatalogueFileLock& operator=(const CatalogueFileLock&) = delete;

    bool isHeld() const { return m_held; }

private:
    OdbcApi::Connection m_connection;
    bool m_held = false;
};
