/*
 * Gives tests a disk of limited size that can be filled or made read-only, and a second process
 * that holds a SQLite write lock. ScratchDisk mounts a tmpfs over its temporary folder;
 * WriteLockHolder drives a sqlite3 shell through its standard input until release().
 */
#include "tests/support/ScratchDisk.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace
{

// Also passed on each remount, so that the size stays the same.
QByteArray options(qint64 bytes)
{
    return QByteArrayLiteral("size=") + QByteArray::number(bytes) + QByteArrayLiteral(",mode=0777");
}

} // namespace

ScratchDisk::ScratchDisk(qint64 bytes) : m_bytes(bytes)
{
    const QByteArray target = QFile::encodeName(m_folder.path());
    // Mounting needs privileges; when it fails, m_mounted is false and the destructor unmounts
    // nothing.
    m_mounted = ::mount("pelirex-test", target.constData(), "tmpfs", 0, options(bytes).constData()) == 0;
}

ScratchDisk::~ScratchDisk()
{
    // MNT_DETACH takes the mount away even while files on it are open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool ScratchDisk::setReadOnly(bool readOnly)
{
    const unsigned long flags = readOnly ? MS_REMOUNT | MS_RDONLY : MS_REMOUNT;
    return ::mount("pelirex-test", QFile::encodeName(m_folder.path()).constData(), "tmpfs", flags,
                   options(m_bytes).constData()) == 0;
}

bool ScratchDisk::fill()
{
    QFile filler(QDir(path()).filePath(QStringLiteral("remplissage")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    // Each flush pushes the data out of QFile's buffer, where a full disk would go unnoticed.
    // Single bytes then use what a whole block could not.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
    return true;
}

void ScratchDisk::freeSpace()
{
    QFile::remove(QDir(path()).filePath(QStringLiteral("remplissage")));
}

WriteLockHolder::WriteLockHolder(const QString& databasePath) : m_process(std::make_unique<QProcess>())
{
    m_process->start(QStringLiteral("sqlite3"), {databasePath});
    if (!m_process->waitForStarted(10000))
        return;
    // The shell takes its input in order, so the marker is printed after the two statements before
    // it.
    m_process->write("BEGIN IMMEDIATE;\nUPDATE \"Données\" SET autre1 = autre1;\nSELECT 'verrou';\n");
    while (m_process->waitForReadyRead(10000)) {
        if (m_process->readAllStandardOutput().contains("verrou")) {
            m_holding = true;
            return;
        }
    }
}

WriteLockHolder::~WriteLockHolder()
{
    release();
}

// Does nothing once the shell has ended, so the destructor may follow an explicit call.
void WriteLockHolder::release()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->write("ROLLBACK;\n.quit\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_holding = false;
}
