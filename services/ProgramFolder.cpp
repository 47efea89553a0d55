#include "services/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFolder
{

namespace
{

QString& overridePath()
{
    static QString folder;
    return folder;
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

QString sqliteExtensionPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pelirexsql.so"));
}

QString databasePath()
{
    return QDir(path()).filePath(QStringLiteral("DIVX.mdb"));
}

} // namespace ProgramFolder
