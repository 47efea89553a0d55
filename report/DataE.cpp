#include "report/DataE.h"

#include "services/ProgramFolder.h"
#include "store/Catalogue.h"
#include "store/ODBC.h"
#include "store/SqlDialect.h"

#include <algorithm>
#include <array>

namespace
{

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

struct Field {
    int column;
    QString FilmLine::*member;
};

} // namespace

QString DataE::filmsCommandText(OdbcApi::Engine engine)
{
    using namespace Catalogue;
    return QStringLiteral("select * from %1 order by %2")
        .arg(quoted(Table::films()), SqlDialect::frenchOrder(engine, quoted(Film::title())));
}

bool DataE::open(QString* error)
{
    m_rsFilms.clear();
    const QString name = ODBC::dataSourceName();
    QString detail;
    if (!m_listeFilms.open(ProgramFolder::catalogueConnectionText(), &detail))
        return fail(error, QStringLiteral("La source de données « %1 » ne peut pas être ouverte.").arg(name),
                    detail);
    // The report only reads: the database itself refuses every write on this connection.
    OdbcApi::Statement readOnly(m_listeFilms);
    if (!readOnly.execute(SqlDialect::readOnlySql(m_listeFilms.engine()), {}, &detail)) {
        m_listeFilms.close();
        return fail(error,
                    QStringLiteral("La connexion à la source de données « %1 » ne peut pas être mise en "
                                   "lecture seule.")
                        .arg(name),
                    detail);
    }
    if (!readFilms(error)) {
        m_listeFilms.close();
        m_rsFilms.clear();
        return false;
    }
    return true;
}

bool DataE::readFilms(QString* error)
{
    const QString unreadable = QStringLiteral("La table des films ne peut pas être lue.");
    OdbcApi::Statement films(m_listeFilms);
    QString detail;
    if (!films.execute(filmsCommandText(m_listeFilms.engine()), {}, &detail))
        return fail(error, unreadable, detail);

    using Film = Catalogue::Film;
    std::array fields{Field{columnOf(films.columnNames(), Film::title()), &FilmLine::titre},
                      Field{columnOf(films.columnNames(), Film::runningTime()), &FilmLine::duree},
                      Field{columnOf(films.columnNames(), Film::cdCount()), &FilmLine::nbCd}};
    if (std::ranges::any_of(fields, [](const Field& field) { return field.column < 0; }))
        return fail(error,
                    QStringLiteral("La table des films n'a pas les colonnes %1, %2 et %3.")
                        .arg(Film::title(), Film::runningTime(), Film::cdCount()),
                    {});
    // Some drivers only hand out the columns of a row from left to right.
    std::ranges::sort(fields, {}, &Field::column);

    QByteArray bytes;
    bool isNull = false;
    while (films.fetch()) {
        FilmLine& line = m_rsFilms.emplace_back();
        for (const Field& field : fields) {
            if (!films.value(field.column, bytes, isNull))
                return fail(error, unreadable, films.lastError());
            line.*field.member = isNull ? QString() : QString::fromUtf8(bytes);
        }
    }
    if (!films.lastError().isEmpty())
        return fail(error, unreadable, films.lastError());
    return true;
}
