#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second Pelirex away from a catalogue that one is already using: two
// programs each holding the whole list in memory would overwrite each other.
class CatalogueLock
{
public:
    explicit CatalogueLock(const QString& databasePath);

    // False when another running Pelirex holds the catalogue. A lock left by a
    // program that no longer runs is taken over.
    bool tryLock();
    static QString alreadyOpenText();

private:
    QLockFile m_lock;
};
