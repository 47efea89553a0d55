/*
 * Reads the program's small settings through QSettings and keeps the server's password in the
 * desktop keyring. The two password functions use the test functions when these are set; otherwise
 * each runs one keychain job to its end through runJob(). The wait is a local event loop, so other
 * events of the thread can run before the call returns.
 */
#include "services/ProgramSettings.h"

#include <QEventLoop>
#include <QSettings>
#include <qt6keychain/keychain.h>

namespace ProgramSettings
{

namespace
{

QSettings settings()
{
    // QSettings cannot be copied; it is built directly in the caller.
    return QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"));
}

struct ServerKeyring {
    std::function<QString()> read;
    std::function<bool(const QString&)> write;
};

ServerKeyring& serverKeyring()
{
    static ServerKeyring keyring;
    return keyring;
}

// The server's password is needed before anything else can be shown (at
// start-up, or to check a new server): the caller waits for the keyring here.
void runJob(QKeychain::Job& job, const QString& key)
{
    // The job lives on the caller's stack and its error is read after the loop, so it must not
    // delete itself.
    job.setAutoDelete(false);
    // Without a usable keyring the job fails instead of keeping the password in plain text.
    job.setInsecureFallback(false);
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

constexpr auto serverPasswordKey = "ServerPassword";

} // namespace

bool searchPasswordStored()
{
    return settings().value(QStringLiteral("SearchPasswordStored"), false).toBool();
}

QString serverPassword()
{
    if (serverKeyring().read)
        return serverKeyring().read();
    QKeychain::ReadPasswordJob job(QStringLiteral("Pelirex"));
    runJob(job, QLatin1String(serverPasswordKey));
    // A failure reads the same as a missing password: empty.
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

bool storeServerPassword(const QString& password)
{
    if (serverKeyring().write)
        return serverKeyring().write(password);
    QKeychain::WritePasswordJob job(QStringLiteral("Pelirex"));
    job.setTextData(password);
    runJob(job, QLatin1String(serverPasswordKey));
    return job.error() == QKeychain::NoError;
}

void setServerKeyringForTests(std::function<QString()> read, std::function<bool(const QString&)> write)
{
    serverKeyring() = {std::move(read), std::move(write)};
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
