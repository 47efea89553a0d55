#include "store/ServerCatalogue.h"

#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"

#include <QTemporaryDir>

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

bool inspect(OdbcApi::Connection& connection, Content* content, QString* error)
{
    OdbcApi::Statement statement(connection);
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

bool createStarter(OdbcApi::Connection& connection, QString* error)
{
    // The starter rows of a new file, read back from a scratch one.
    const QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("DIVX.mdb"));
    CatalogueRows rows;
    return scratch.isValid() && createCatalogue(path, starterCatalogueSql(), error) &&
           readCatalogueFile(path, rows, error) && replaceServerCatalogue(connection, rows, error);
}

} // namespace ServerCatalogue
