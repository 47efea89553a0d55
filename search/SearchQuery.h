#pragma once

#include "store/OdbcApi.h"

#include <QString>
#include <optional>
#include <vector>

// What the search looks in: titles (the default) or running times.
enum class SearchMode { ByTitle, ByRunningTime };

// One film as the search lists it.
struct FoundFilm {
    QString number; // Numéro, in decimal
    QString title;
    QString runningTime;
};

// The search over the film table, without any window: one query per search,
// its rows read once, forward only.
class SearchQuery
{
public:
    explicit SearchQuery(odbc::Connection& connection);

    // The LIKE pattern for a search text: blanks trimmed at both ends, every
    // letter upper-cased, "*" as "%", and "%" appended when there is none.
    static QString likePattern(const QString& searchText);

    // The films whose searched column matches pattern without regard to case,
    // in the order of that column. A failing query gives the rows read so far.
    std::vector<FoundFilm> run(SearchMode mode, const QString& pattern);

private:
    odbc::Connection& m_connection;
    odbc::Statement m_statement;
};

// The connection text of the search: the data source, user "sa" and the
// password. Nothing when the password cannot travel intact (see the definition).
std::optional<QString> searchConnectionText(const QString& dataSourceText, const QString& password);
