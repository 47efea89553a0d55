#pragma once

#include <QString>
#include <functional>

class CatalogueSession;
struct sqlite3;

// Copies of the whole catalogue, to back it up and to put a backup in its
// place. Copies of a file go through SQLite, never by its bytes alone: a
// catalogue in write-ahead-log mode keeps its latest films in its -wal file
// until they are checkpointed.
namespace CatalogueCopy
{

// Writes every film and the settings of the list on the server that the
// session has open, as one transaction reads them, into a new catalogue file at
// path, in rollback-journal mode.
bool copyServerList(const CatalogueSession& session, const QString& path, QString* error = nullptr);

// A whole copy of the SQLite file at source, whatever its journal mode, into a
// new file at path in rollback-journal mode.
bool copyFile(const QString& source, const QString& path, QString* error = nullptr);

// Whether both paths name one file (through links too).
bool isSameFile(const QString& first, const QString& second);

// Whether the file at path is a film list of this program: an SQLite database
// that reads back cleanly, with the tables Films and Données and their columns,
// at least one film and exactly one settings row. The file is opened read-only
// and closed again before the answer.
bool isCatalogue(const QString& path);

// Replaces the films and settings of the list on the server with those of the
// catalogue file at path, in one transaction.
bool replaceOnServer(const CatalogueSession& session, const QString& path, QString* error = nullptr);

// Holds the closed catalogue file while it is replaced: no other program is
// in the middle of writing to it (its journal would be played back into the
// new file) nor can start to, and a write-ahead log of it has been emptied
// into the file and removed, so that nothing of it is read into the new one.
class FileHold
{
public:
    explicit FileHold(const QString& path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool isHeld() const { return m_held; }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace CatalogueCopy
