/*
 * Finds films by title or running time, and avoids asking the database again when an earlier
 * result already contains the answer. run() tries to narrow a kept result, then the whole list
 * supplied by m_heldFilms, and only then queries the database. Kept results carry the data version
 * read before them, and one is reused only while that version is still current. Results share
 * their rows and differ in the indexes they list, so narrowing copies no film.
 */
#include "store/FilmSearch.h"

#include "store/Catalogue.h"
#include "store/ConnectionText.h"
#include "store/FailureReason.h"
#include "store/LikeMatch.h"
#include "store/ODBC.h"
#include "store/SqlDialect.h"
#include "store/sqlite/SqlFunctions.h"

#include <array>
#include <numeric>

namespace
{

// The column names come from the program, never from the search text, which
// only ever travels as the bound pattern. Listed in French order, as the main list sorts.
QString statementText(SearchMode mode, OdbcApi::Engine engine)
{
    using namespace Catalogue;
    using Film = Catalogue::Film;
    const QString title = quoted(Film::title());
    const QString runningTime = quoted(Film::runningTime());
    const QString titleOrder = SqlDialect::frenchOrder(engine, title);
    const QString runningTimeOrder = SqlDialect::frenchOrder(engine, runningTime);
    const bool byTitle = mode == SearchMode::ByTitle;
    // query() reads the first three columns by position. The searched column is put in upper case
    // because likePattern() has already done so with the pattern.
    return QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 %6 ORDER BY %7, %8")
        .arg(quoted(Film::number()), title, runningTime, quoted(Table::films()),
             SqlDialect::upperCase(engine, byTitle ? title : runningTime), SqlDialect::likeBound(engine),
             byTitle ? titleOrder : runningTimeOrder, byTitle ? runningTimeOrder : titleOrder);
}

// Beyond this many bytes SQLite refuses a LIKE pattern (SQLITE_MAX_LIKE_PATTERN_LENGTH).
constexpr size_t longestPattern = 50000;

} // namespace

// films and searched run in parallel, one entry per row. upper is either empty or just as long.
// Several results may share one Rows, so films must not be moved or removed once listed.
struct FoundFilms::Rows {
    std::vector<FilmSummary> films;
    // The searched column of each row as read, null for a missing value; and
    // its upper case as the query's connection makes it, worked out when first needed.
    std::vector<QByteArray> searched;
    std::vector<std::string> upper;
};

const FilmSummary& FoundFilms::at(int index) const
{
    // The index counts the listed films, not the rows: with m_listed {0, 3, 7}, at(1) is films[3].
    return m_rows->films[static_cast<size_t>(m_listed.at(static_cast<size_t>(index)))];
}

FilmSearch::FilmSearch() = default;

FilmSearch::~FilmSearch() = default;

bool FilmSearch::needsPassword()
{
    return ODBC::engineChecksPasswords();
}

FilmSearch::Opening FilmSearch::open(const CatalogueTarget& catalogue, const QString& password)
{
    // The caller's target stays unchanged. The password is used for a file alone; a server is
    // opened with the target as given.
    CatalogueTarget target = catalogue;
    if (target.engine == OdbcApi::Engine::File) {
        target.searchLogin = true;
        target.searchPassword = password;
    }
    const std::optional<QString> text = connectionText(target);
    QString error;
    if (text && m_connection.open(*text, &error))
        return Opening::Opened;
    // A target for which no connection text can be made is answered like a refused password,
    // without trying to connect.
    if (!text || FailureReason::classify(error) == FailureReason::Kind::PasswordRefused)
        return Opening::PasswordRefused;
    return Opening::Unreachable;
}

QString FilmSearch::likePattern(const QString& searchText)
{
    // "star" becomes "STAR%", a search by beginning; "*wars" becomes "%WARS", a search by ending.
    // An empty text becomes "%". A "%" typed by the user works like "*".
    QString pattern = searchText.trimmed().toUpper();
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    if (!pattern.contains(QLatin1Char('%')))
        pattern += QLatin1Char('%');
    return pattern;
}

FoundFilms FilmSearch::run(SearchMode mode, const QString& pattern)
{
    std::string bytes = pattern.toStdString();
    // Read before the films: if they change in between, the result carries the older version and
    // is not reused, rather than passing for current.
    const QString version = dataVersion();
    std::optional<FoundFilms> found = narrowed(mode, bytes, version);
    if (!found && holdWholeList(mode, version))
        found = narrowed(mode, bytes, version);
    if (found) {
        m_last = Earlier{mode, std::move(bytes), *found, version};
        return std::move(*found);
    }
    bool complete = false;
    FoundFilms films = query(mode, pattern, &complete);
    // An incomplete result gets an empty version, which narrowed() never matches.
    Earlier result{mode, std::move(bytes), films, complete ? version : QString()};
    // Narrowed results replace m_last but not m_wide. After a query for "ST%" narrowed to "STAR%",
    // going back to "STA%" can still be served from "ST%".
    if (!result.pattern.empty() && result.pattern.back() == '%')
        m_wide = result;
    m_last = std::move(result);
    return films;
}

