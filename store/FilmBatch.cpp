#include "store/FilmBatch.h"

#include "store/CatalogueRows.h"
#include "store/CatalogueSession.h"
#include "store/DataControl.h"
#include "store/FilmLoans.h"
#include "store/SqlDialect.h"
#include "store/WriteInFlight.h"

#include <QDateTime>

#include <algorithm>

namespace FilmBatch
{

namespace
{

// Films added by one statement: a statement costs a round of the driver, and a
// server's answer over the network.
constexpr size_t filmsPerStatement = 500;

// How many extra columns the films fill: up to the last one any of them gives a value.
size_t extrasOf(const std::vector<Film>& films)
{
    size_t extras = 0;
    for (const Film& film : films) {
        for (size_t i = film.extras.size(); i > extras; --i) {
            if (!film.extras[i - 1].isNull()) {
                extras = i;
                break;
            }
        }
    }
    return extras;
}

QStringList columnsOf(size_t extras)
{
    using Catalogue::Film;
    QStringList columns{Film::title(), Film::runningTime(), Film::cdCount()};
    for (size_t i = 1; i <= extras; ++i)
        columns << Film::extra(static_cast<int>(i));
    return columns;
}

void appendValue(QVariantList& values, const QString& value)
{
    values << (value.isNull() ? QVariant() : QVariant(value));
}

void appendValues(QVariantList& values, const Film& film, size_t extras)
{
    appendValue(values, film.title);
    appendValue(values, film.runningTime);
    appendValue(values, film.cdCount);
    for (size_t i = 0; i < extras; ++i)
        appendValue(values, film.extras[i]);
}

// The film just added comes in lent: its loan goes into the same transaction.
bool lendAdded(OdbcApi::Connection& connection, const FilmLending& lending, QString* error)
{
    OdbcApi::Statement key(connection);
    if (!key.execute(SqlDialect::lastKeySql(connection.engine()), {}, error) || !key.fetch(error))
        return false;
    const QString film = key.value(0).toString();
    key.release();
    const QDateTime lentOn = lending.lentOn.isValid() ? lending.lentOn : QDateTime::currentDateTimeUtc();
    return connection.execute(
               FilmLoans::lendingSql(),
               {film, lending.borrower.simplified(), FilmLoans::storedTime(lentOn),
                lending.dueOn.isValid() ? QVariant(lending.dueOn.toString(Qt::ISODate)) : QVariant()},
               error) == 1;
}

// How many films from first go into one statement: up to filmsPerStatement,
// but a lent film alone, so that its loan can name the key it was given.
size_t filmsInStatement(const std::vector<Film>& films, size_t first)
{
    if (films[first].lending)
        return 1;
    size_t count = 1;
    while (count < filmsPerStatement && first + count < films.size() && !films[first + count].lending)
        ++count;
    return count;
}

} // namespace

Outcome add(CatalogueSession& session, const std::vector<Film>& films, QString* error,
            const Progress& progress)
{
    if (films.empty())
        return Outcome::Done;
    OdbcApi::Connection& connection = session.filmsControl().connection();
    if (!connection.reopenIfLost(error))
        return Outcome::Failed;
    const WriteInFlight write("L'importation en cours n'a pas été enregistrée : aucun de ses films n'a été "
                              "ajouté.");
    OdbcApi::Transaction transaction(connection);
    if (!transaction.begin(error))
        return Outcome::Failed;
    OdbcApi::Statement insert(connection);
    const size_t extras = extrasOf(films);
    const QStringList columns = columnsOf(extras);
    const auto total = static_cast<qint64>(films.size());
    QVariantList values;
    for (size_t first = 0; first < films.size();) {
        if (progress && !progress(static_cast<qint64>(first), total))
            return Outcome::Cancelled;
        const size_t count = filmsInStatement(films, first);
        values.clear();
        for (size_t i = first; i < first + count; ++i)
            appendValues(values, films[i], extras);
        // Statements of as many films share one prepared text.
        const QString sql = insertText(Catalogue::Table::films(), columns, static_cast<int>(count));
        const std::optional<FilmLending>& lending = films[first].lending;
        if (!insert.execute(sql, values, error) || (lending && !lendAdded(connection, *lending, error)))
            return Outcome::Failed;
        first += count;
    }
    // A stop asked while the last films were written still leaves the list as it was.
    if (progress && !progress(total, total))
        return Outcome::Cancelled;
    insert.release();
    return transaction.commit(error) ? Outcome::Done : Outcome::Failed;
}

} // namespace FilmBatch
