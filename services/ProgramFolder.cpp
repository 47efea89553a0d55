#include "services/ProgramFolder.h"

#include "store/ODBC.h"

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

QString databasePath()
{
    return QDir(path()).filePath(QStringLiteral("DIVX.mdb"));
}

QString catalogueConnectionText()
{
    return ODBC::connectionText(ODBC::dataSourceName(), databasePath());
}

} // namespace ProgramFolder
