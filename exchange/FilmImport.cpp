#include "exchange/FilmImport.h"

#include "editing/FilmEntryRules.h"
#include "exchange/Csv.h"
#include "exchange/ImportColumns.h"
#include "store/Catalogue.h"

#include <QRegularExpression>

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
QString refusal(const Film& film, const QString& typedDuree)
{
    if (!FilmEntryRules::HasRequiredFields(film.title, typedDuree, film.cdCount))
        return film.title.isEmpty() ? QStringLiteral("titre manquant") : QStringLiteral("durée manquante");
    if (!FilmEntryRules::IsRunningTimeValid(film.runningTime))
        return QStringLiteral("durée ") + quoted(typedDuree) +
               QStringLiteral(" non reconnue : écrivez-la en minutes (105), 1:45 ou 1H45, jusqu'à 9H59");
    if (!passesCdCountFilter(film.cdCount))
        return QStringLiteral("nombre de CD ") + quoted(film.cdCount) +
               QStringLiteral(" non reconnu : des chiffres seulement");
    return {};
}

struct ReadLine {
    Film film;
    QString refusal; // empty when the line gives a film
};

ReadLine readLine(const Csv::Reader::Record& record, const ImportColumns& columns)
{
    if (record.unterminatedQuote)
        return {{}, QStringLiteral("guillemet ouvert jamais refermé")};
    ReadLine line;
    Film& film = line.film;
    film.title = valueAt(record.fields, columns.titre);
    const QString typedDuree = valueAt(record.fields, columns.duree).trimmed();
    film.runningTime = FilmImport::normalizedRunningTime(typedDuree);
    film.cdCount = valueAt(record.fields, columns.nbCd).trimmed();
    if (film.cdCount.isEmpty())
        film.cdCount = QStringLiteral("1");
    line.refusal = refusal(film, typedDuree);
    for (size_t i = 0; i < columns.extras.size() && i < film.extras.size(); ++i) {
        const QString value = valueAt(record.fields, columns.extras[i]);
        film.extras[i] = value.isEmpty() ? QString() : value;
    }
    return line;
}

} // namespace

FilmImport::FilmImport(QStringList extraCaptions) : m_extraCaptions(std::move(extraCaptions)) {}

void FilmImport::addExistingFilm(const QString& titre, const QString& duree)
{
    m_known.insert({titre, duree});
}

bool FilmImport::readExistingFilms(const CatalogueSession& session, QString* error)
{
    std::vector<std::pair<QString, QString>> films;
    if (!FilmBatch::readTitlesAndRunningTimes(session, films, error))
        return false;
    for (const auto& [titre, duree] : films)
        addExistingFilm(titre, duree);
    return true;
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
        const std::pair key{line.film.title, line.film.runningTime};
        if (m_known.contains(key)) {
            ++plan.duplicates;
            continue;
        }
        m_known.insert(key);
        plan.films.push_back(std::move(line.film));
    }
    return Outcome::Done;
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
