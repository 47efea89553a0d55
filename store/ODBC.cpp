#include "store/ODBC.h"

#include "store/OdbcApi.h"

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

bool RegisterDataSource(const QString& databasePath, const QString& name, QString* error)
{
    const QByteArray dsn = name.toLocal8Bit();
    // Busy timeout in milliseconds; FULL synchronisation so that a film reported
    // saved survives a crash; never create an empty file in place of a missing one.
    const std::pair<const char*, QString> attributes[] = {
        {"Database", databasePath},          {"NoCreat", QStringLiteral("1")},
        {"Timeout", QStringLiteral("3000")}, {"SyncPragma", QStringLiteral("FULL")},
        {"StepAPI", QStringLiteral("1")},
    };
    SQLSetConfigMode(ODBC_USER_DSN);
    bool written = SQLWriteDSNToIni(dsn.constData(), driverName);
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

QString connectionText(const QString& name, const QString& databasePath)
{
    const QString text = QStringLiteral("DSN=") + name;
    if (databasePath.isEmpty() || databasePath.contains(QLatin1Char(';')))
        return text;
    return text + QStringLiteral(";Database=") + databasePath;
}

bool hasProgramFunctions(OdbcApi::Connection& connection)
{
    OdbcApi::Statement statement(connection);
    return statement.execute(QStringLiteral("SELECT upper('é') = 'É' AND 'é' < 'f' COLLATE FRENCH")) &&
           statement.fetch() && statement.value(0).toString() == QLatin1String("1");
}

} // namespace ODBC
