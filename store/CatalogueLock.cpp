#include "store/CatalogueLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// SQLite guards its transactions with record locks (fcntl) on the same file;
// a whole-file flock lives apart from those and never disturbs them. The
// descriptor stays open while the lock is held: closing another descriptor of
// the file would drop the record locks SQLite holds in this process. The
// descriptor of a file that a restore has replaced is closed when the
// catalogue is opened again, once nothing of this process reads that file.

namespace
{

enum class Flock { Taken, Held, Unsupported };

Flock lockExclusively(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Flock::Taken;
    return errno == EWOULDBLOCK ? Flock::Held : Flock::Unsupported;
}

bool describes(int fd, const struct stat& atPath)
{
    struct stat opened = {};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == atPath.st_dev &&
           opened.st_ino == atPath.st_ino;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

CatalogueLock::CatalogueLock(QString databasePath) : m_path(std::move(databasePath)) {}

CatalogueLock::~CatalogueLock()
{
    unlock();
}

bool CatalogueLock::tryLock()
{
    if (lockFolder() && lockFile())
        return true;
    unlock();
    return false;
}

// A folder that cannot be opened or locked (a file system without locks)
// leaves the file's own lock to keep other programs out.
bool CatalogueLock::lockFolder()
{
    if (m_folder >= 0)
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const Flock taken = lockExclusively(fd);
    if (taken == Flock::Taken) {
        m_folder = fd;
        return true;
    }
    ::close(fd);
    return taken != Flock::Held;
}

// The file at the path may be replaced between its opening and its lock (by
// the restore of an earlier version, which knows no folder lock): a lock
// counts only once the path still names the file locked.
bool CatalogueLock::lockFile()
{
    constexpr int attempts = 5;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct stat atPath = {};
        // A file that cannot even be found is refused by the opening itself, in its own words.
        if (::stat(path.constData(), &atPath) != 0)
            return true;
        if (describes(m_file, atPath) || adoptReplacement(atPath)) {
            dropReplacements();
            return true;
        }
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        const Flock taken = lockExclusively(fd);
        if (taken != Flock::Taken) {
            ::close(fd);
            return taken == Flock::Unsupported;
        }
        if (::stat(path.constData(), &atPath) == 0 && describes(fd, atPath)) {
            closeDescriptor(m_file);
            m_file = fd;
            dropReplacements();
            return true;
        }
        closeDescriptor(fd);
    }
    return false;
}

bool CatalogueLock::adoptReplacement(const struct stat& atPath)
{
    for (auto it = m_replacements.begin(); it != m_replacements.end(); ++it) {
        if (describes(*it, atPath)) {
            closeDescriptor(m_file);
            m_file = *it;
            m_replacements.erase(it);
            return true;
        }
    }
    return false;
}

void CatalogueLock::lockReplacement(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (lockExclusively(fd) == Flock::Taken)
        m_replacements.push_back(fd);
    else
        ::close(fd);
}

void CatalogueLock::dropReplacements()
{
    for (int& fd : m_replacements)
        closeDescriptor(fd);
    m_replacements.clear();
}

void CatalogueLock::unlock()
{
    dropReplacements();
    closeDescriptor(m_file);
    closeDescriptor(m_folder);
}

QString CatalogueLock::alreadyOpenText()
{
    return QStringLiteral("Pelirex est déjà ouvert sur cette liste de films.\r\n"
                          "Utilisez la fenêtre déjà ouverte : deux Pelirex en même temps "
                          "pourraient effacer ce que l'autre a enregistré.");
}
