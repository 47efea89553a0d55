/*
 * Reads and writes the choice between file and server in the program settings, each call through a
 * settings object of its own that is gone when the call ends. The password takes no part in that:
 * it sits in a static string and is lost when the program stops.
 */
#include "store/EngineChoice.h"

#include <QSettings>

#include <memory>

namespace EngineChoice
{

namespace
{

QString& testFile()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> settings()
{
    if (!testFile().isEmpty())
        return std::make_unique<QSettings>(testFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"));
}

QString& password()
{
    static QString secret;
    return secret;
}

} // namespace

bool usesServer()
{
    // An absent setting reads as false, and a server chosen with an incomplete address counts as
    // the file.
    return settings()->value(QStringLiteral("Serveur/utilise")).toBool() && serverAddress().isComplete();
}

ServerAddress serverAddress()
{
    const auto stored = settings();
    ServerAddress address;
    address.host = stored->value(QStringLiteral("Serveur/hote")).toString();
    // 5432 is PostgreSQL's usual port, taken when none is stored.
    address.port = stored->value(QStringLiteral("Serveur/port"), 5432).toInt();
    address.database = stored->value(QStringLiteral("Serveur/base")).toString();
    address.user = stored->value(QStringLiteral("Serveur/utilisateur")).toString();
    return address;
}

void chooseServer(const ServerAddress& address)
{
    const auto stored = settings();
    stored->setValue(QStringLiteral("Serveur/utilise"), true);
    stored->setValue(QStringLiteral("Serveur/hote"), address.host);
    stored->setValue(QStringLiteral("Serveur/port"), address.port);
    stored->setValue(QStringLiteral("Serveur/base"), address.database);
    stored->setValue(QStringLiteral("Serveur/utilisateur"), address.user);
}

void chooseFile()
{
    // Only the flag changes: the address stays stored and serverAddress() still returns it.
    settings()->setValue(QStringLiteral("Serveur/utilise"), false);
}

const QString& serverPassword()
{
    return password();
}

void setServerPassword(const QString& secret)
{
    password() = secret;
}

void setSettingsFileForTests(const QString& path)
{
    testFile() = path;
}

} // namespace EngineChoice
