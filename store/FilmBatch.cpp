#include "store/FilmBatch.h"

#include "store/CatalogueRows.h"
#include "store/CatalogueSession.h"
#include "store/SqlDialect.h"

#include <QDateTime>

namespace FilmBatch
{

namespace
{

// The film columns the films give a value to: up to the last extra column any of them fills.
QStringList columnsOf(const std::vector<Film>& films)
{
    using Catalogue::Film;
    size_t extras = 0;
    for (const ::Film& film : films) {
        for (size_t i = film.extras.size(); i > extras; --i) {
            if (!film.extras[i - 1].isNull()) {
                extras = i;
                break;
            }
        }
    }
    QStringList columns{Film::title(), Film::runningTime(), Film::cdCount()};
    for (size_t i = 1; i <= extras; ++i)
        columns << Film::extra(static_cast<int>(i));
    return columns;
}

QVariantList valuesOf(const Film& film, const QStringList& columns)
{
    QVariantList values;
    for (const QString& column : columns) {
        const QString value = film.value(column);
        values << (value.isNull() ? QVariant() : QVariant(value));
    }
    return values;
}

// The film just added comes in lent: its loan goes into the same transaction.
bool lendAdded(OdbcApi::Connection& connection, const FilmLending& lending, QString* error)
{
    OdbcApi::Statement key(connection);
    if (!key.execute(SqlDialect::lastKeySql(connection.engine()), {}, error) || !key.fetch(error))
        return false;
    const QString film = key.value(0).toString();
    key.release();
    const QDateTime lentOn =
        lending.lentOn.isValid() ? lending.lentOn.startOfDay() : QDateTime::currentDateTime();
    return connection.execute(
               insertText(CatalogueRows::loansTable(),
                          {QStringLiteral("Film"), QStringLiteral("Emprunteur"), QStringLiteral("Prêté le"),
                           QStringLiteral("Retour prévu")}),
               {film, lending.borrower.simplified(), lentOn.toString(Qt::ISODateWithMs),
                lending.dueOn.isValid() ? QVariant(lending.dueOn.toString(Qt::ISODate)) : QVariant()},
               error) == 1;
}

} // namespace

bool readTitlesAndRunningTimes(const CatalogueSession& session,
                               std::vector<std::pair<QString, QString>>& films, QString* error)
{
    CatalogueRows rows;
    OdbcApi::Connection connection;
    if (!session.openConnection(connection, error) || !readCatalogue(connection, rows, error))
        return false;
    const QStringList columns = CatalogueRows::filmColumns();
    const auto title = columns.indexOf(Catalogue::Film::title());
    const auto runningTime = columns.indexOf(Catalogue::Film::runningTime());
    for (const QStringList& row : rows.films)
        films.emplace_back(row.at(title), row.at(runningTime));
    return true;
}

Outcome add(const CatalogueSession& session, const std::vector<Film>& films, QString* error,
            const Progress& progress)
{
    if (films.empty())
        return Outcome::Done;
    OdbcApi::Connection connection;
    if (!session.openConnection(connection, error))
        return Outcome::Failed;
    OdbcApi::Transaction transaction(connection);
    if (!transaction.begin(error))
        return Outcome::Failed;
    OdbcApi::Statement insert(connection);
    const QStringList columns = columnsOf(films);
    const QString sql = insertText(Catalogue::Table::films(), columns);
    const auto total = static_cast<qint64>(films.size());
    for (qint64 done = 0; done < total; ++done) {
        if (progress && !progress(done, total))
            return Outcome::Cancelled;
        const Film& film = films[static_cast<size_t>(done)];
        if (!insert.execute(sql, valuesOf(film, columns), error) ||
            (film.lending && !lendAdded(connection, *film.lending, error)))
            return Outcome::Failed;
    }
    insert.release();
    return transaction.commit(error) ? Outcome::Done : Outcome::Failed;
}

} // namespace FilmBatch
