#pragma once

#include "store/Film.h"
#include "store/OdbcApi.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CatalogueTarget;

// What the search looks in: titles (the default) or running times.
enum class SearchMode { ByTitle, ByRunningTime };

// The films a search lists (number, title and running time of each): the rows
// one query read, in its order, shared with the narrower searches that pick
// among them, and which of those rows are listed.
class FoundFilms
{
public:
    int count() const { return static_cast<int>(m_listed.size()); }
    const FilmSummary& at(int index) const;

private:
    friend class FilmSearch;
    struct Rows;

    std::shared_ptr<Rows> m_rows;
    std::vector<int> m_listed;
};

// The search over the film table, through a read-only connection of its own:
// one query per search, its rows read once, forward only; or, when the new
// pattern provably selects among the films of an earlier search, those films
// narrowed in memory.
class FilmSearch
{
public:
    enum class Opening { Opened, PasswordRefused, Unreachable };

    FilmSearch();
    ~FilmSearch();
    FilmSearch(const FilmSearch&) = delete;
    FilmSearch& operator=(const FilmSearch&) = delete;

    // Whether opening needs the search password (kept in the keyring): only
    // when the engine checks the passwords of its connections.
    static bool needsPassword();

    // Opens the search's connection on the catalogue: as user "sa" with
    // password on the file; a server knows the household's users, not "sa",
    // so the search reads as the list's own user there. A password that cannot
    // travel intact in a connection text opens nothing and counts as refused.
    Opening open(const CatalogueTarget& catalogue, const QString& password);
    bool isOpen() const { return m_connection.isOpen(); }

    // The LIKE pattern for a search text: blanks trimmed at both ends, every
    // letter upper-cased, "*" as "%", and "%" appended when there is none.
    static QString likePattern(const QString& searchText);

    // The whole list as the program already holds it, in the order a search
    // in mode lists it; nothing when it may no longer be the list's.
    using HeldFilms = std::function<std::optional<std::vector<FilmSummary>>(SearchMode mode)>;
    // Lets a search that would read the whole list pick among the held films instead.
    void startFrom(HeldFilms heldFilms) { m_heldFilms = std::move(heldFilms); }
    // Takes up the held films ready for the first key in mode, while they are the list's.
    void prepare(SearchMode mode);

    // The films whose searched column matches pattern without regard to case,
    // in the order of that column. A failing query gives the rows read so far.
    // An earlier result, or the held films, are narrowed instead of querying
    // only when the catalogue has not changed since they were read and every
    // film that the pattern can match is among them.
    FoundFilms run(SearchMode mode, const QString& pattern);

private:
    struct Earlier {
        SearchMode mode = SearchMode::ByTitle;
        std::string pattern;
        FoundFilms films;
        QString version; // empty when unknown
    };

    FoundFilms query(SearchMode mode, const QString& pattern, bool* complete);
    std::optional<FoundFilms> narrowed(SearchMode mode, const std::string& pattern, const QString& version);
    bool holdWholeList(SearchMode mode, const QString& version);
    static void upperCase(FoundFilms::Rows& rows);
    QString dataVersion();

    OdbcApi::Connection m_connection;
    OdbcApi::Statement m_statement{m_connection};
    OdbcApi::Statement m_version{m_connection};
    std::optional<Earlier> m_last;
    // The last queried result whose pattern ends with "%": the widest one to narrow from.
    std::optional<Earlier> m_wide;
    HeldFilms m_heldFilms;
    // The held films of each mode, as the result of "%".
    std::array<std::optional<Earlier>, 2> m_whole;
};
