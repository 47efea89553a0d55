#pragma once

#include "store/OdbcApi.h"

#include <QString>

// Whether the file at path is a film list of this program: an SQLite database
// that reads back cleanly, with the tables Films and Données and their columns,
// at least one film and exactly one settings row. The file is opened read-only
// and closed again before the answer.
bool isPelirexCatalogue(const QString& path);

// A read transaction on the catalogue through a connection of its own: while
// it is held no writer can change the file, so a byte copy of it is consistent.
class CatalogueReadLock
{
public:
    explicit CatalogueReadLock(const QString& connectionText);
    ~CatalogueReadLock();
    CatalogueReadLock(const CatalogueReadLock&) = delete;
    CatalogueReadLock& operator=(const CatalogueReadLock&) = delete;

    bool isHeld() const { return m_held; }

private:
    odbc::Connection m_connection;
    bool m_held = false;
};
