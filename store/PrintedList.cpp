/*
 * Opens a connection for this one reading, has the database refuse writes on it, then turns the
 * rows of a single select into FilmSummary values. read() drives both steps: openReadOnly() must
 * succeed before readFilms() runs, and the connection is a local of read(), so nothing of it
 * reaches the caller. Columns are looked up by name in the result, which lets one loop serve the
 * query with loans and the one without.
 */
#include "store/PrintedList.h"

#include "store/Catalogue.h"
#include "store/ConnectionText.h"
#include "store/OdbcApi.h"
#include "store/SqlDialect.h"

#include <algorithm>
#include <vector>

namespace PrintedList
{

namespace
{

// Returns false whatever it is given, so a caller can word the failure and leave in one statement.
// An empty detail, as when columns are missing, leaves the sentence alone.
bool fail(QString* error, const QString& sentence, const QString& detail)
{
    if (error) {
        *error = sentence;
        if (!detail.isEmpty())
            *error += QStringLiteral("\r\nDétail : ") + detail;
    }
    return false;
}

int columnOf(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Pairs a result column with the member that receives it, so that one loop can fill text members
// of different names; the number is not a QString and needs its own branch.
struct Field {
    int column;
    QString FilmSummary::*text; // null for the number
};

// With the borrower of each film out, or, for a list made before loans that
// could not receive their table (on a read-only medium), the films alone.
QString filmsCommandText(OdbcApi::Engine engine, bool withLoans)
{
    using namespace Catalogue;
    using Film = Catalogue::Film;
    const QString order = SqlDialect::frenchOrder(engine, QStringLiteral("f.") + quoted(Film::title()));
    if (!withLoans)
        return QStringLiteral("select f.* from %1 f order by %2").arg(quoted(Table::films()), order);
    // Each film once: a film has at most one open loan.
    return QStringLiteral("select f.*, p.\"Emprunteur\" as \"Prêté à\" from %1 f left join \"Prêts\" p "
                          "on p.\"Film\" = f.%3 and p.\"Rendu le\" is null order by %2")
        .arg(quoted(Table::films()), order, quoted(Film::number()));
}

// Appends to films as it goes, so a failure midway leaves the rows already read, the last perhaps
// half filled; read() clears them.
bool readFilms(OdbcApi::Connection& connection, std::vector<FilmSummary>& films, QString* error)
{
    const QString unreadable = QStringLiteral("La table des films ne peut pas être lue.");
    OdbcApi::Statement rows(connection);
    QString detail;
    // Any refusal of the joined query leads to the second one, whose result has no borrower
    // column; only when both fail is the reading given up.
    if (!rows.execute(filmsCommandText(connection.engine(), true), {}, &detail) &&
        !rows.execute(filmsCommandText(connection.engine(), false), {}, &detail))
        return fail(error, unreadable, detail);

    using Film = Catalogue::Film;
    const QStringList names = rows.columnNames();
    std::vector fields{Field{columnOf(names, Film::title()), &FilmSummary::title},
                       Field{columnOf(names, Film::runningTime()), &FilmSummary::runningTime},
                       Field{columnOf(names, Film::cdCount()), &FilmSummary::cdCount}};
    // These three are required: a -1 from columnOf() ends the reading here, before it could be
    // used as a column index.
    if (std::ranges::any_of(fields, [](const Field& field) { return field.column < 0; }))
        return fail(error,
                    QStringLiteral("La table des films n'a pas les colonnes %1, %2 et %3.")
                        .arg(Film::title(), Film::runningTime(), Film::cdCount()),
                    {});
    // The list prints neither, and goes without them.
    if (const int number = columnOf(names, Film::number()); number >= 0)
        fields.push_back({number, nullptr});
    if (const int lent = columnOf(names, QStringLiteral("Prêté à")); lent >= 0)
        fields.push_back({lent, &FilmSummary::borrower});
    // Some drivers only hand out the columns of a row from left to right.
    std::ranges::sort(fields, {}, &Field::column);

    QByteArray bytes;
    bool isNull = false;
    while (rows.fetch()) {
        FilmSummary& film = films.emplace_back();
        for (const Field& field : fields) {
            if (!rows.value(field.column, bytes, isNull))
                return fail(error, unreadable, rows.lastError());
            // A null number becomes 0, while a null text becomes a null QString rather than an
            // empty one.
            if (!field.text)
                film.number = isNull ? 0 : bytes.toLongLong();
            else
                film.*field.text = isNull ? QString() : QString::fromUtf8(bytes);
        }
    }
    // fetch() returns false at the end of the rows and on an error alike; the error text tells a
    // complete list from a truncated one.
    if (!rows.lastError().isEmpty())
        return fail(error, unreadable, rows.lastError());
    return true;
}

} // namespace

bool openReadOnly(const CatalogueTarget& catalogue, OdbcApi::Connection& connection, QString* error)
{
    const QString name = catalogue.dataSource;
    const std::optional<QString> text = connectionText(catalogue);
    QString detail;
    // Without a connection text there is no attempt to open, and detail stays empty.
    if (!text || !connection.open(*text, &detail))
        return fail(error, QStringLiteral("La source de données « %1 » ne peut pas être ouverte.").arg(name),
                    detail);
    OdbcApi::Statement readOnly(connection);
    if (readOnly.execute(SqlDialect::readOnlySql(connection.engine()), {}, &detail))
        return true;
    // A connection that could not be made read-only is closed rather than left open and writable
    // in the caller's hands.
    connection.close();
    return fail(error,
                QStringLiteral("La connexion à la source de données « %1 » ne peut pas être mise en lecture "
                               "seule.")
                    .arg(name),
                detail);
}

bool read(const CatalogueTarget& catalogue, std::vector<FilmSummary>& films, QString* error)
{
    films.clear();
    OdbcApi::Connection connection;
    if (openReadOnly(catalogue, connection, error) && readFilms(connection, films, error))
        return true;
    films.clear();
    return false;
}

} // namespace PrintedList
