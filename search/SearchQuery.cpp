#include "search/SearchQuery.h"

namespace
{

// The column names come from the program, never from the search text, which
// only ever travels as the bound pattern. Titles are listed in French order.
QString statementText(SearchMode mode)
{
    static const QString byTitle = QStringLiteral(
        "SELECT \"Numéro\", Titre, \"Durée\" FROM Films WHERE upper(Titre) LIKE ? ORDER BY Titre "
        "COLLATE FRENCH, \"Durée\"");
    static const QString byRunningTime =
        QStringLiteral("SELECT \"Numéro\", Titre, \"Durée\" FROM Films WHERE upper(\"Durée\") LIKE ? ORDER "
                       "BY \"Durée\", Titre COLLATE FRENCH");
    return mode == SearchMode::ByTitle ? byTitle : byRunningTime;
}

// A value that cannot be read is listed empty.
QString text(odbc::Statement& statement, int column, QByteArray& buffer)
{
    bool isNull = false;
    if (!statement.value(column, buffer, isNull) || isNull)
        return {};
    return QString::fromUtf8(buffer);
}

} // namespace

SearchQuery::SearchQuery(odbc::Connection& connection) : m_statement(connection) {}

QString SearchQuery::likePattern(const QString& searchText)
{
    QString pattern = searchText.trimmed().toUpper();
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    if (!pattern.contains(QLatin1Char('%')))
        pattern += QLatin1Char('%');
    return pattern;
}

std::vector<FoundFilm> SearchQuery::run(SearchMode mode, const QString& pattern)
{
    std::vector<FoundFilm> films;
    if (m_statement.execute(statementText(mode), {pattern})) {
        QByteArray buffer;
        while (m_statement.fetch()) {
            FoundFilm film;
            film.number = text(m_statement, 0, buffer);
            film.title = text(m_statement, 1, buffer);
            film.runningTime = text(m_statement, 2, buffer);
            films.push_back(std::move(film));
        }
    }
    m_statement.release();
    return films;
}

std::optional<QString> searchConnectionText(const QString& dataSourceText, const QString& password)
{
    // Braced, with "}" doubled, the password cannot end its value early for the
    // driver manager. The SQLite driver, though, splits the text at every ";"
    // whatever the braces, so a password holding one could still add options
    // (another Database, a LoadExt): such a password is not sent at all.
    if (password.contains(QLatin1Char(';')))
        return std::nullopt;
    QString braced = password;
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return dataSourceText + QStringLiteral(";UID=sa;PWD={") + braced + QLatin1Char('}');
}
