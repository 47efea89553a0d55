#include "store/ServerCatalogue.h"

namespace ServerCatalogue
{

QString passwordOption(const QString& password)
{
    QString braced = password;
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QStringLiteral("PWD={") + braced + QLatin1Char('}');
}

QString connectionText(const ServerAddress& address, const QString& password)
{
    // The driver takes braces around the password only: the other fields are
    // refused when they hold a character that could add options (isComplete).
    return QStringLiteral("Driver={%1};Servername=%2;Port=%3;Database=%4;UID=%5;"
                          "ConnSettings={SET client_encoding TO 'UTF8'};pqopt={connect_timeout=5};")
               .arg(QLatin1String(driverName), address.host, QString::number(address.port), address.database,
                    address.user) +
           passwordOption(password);
}

} // namespace ServerCatalogue
