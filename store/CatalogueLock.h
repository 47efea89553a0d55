#pragma once

#include <QString>
#include <vector>

// Keeps a second Pelirex away from a catalogue file that one is already using,
// whichever account runs it: two programs each holding the whole list in memory
// would overwrite each other. The lock ends with the program that holds it,
// however it ends.
//
// It is taken on the list's folder, whose identity no rename of the file
// changes, so that it can stay held while a restore puts another file in the
// catalogue's place; and on the file itself, which is all that earlier
// versions of the program lock, so that they and this one still keep each
// other out.
class CatalogueLock
{
public:
    explicit CatalogueLock(QString databasePath);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    const QString& databasePath() const { return m_path; }

    // False when another running Pelirex holds the catalogue. Called again
    // while held, it makes sure that the file locked is the one now at the
    // path, and locks that one when the file was replaced meanwhile.
    bool tryLock();
    // Locks the file at path, which is about to be renamed over the catalogue:
    // once renamed, it is the catalogue, locked from its first moment there.
    void lockReplacement(const QString& path);
    void unlock();
    static QString alreadyOpenText();

private:
    bool lockFolder();
    bool lockFile();
    bool adoptReplacement(const struct stat& atPath);
    void dropReplacements();

    QString m_path;
    int m_folder = -1;
    int m_file = -1;
    std::vector<int> m_replacements;
};
