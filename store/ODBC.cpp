#include "store/ODBC.h"

#include "store/EngineChoice.h"
#include "store/OdbcApi.h"
#include "store/SqlDialect.h"

#include <odbcinst.h>

#include <array>
#include <optional>
#include <utility>

namespace ODBC
{

namespace
{

QString installerError()
{
    std::array<char, 512> message{};
    DWORD code = 0;
    WORD length = 0;
    if (SQLInstallerError(1, &code, message.data(), static_cast<WORD>(message.size()), &length) ==
        SQL_NO_DATA)
        return {};
    return QString::fromLocal8Bit(message.data());
}

bool writeKey(const QByteArray& dsn, const char* key, const QString& value)
{
    return SQLWritePrivateProfileString(dsn.constData(), key, value.toLocal8Bit().constData(), "odbc.ini");
}

QString& testName()
{
    static QString name;
    return name;
}

std::optional<bool>& testChecksPasswords()
{
    static std::optional<bool> checks;
    return checks;
}

} // namespace

QString dataSourceName()
{
    return testName().isEmpty() ? QStringLiteral("Pelirex") : testName();
}

void setDataSourceNameForTests(const QString& name)
{
    testName() = name;
}

namespace
{

bool writeDataSource(const QString& name, const char* driver,
                     std::initializer_list<std::pair<const char*, QString>> attributes, QString* error)
{
    OdbcApi::keepDriverLogsOff();
    const QByteArray dsn = name.toLocal8Bit();
    SQLSetConfigMode(ODBC_USER_DSN);
    // A new entry, so that keys of the other engine do not linger in it.
    SQLRemoveDSNFromIni(dsn.constData());
    bool written = SQLWriteDSNToIni(dsn.constData(), driver);
    for (const auto& [key, value] : attributes) {
        if (!written)
            break;
        written = writeKey(dsn, key, value);
    }
    const QString reason = written ? QString() : installerError();
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (!written && error)
        *error = reason;
    return written;
}

} // namespace

bool RegisterDataSource(const QString& databasePath, const QString& name, QString* error)
{
    // Busy timeout in milliseconds; FULL synchronisation so that a film reported
    // saved survives a crash; never create an empty file in place of a missing one.
    return writeDataSource(name, driverName,
                           {{"Database", databasePath},
                            {"NoCreat", QStringLiteral("1")},
                            {"Timeout", QStringLiteral("3000")},
                            {"SyncPragma", QStringLiteral("FULL")},
                            {"StepAPI", QStringLiteral("1")}},
                           error);
}

bool RegisterServerDataSource(const ServerAddress& address, const QString& name, QString* error)
{
    // Text in UTF-8 whatever the database's own encoding; a connection that
    // cannot reach the server gives up after a few seconds.
    return writeDataSource(name, ServerCatalogue::driverName,
                           {{"Servername", address.host},
                            {"Port", QString::number(address.port)},
                            {"Database", address.database},
                            {"Username", address.user},
                            {"ConnSettings", QStringLiteral("SET client_encoding TO 'UTF8'")},
                            {"pqopt", QStringLiteral("connect_timeout=5")}},
                           error);
}

bool RegisterChosenDataSource(const QString& databasePath, const QString& name, QString* error)
{
    if (EngineChoice::usesServer())
        return RegisterServerDataSource(EngineChoice::serverAddress(), name, error);
    return RegisterDataSource(databasePath, name, error);
}

bool driverInstalled(const QString& driver)
{
    OdbcApi::keepDriverLogsOff();
    std::array<char, 8192> names{};
    WORD length = 0;
    if (!SQLGetInstalledDrivers(names.data(), static_cast<WORD>(names.size()), &length))
        return false;
    // One name after the other, each ended by a NUL, the list by an empty name.
    const QByteArray wanted = driver.toLocal8Bit();
    for (const char* name = names.data(); *name && name < names.data() + names.size();
         name += qstrlen(name) + 1) {
        if (wanted == name)
            return true;
    }
    return false;
}

QString registrationFailureText()
{
    return QStringLiteral("Une erreur s'est produite lors de la connexion à la base de données Access.  ") +
           QStringLiteral("Veuillez vérifier si le chemin est correct et retenter une connexion. Si le ") +
           QStringLiteral("problème persiste, veuillez contacter votre administrateur");
}

bool engineChecksPasswords()
{
    return testChecksPasswords().value_or(QLatin1String(driverName) != QLatin1String("SQLite3"));
}

void setEngineChecksPasswordsForTests(bool checks)
{
    testChecksPasswords() = checks;
}

CatalogueTarget chosenTarget(const QString& databasePath)
{
    CatalogueTarget target;
    target.dataSource = dataSourceName();
    // The driver manager keeps the entries of the data-source file it has read
    // for the life of the process: a switch between engines while the program
    // runs would not be seen through the name. The server's connections carry
    // the registered fields themselves.
    if (EngineChoice::usesServer()) {
        target.engine = OdbcApi::Engine::Server;
        target.server = EngineChoice::serverAddress();
        target.password = EngineChoice::serverPassword();
    } else {
        target.filePath = databasePath;
    }
    return target;
}

bool hasProgramFunctions(OdbcApi::Connection& connection)
{
    OdbcApi::Statement statement(connection);
    const QString sql = QStringLiteral("SELECT CASE WHEN %1 = 'É' AND %2 < 'f' THEN 1 ELSE 0 END")
                            .arg(SqlDialect::upperCase(connection.engine(), QStringLiteral("'é'")),
                                 SqlDialect::frenchOrder(connection.engine(), QStringLiteral("'é'")));
    return statement.execute(sql) && statement.fetch() && statement.value(0).toString() == QLatin1String("1");
}

} // namespace ODBC
