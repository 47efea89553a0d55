#include "services/ProgramSettings.h"

#include <QEventLoop>
#include <QSettings>
#include <qt6keychain/keychain.h>

namespace ProgramSettings
{

namespace
{

std::function<QString()>& passwordSource()
{
    static std::function<QString()> source;
    return source;
}

QSettings settings()
{
    return QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"));
}

QString readKeyring()
{
    QKeychain::ReadPasswordJob job(QStringLiteral("Pelirex"));
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QStringLiteral("SearchPassword"));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

} // namespace

QString searchPassword()
{
    if (passwordSource())
        return passwordSource()();
    return readKeyring();
}

void setSearchPasswordSourceForTests(std::function<QString()> source)
{
    passwordSource() = std::move(source);
}

QString contactAddress()
{
    return settings()
        .value(QStringLiteral("ContactAddress"), QStringLiteral("contact@pelirex.fr"))
        .toString();
}

QString authorCredit()
{
    return settings()
        .value(QStringLiteral("AuthorCredit"),
               QStringLiteral("L'équipe Pelirex    16/02/2002 https://pelirex.fr"))
        .toString();
}

} // namespace ProgramSettings
