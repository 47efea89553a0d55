#include "store/ConnectionText.h"

namespace
{

// Braced, with "}" doubled, a value cannot end early for the driver manager.
QString braced(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + text + QLatin1Char('}');
}

// No wait on a server is left unbounded: a connection that cannot be made
// gives up after a few seconds, one whose peer stopped answering is declared
// dead by the keepalives and the user timeout, and a statement the server
// holds (a stalled backend, a lock never released) is cancelled. The driver's
// own communication log, which Debian's driver settings turn on, stays off.
// Every transaction runs at READ COMMITTED whatever the database's or the
// login's default: the list's rules (one deletion at a time under a lock, a
// write checked against the version read) rely on each statement seeing what
// was committed before it, and the options of the connection outrank any
// default an administrator set.
QString serverText(const CatalogueTarget& target)
{
    const ServerAddress& address = target.server;
    return QStringLiteral("Driver={%1};Servername=%2;Port=%3;Database=%4;UID=%5;"
                          "ConnSettings={SET client_encoding TO 'UTF8'};"
                          "pqopt={connect_timeout=5 keepalives=1 keepalives_idle=10 keepalives_interval=5 "
                          "keepalives_count=3 tcp_user_timeout=20000 "
                          "options='-cstatement_timeout=30000 "
                          "-cdefault_transaction_isolation=read\\\\ committed'};"
                          "Debug=0;CommLog=0;PWD=")
               .arg(QLatin1String(ServerCatalogue::driverName), address.host, QString::number(address.port),
                    address.database, address.user) +
           braced(target.password);
}

std::optional<QString> fileText(const CatalogueTarget& target)
{
    QString text = QStringLiteral("DSN=") + target.dataSource;
    // The SQLite driver splits its text at every ";" whatever the braces: a
    // path holding one is left to the registration, and a password holding
    // one could add options (another Database, a LoadExt), so it is not sent.
    if (!target.filePath.isEmpty() && !target.filePath.contains(QLatin1Char(';')))
        text += QStringLiteral(";Database=") + target.filePath;
    if (!target.searchLogin)
        return text;
    if (target.searchPassword.contains(QLatin1Char(';')))
        return std::nullopt;
    return text + QStringLiteral(";UID=sa;PWD=") + braced(target.searchPassword);
}

} // namespace

std::optional<QString> connectionText(const CatalogueTarget& target)
{
    if (target.engine == OdbcApi::Engine::File)
        return fileText(target);
    // The driver takes braces around the password only: the other fields are
    // refused when they hold a character that could add options.
    if (!target.server.isComplete())
        return std::nullopt;
    return serverText(target);
}