FoundFilms FilmSearch::query(SearchMode mode, const QString& pattern, bool* complete)
{
    auto rows = std::make_shared<FoundFilms::Rows>();
    const int searchedColumn = mode == SearchMode::ByTitle ? 1 : 2;
    QString error;
    *complete = m_statement.execute(statementText(mode, m_connection.engine()), {pattern}, &error);
    QByteArray buffer;
    while (*complete && m_statement.fetch(&error)) {
        std::array<QString, 3> values;
        for (int column = 0; column < 3; ++column) {
            bool isNull = false;
            // A value that cannot be read is listed empty; the result can then not be narrowed.
            if (!m_statement.value(column, buffer, isNull))
                *complete = false;
            else if (!isNull)
                values[static_cast<size_t>(column)] = QString::fromUtf8(buffer);
            // A missing value is kept as a null array and an empty one as an empty array, since
            // narrowed() drops only the former.
            if (column == searchedColumn)
                rows->searched.push_back(isNull ? QByteArray()
                                                : QByteArray(buffer.constData(), buffer.size()));
        }
        rows->films.push_back({values[0].toLongLong(), std::move(values[1]), std::move(values[2])});
    }
    *complete = *complete && error.isEmpty();
    m_statement.release();
    FoundFilms films;
    films.m_listed.resize(rows->films.size());
    std::iota(films.m_listed.begin(), films.m_listed.end(), 0);
    films.m_rows = std::move(rows);
    return films;
}

std::optional<FoundFilms> FilmSearch::narrowed(SearchMode mode, const std::string& pattern,
                                               const QString& version)
{
    // A pattern too long for SQLite goes to the database, so that the search does not succeed or
    // fail depending on what is kept. Without a version, nothing shows that a kept result is still
    // current.
    if (pattern.size() > longestPattern || version.isEmpty())
        return std::nullopt;
    const Earlier* from = nullptr;
    // The whole list comes last, as it has the most rows to go through.
    for (const std::optional<Earlier>* earlier : {&m_last, &m_wide, &m_whole[static_cast<size_t>(mode)]}) {
        if (*earlier && (*earlier)->mode == mode && (*earlier)->version == version &&
            likeNarrows(pattern, (*earlier)->pattern)) {
            from = &**earlier;
            break;
        }
    }
    if (!from)
        return std::nullopt;
    FoundFilms::Rows& rows = *from->films.m_rows;
    upperCase(rows);
    FoundFilms films;
    films.m_rows = from->films.m_rows;
    // Rows are taken in the order of the earlier result, so no sorting is needed: {0, 3, 7} may
    // become {3, 7}. A null value is left out even for "%", as LIKE does in SQL.
    for (const int row : from->films.m_listed) {
        const auto index = static_cast<size_t>(row);
        if (!rows.searched[index].isNull() && likeMatches(rows.upper[index], pattern))
            films.m_listed.push_back(row);
    }
    return films;
}

void FilmSearch::upperCase(FoundFilms::Rows& rows)
{
    // Equal sizes mean that the work is done, as the rows do not grow once built.
    if (rows.upper.size() == rows.searched.size())
        return;
    rows.upper.clear();
    rows.upper.reserve(rows.searched.size());
    for (const QByteArray& value : rows.searched)
        rows.upper.push_back(
            upperText(std::string_view(value.constData(), static_cast<size_t>(value.size()))));
}

// Does the reading and upper-casing ahead of time, so that a first search only has to compare.
void FilmSearch::prepare(SearchMode mode)
{
    holdWholeList(mode, dataVersion());
    if (std::optional<Earlier>& whole = m_whole[static_cast<size_t>(mode)])
        upperCase(*whole->films.m_rows);
}

bool FilmSearch::holdWholeList(SearchMode mode, const QString& version)
{
    std::optional<Earlier>& whole = m_whole[static_cast<size_t>(mode)];
    // True is returned only for a list newly taken in. One already held at this version gives
    // false, as run() has just tried it.
    if (!m_heldFilms || version.isEmpty() || (whole && whole->version == version))
        return false;
    std::optional<std::vector<FilmSummary>> held = m_heldFilms(mode);
    if (!held)
        return false;
    auto rows = std::make_shared<FoundFilms::Rows>();
    // The order received is the order shown, so it must be the one the query would give for this
    // mode.
    rows->films = std::move(*held);
    rows->searched.reserve(rows->films.size());
    for (const FilmSummary& film : rows->films) {
        const QString& value = mode == SearchMode::ByTitle ? film.title : film.runningTime;
        rows->searched.push_back(value.isNull() ? QByteArray() : value.toUtf8());
    }
    FoundFilms films;
    films.m_listed.resize(rows->films.size());
    std::iota(films.m_listed.begin(), films.m_listed.end(), 0);
    films.m_rows = std::move(rows);
    whole = Earlier{mode, "%", std::move(films), version};
    return true;
}

// What tells whether the films have changed since: on the file, the count of
// other connections' commits; on a server, the film table's change mark.
QString FilmSearch::dataVersion()
{
    // If the mark cannot be read the version stays empty, and each search then goes to the
    // database.
    QString version;
    if (m_version.execute(SqlDialect::changeMarkSql(m_connection.engine(), Catalogue::Table::films())) &&
        m_version.fetch())
        version = m_version.value(0).toString();
    m_version.release();
    return version;
}
