#include "store/CatalogueLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// SQLite guards its transactions with record locks (fcntl) on the same file;
// a whole-file flock lives apart from those and never disturbs them. The
// descriptor stays open while the lock is held: closing another descriptor of
// the file would drop the record locks SQLite holds in this process.
CatalogueLock::CatalogueLock(QString databasePath) : m_path(std::move(databasePath)) {}

CatalogueLock::~CatalogueLock()
{
    unlock();
}

bool CatalogueLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot even be opened is refused by the opening itself, in its own words.
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

void CatalogueLock::unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

QString CatalogueLock::alreadyOpenText()
{
    return QStringLiteral("Pelirex est déjà ouvert sur cette liste de films.\r\n"
                          "Utilisez la fenêtre déjà ouverte : deux Pelirex en même temps "
                          "pourraient effacer ce que l'autre a enregistré.");
}
