#pragma once

#include <QString>

// Keeps a second Pelirex away from a catalogue file that one is already using,
// whichever account runs it: two programs each holding the whole list in memory
// would overwrite each other. The lock is taken on the file itself and ends with
// the program that holds it, however it ends.
class CatalogueLock
{
public:
    explicit CatalogueLock(QString databasePath);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // False when another running Pelirex holds the catalogue.
    bool tryLock();
    void unlock();
    static QString alreadyOpenText();

private:
    QString m_path;
    int m_fd = -1;
};
