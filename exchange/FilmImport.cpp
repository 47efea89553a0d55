#include "exchange/FilmImport.h"

#include "editing/FilmEntryRules.h"
#include "exchange/Csv.h"
#include "exchange/ImportColumns.h"
#include "store/Catalogue.h"
#include "store/OdbcApi.h"

#include <QRegularExpression>
#include <QVariantList>

#include <algorithm>

namespace
{

FilmImport::Outcome fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return FilmImport::Outcome::Failed;
}

QString valueAt(const QStringList& fields, int column)
{
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

// Each character as the CD-count box would take it when typed.
bool passesCdCountFilter(const QString& text)
{
    return std::ranges::all_of(text, [](QChar c) {
        const int code = c.unicode();
        // The filter gives back a refused key as "discarded", itself a character (NUL).
        return code != FilmEntryRules::backspace && code != FilmEntryRules::discarded &&
               FilmEntryRules::FilterCdCountKey(code) == code;
    });
}

QString quoted(const QString& text)
{
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

// Why a line cannot become a film, or an empty text when it can.
QString refusal(const ImportedFilm& film, const QString& typedDuree)
{
    if (!FilmEntryRules::HasRequiredFields(film.titre, typedDuree, film.nbCd))
        return film.titre.isEmpty() ? QStringLiteral("titre manquant") : QStringLiteral("durée manquante");
    if (!FilmEntryRules::IsRunningTimeValid(film.duree))
        return QStringLiteral("durée ") + quoted(typedDuree) +
               QStringLiteral(" non reconnue : écrivez-la en minutes (105), 1:45 ou 1H45, jusqu'à 9H59");
    if (!passesCdCountFilter(film.nbCd))
        return QStringLiteral("nombre de CD ") + quoted(film.nbCd) +
               QStringLiteral(" non reconnu : des chiffres seulement");
    return {};
}

struct ReadLine {
    ImportedFilm film;
    QString refusal; // empty when the line gives a film
};

ReadLine readLine(const Csv::Reader::Record& record, const ImportColumns& columns)
{
    if (record.unterminatedQuote)
        return {{}, QStringLiteral("guillemet ouvert jamais refermé")};
    ReadLine line;
    ImportedFilm& film = line.film;
    film.titre = valueAt(record.fields, columns.titre);
    const QString typedDuree = valueAt(record.fields, columns.duree).trimmed();
    film.duree = FilmImport::normalizedRunningTime(typedDuree);
    film.nbCd = valueAt(record.fields, columns.nbCd).trimmed();
    if (film.nbCd.isEmpty())
        film.nbCd = QStringLiteral("1");
    line.refusal = refusal(film, typedDuree);
    for (const int column : columns.extras) {
        const QString value = valueAt(record.fields, column);
        film.extras << (value.isEmpty() ? QString() : value);
    }
    return line;
}

QString insertText(qsizetype extraCount)
{
    using Catalogue::Film;
    QStringList columns{Catalogue::quoted(Film::title()), Catalogue::quoted(Film::runningTime()),
                        Catalogue::quoted(Film::cdCount())};
    for (int i = 1; i <= extraCount; ++i)
        columns << Catalogue::quoted(Film::extra(i));
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Catalogue::quoted(Catalogue::Table::films()), columns.join(QLatin1Char(',')),
             marks.join(QLatin1Char(',')));
}

QVariantList valuesOf(const ImportedFilm& film)
{
    QVariantList values{film.titre, film.duree, film.nbCd};
    for (const QString& extra : film.extras)
        values << (extra.isNull() ? QVariant() : QVariant(extra));
    return values;
}

} // namespace

FilmImport::FilmImport(QStringList extraCaptions) : m_extraCaptions(std::move(extraCaptions)) {}

void FilmImport::addExistingFilm(const QString& titre, const QString& duree)
{
    m_known.insert({titre, duree});
}

bool FilmImport::readExistingFilms(OdbcApi::Connection& connection, QString* error)
{
    OdbcApi::Statement films(connection);
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3")
                            .arg(Catalogue::quoted(Catalogue::Film::title()),
                                 Catalogue::quoted(Catalogue::Film::runningTime()),
                                 Catalogue::quoted(Catalogue::Table::films()));
    if (!films.execute(sql, {}, error))
        return false;
    QByteArray titre;
    QByteArray duree;
    bool isNull = false;
    while (films.fetch(error)) {
        if (!films.value(0, titre, isNull) || !films.value(1, duree, isNull)) {
            if (error)
                *error = films.lastError();
            return false;
        }
        addExistingFilm(QString::fromUtf8(titre), QString::fromUtf8(duree));
    }
    return films.lastError().isEmpty();
}

FilmImport::Outcome FilmImport::read(const QString& text, ImportPlan& plan, QString* error,
                                     const Progress& progress)
{
    plan = {};
    Csv::Reader reader(text);
    Csv::Reader::Record record;
    if (!reader.next(record))
        return fail(error, QStringLiteral("Le fichier est vide."));
    const ImportColumns columns = ImportColumns::match(record.fields, m_extraCaptions);
    if (columns.titre == ImportColumns::none || columns.duree == ImportColumns::none)
        return fail(error,
                    QStringLiteral("La première ligne du fichier doit donner le nom de chaque colonne, "
                                   "dont « Titre » et « Durée » (ou « Title » et « Running Time »)."));
    plan.ignoredColumns = columns.ignored;
    while (reader.next(record)) {
        if (progress && !progress(reader.position(), reader.size()))
            return Outcome::Cancelled;
        ReadLine line = readLine(record, columns);
        if (!line.refusal.isEmpty()) {
            plan.refused.push_back({record.line, line.refusal});
            continue;
        }
        const std::pair key{line.film.titre, line.film.duree};
        if (m_known.contains(key)) {
            ++plan.duplicates;
            continue;
        }
        m_known.insert(key);
        plan.films.push_back(std::move(line.film));
    }
    return Outcome::Done;
}

FilmImport::Outcome FilmImport::store(OdbcApi::Connection& connection, const std::vector<ImportedFilm>& films,
                                      QString* error, const Progress& progress)
{
    if (films.empty())
        return Outcome::Done;
    OdbcApi::Transaction transaction(connection);
    if (!transaction.begin(error))
        return Outcome::Failed;
    OdbcApi::Statement insert(connection);
    const QString sql = insertText(films.front().extras.size());
    const auto total = static_cast<qint64>(films.size());
    for (qint64 done = 0; done < total; ++done) {
        if (progress && !progress(done, total))
            return Outcome::Cancelled;
        if (!insert.execute(sql, valuesOf(films[static_cast<size_t>(done)]), error))
            return Outcome::Failed;
    }
    insert.release();
    return transaction.commit(error) ? Outcome::Done : Outcome::Failed;
}

QString FilmImport::normalizedRunningTime(const QString& text)
{
    static const QRegularExpression minutesOnly(QStringLiteral("^[0-9]{1,4}$"));
    static const QRegularExpression hoursAndMinutes(QStringLiteral("^([0-9]{1,2}) *[:hH] *([0-9]{2})$"));
    const QString trimmed = text.trimmed();
    if (minutesOnly.match(trimmed).hasMatch()) {
        const int minutes = trimmed.toInt();
        return QString::number(minutes / 60) + QLatin1Char('H') +
               QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    const QRegularExpressionMatch match = hoursAndMinutes.match(trimmed);
    if (match.hasMatch())
        return QString::number(match.captured(1).toInt()) + QLatin1Char('H') + match.captured(2);
    return trimmed;
}
