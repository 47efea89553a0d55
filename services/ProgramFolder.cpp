/*
 * Decides which folder holds the catalogue and fills it from a template when it has none.
 * databasePath() works the folder out again at each call; provideCatalogue() takes that path,
 * chooses a template and hands both to createFromTemplate(), which writes a temporary file and
 * renames it. A folder set by setPathForTests() stands for the program folder and rules out the
 * user's folder, so it has to be set before a path is asked for.
 */
#include "services/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace ProgramFolder
{

namespace
{

const auto catalogueName = QStringLiteral("DIVX.mdb");

// Empty means that no test folder is set.
QString& overridePath()
{
    static QString folder;
    return folder;
}

QString besideProgram(const QString& relativePath)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relativePath));
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString installedTemplatePath()
{
    return besideProgram(QStringLiteral(PELIREX_INSTALLED_TEMPLATE));
}

QString cannotCreateText(const QString& folder)
{
    return QStringLiteral("Pelirex n'a pas pu créer votre liste de films dans le dossier « %1 ». "
                          "Vérifiez que ce dossier peut être écrit.")
        .arg(QDir::toNativeSeparators(folder));
}

bool writeCopy(const QString& templatePath, QTemporaryFile& copy)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly) || !copy.open())
        return false;
    const QByteArray content = source.readAll();
    // The data must reach the disk before the caller renames the file; a short write counts as a
    // failure.
    return source.error() == QFileDevice::NoError && copy.write(content) == content.size() && copy.flush() &&
           ::fsync(copy.handle()) == 0;
}

} // namespace

QString path()
{
    return overridePath().isEmpty() ? QCoreApplication::applicationDirPath() : overridePath();
}

void setPathForTests(const QString& folder)
{
    overridePath() = folder;
}

QString databasePath()
{
    const QString folder = overridePath().isEmpty() ? catalogueFolder(path(), userDataFolder()) : path();
    return QDir(folder).filePath(catalogueName);
}

QString catalogueFolder(const QString& programFolder, const QString& userDataFolder)
{
    const bool holdsOne = QFileInfo::exists(QDir(programFolder).filePath(catalogueName));
    // A program folder that holds a catalogue but cannot be written gives the user's folder; its
    // catalogue then serves provideCatalogue() as the template.
    return holdsOne && QFileInfo(programFolder).isWritable() ? programFolder : userDataFolder;
}

bool provideCatalogue(QString* message)
{
    const QString database = databasePath();
    if (QFileInfo::exists(database))
        return true;
    const QString ownCatalogue = QDir(path()).filePath(catalogueName);
    if (ownCatalogue == database)
        return true; // a program folder without its file: the first start says so
    const QString templatePath = QFileInfo::exists(ownCatalogue) ? ownCatalogue : installedTemplatePath();
    if (!QFileInfo::exists(templatePath)) {
        *message = QStringLiteral("Pelirex ne trouve pas sa liste de départ « %1 ». "
                                  "Installez le programme à nouveau.")
                       .arg(QDir::toNativeSeparators(templatePath));
        return false;
    }
    return createFromTemplate(templatePath, database, message);
}

bool createFromTemplate(const QString& templatePath, const QString& databasePath, QString* message)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    // Created beside the target, so the rename stays within one file system. The file itself
    // appears only at open() in writeCopy(), after mkpath() has made the folder.
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".DIVX.mdb-XXXXXX")));
    const bool copied = QDir().mkpath(folder) && writeCopy(templatePath, copy) &&
                        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename() never replaces: a start running alongside may have made it first.
    if (copied && copy.rename(databasePath))
        copy.setAutoRemove(false);
    // The target's presence decides, not the rename: when another start came first, this copy
    // removes itself and the result is still true.
    if (QFileInfo::exists(databasePath))
        return true;
    *message = cannotCreateText(folder);
    return false;
}

} // namespace ProgramFolder
