#include "services/CatalogueLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{

// The lock lives in the user's runtime folder, named after the catalogue's
// full path, so that it works even beside a catalogue on a read-only medium.
QString lockPath(const QString& databasePath)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    const QString canonical = QFileInfo(databasePath).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder).filePath(QStringLiteral("pelirex-%1.lock").arg(QString::fromLatin1(hash)));
}

} // namespace

CatalogueLock::CatalogueLock(const QString& databasePath) : m_lock(lockPath(databasePath))
{
    // Only a dead owner makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

bool CatalogueLock::tryLock()
{
    if (m_lock.tryLock(0))
        return true;
    // A lock we cannot even create must not keep the user from the films.
    return m_lock.error() != QLockFile::LockFailedError;
}

QString CatalogueLock::alreadyOpenText()
{
    return QStringLiteral("Pelirex est déjà ouvert sur cette liste de films.\r\n"
                          "Utilisez la fenêtre déjà ouverte : deux Pelirex en même temps "
                          "pourraient effacer ce que l'autre a enregistré.");
}
