// Where a converted Access catalogue goes, in an order that a kill cannot break.
#include "store/AccessConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AccessConversion
{

namespace
{

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool syncFolder(const QString& file)
{
    return syncPath(QFileInfo(file).absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The scratch file of a conversion, beside the file it will become; one left by
// a conversion that was killed is simply made again.
QString scratchFor(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral(".%1.conversion").arg(info.fileName()));
}

bool convertToScratch(const QString& accessPath, const QString& scratch, Summary* summary, QString* error)
{
    QFile::remove(scratch);
    QFile::remove(scratch + QStringLiteral("-journal"));
    if (!convert(accessPath, scratch, summary, error))
        return false;
    if (syncPath(scratch, O_RDONLY))
        return true;
    QFile::remove(scratch);
    setError(error,
             QStringLiteral("Le fichier Access « %1 » n'a pas pu être converti : la nouvelle liste n'a "
                            "pas pu être enregistrée sur le disque.\r\nIl n'a pas été modifié.")
                 .arg(QDir::toNativeSeparators(accessPath)));
    return false;
}

// A second name for the file, never over an existing one: a hard link where
// the file system has them, a synced copy elsewhere (QFile::rename never replaces).
bool addName(const QString& existing, const QString& name)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const QString scratch = scratchFor(name);
    QFile::remove(scratch);
    const bool placed = QFile::copy(existing, scratch) && syncPath(scratch, O_RDONLY) &&
                        !QFileInfo::exists(name) && QFile::rename(scratch, name);
    QFile::remove(scratch);
    return placed;
}

// « DIVX (Access).mdb », or the first of « DIVX (Access) 2.mdb »... that is free
// (or already names the original: a conversion killed after keeping it).
QString keepOriginal(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            info.dir().filePath(n == 1 ? QStringLiteral("%1 (Access)%2").arg(stem, suffix)
                                       : QStringLiteral("%1 (Access) %2%3").arg(stem).arg(n).arg(suffix));
        if (sameFile(name, databasePath))
            return name;
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        if (addName(databasePath, name))
            return name;
        if (!QFileInfo::exists(name))
            return {}; // the folder takes no new name
    }
    return {};
}

QString notPlaced(const QString& accessPath, const QString& why)
{
    return QStringLiteral(
               "Le fichier Access « %1 » n'a pas pu être remplacé par sa conversion : %2\r\nIl n'a "
               "pas été modifié.")
        .arg(QDir::toNativeSeparators(accessPath), why);
}

} // namespace

bool convertInPlace(const QString& databasePath, Summary* summary, QString* keptAs, QString* error)
{
    const QString scratch = scratchFor(databasePath);
    if (!convertToScratch(databasePath, scratch, summary, error))
        return false;
    // First the original gets its second name, then the conversion takes the
    // first: in between, the Access file is still the list and is converted again.
    const QString kept = keepOriginal(databasePath);
    if (kept.isEmpty() || !syncFolder(databasePath)) {
        QFile::remove(scratch);
        setError(error,
                 notPlaced(databasePath, QStringLiteral("l'original n'a pas pu être mis de côté dans le "
                                                        "même dossier (dossier en lecture seule ?).")));
        return false;
    }
    if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(databasePath).constData()) != 0) {
        QFile::remove(scratch);
        setError(error,
                 notPlaced(databasePath, QStringLiteral("la liste convertie n'a pas pu prendre son nom.")));
        return false;
    }
    syncFolder(databasePath);
    if (keptAs)
        *keptAs = kept;
    return true;
}

bool convertToNewFile(const QString& accessPath, const QString& newPath, Summary* summary, QString* error)
{
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        setError(error, QStringLiteral("Le fichier « %1 » existe déjà : il n'a pas été remplacé.")
                            .arg(QDir::toNativeSeparators(newPath)));
        return false;
    }
    const QString scratch = scratchFor(newPath);
    if (!convertToScratch(accessPath, scratch, summary, error))
        return false;
    const bool placed = addName(scratch, newPath);
    QFile::remove(scratch);
    syncFolder(newPath);
    if (!placed)
        setError(error,
                 QStringLiteral("La liste convertie n'a pas pu être écrite sous le nom « %1 » (le fichier "
                                "existe déjà, ou le dossier ne peut pas être écrit).")
                     .arg(QDir::toNativeSeparators(newPath)));
    return placed;
}

} // namespace AccessConversion
