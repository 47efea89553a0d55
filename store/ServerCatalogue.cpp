#include "store/ServerCatalogue.h"

#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"

#include <QTemporaryDir>

#include <algorithm>

namespace ServerCatalogue
{

namespace
{

bool mentions(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&text](const char* word) {
        return text.contains(QLatin1String(word), Qt::CaseInsensitive);
    });
}

} // namespace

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

bool inspect(odbc::Connection& connection, Content* content, QString* error)
{
    odbc::Statement statement(connection);
    // Tables of the user's own schemas only: the system catalogues do not count.
    if (!statement.execute(
            QStringLiteral("SELECT count(*), count(*) FILTER (WHERE c.relname IN ('Films', 'Données')) "
                           "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN ('r', 'v', 'p') AND n.nspname = current_schema()"),
            {}, error) ||
        !statement.fetch(error))
        return false;
    const int tables = statement.value(0).toInt();
    const int ours = statement.value(1).toInt();
    statement.release();
    if (tables == 0) {
        *content = Content::Empty;
        return true;
    }
    CatalogueRows rows;
    *content =
        ours == 2 && readCatalogue(connection, rows) && rows.settings.size() == 1 && !rows.films.empty()
            ? Content::Catalogue
            : Content::Other;
    return true;
}

bool createStarter(odbc::Connection& connection, QString* error)
{
    // The starter rows of a new file, read back from a scratch one.
    const QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("DIVX.mdb"));
    CatalogueRows rows;
    return scratch.isValid() && createCatalogue(path, starterCatalogueSql(), error) &&
           readCatalogueFile(path, rows, error) && replaceServerCatalogue(connection, rows, error);
}

bool isConnectionLost(const QString& driverText)
{
    return mentions(driverText,
                    {"server closed the connection", "terminating connection", "could not send data",
                     "no connection to the server", "connection to server was lost", "connection lost",
                     "Could not send Query", "connection is dead", "08S01", "08003"});
}

QString explain(const QString& driverText)
{
    QString reason;
    if (mentions(driverText,
                 {"password authentication failed", "no password supplied", "authentication failed"}))
        reason = QStringLiteral("Le serveur a refusé l'utilisateur ou le mot de passe.");
    else if (mentions(driverText, {"does not exist"}) && mentions(driverText, {"relation", "column"}))
        reason = QStringLiteral("Cette base du serveur ne contient pas une liste de films Pelirex.");
    else if (mentions(driverText, {"does not exist"}) && mentions(driverText, {"database"}))
        reason = QStringLiteral("Cette base n'existe pas sur le serveur.");
    else if (isConnectionLost(driverText))
        reason = QStringLiteral("La connexion au serveur a été perdue.");
    else if (mentions(driverText, {"could not connect", "Connection refused", "could not translate host",
                                   "No such file or directory", "timeout expired", "Network is unreachable",
                                   "No route to host"}))
        reason = QStringLiteral("Le serveur est injoignable : vérifiez qu'il est allumé et que son adresse "
                                "et son port sont les bons.");
    else if (mentions(driverText, {"permission denied"}))
        reason =
            QStringLiteral("Cet utilisateur n'a pas le droit de lire ou d'écrire la liste sur le serveur.");
    else
        reason = QStringLiteral("Le serveur a refusé l'opération.");
    return driverText.trimmed().isEmpty()
               ? reason
               : reason + QStringLiteral("\r\n(") + driverText.trimmed() + QLatin1Char(')');
}

} // namespace ServerCatalogue
