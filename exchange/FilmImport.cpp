/*
 * Turns the records of a CSV text or of another program's collection into an import plan, without
 * writing to the catalogue. The list's films are remembered first, because a film can only be
 * recognised as a duplicate of one already met. Both ways of reading match the headers to columns,
 * then share one loop that refuses a record, corrects its loan dates or accepts its film. Accepted
 * films are then compared by title key with the list and with the earlier records, and the
 * duplicates are set apart. Remembered films stay in the object, so a second read would also
 * compare with those of the first.
 */
#include "exchange/FilmImport.h"

#include "editing/FilmEntryRules.h"
#include "exchange/Csv.h"
#include "exchange/ImportColumns.h"
#include "store/Catalogue.h"
#include "store/CatalogueSession.h"
#include "store/FilmLoans.h"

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

// A column outside the record gives a null text, so a record shorter than the header reads as if
// its last cells were empty.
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
    // The CD count cannot be the missing field, since readLine has already put "1" in place of an
    // empty one.
    if (!FilmEntryRules::HasRequiredFields(film.title, typedDuree, film.cdCount))
        return film.title.isEmpty() ? QStringLiteral("titre manquant") : QStringLiteral("durée manquante");
    // The check is made on the normalized time, but the message quotes the text as typed, so that
    // the user can find it in the file.
    if (!FilmEntryRules::IsRunningTimeValid(film.runningTime))
        return QStringLiteral("durée ") + quoted(typedDuree) +
               QStringLiteral(" non reconnue : écrivez-la en minutes (105), 1:45 ou 1H45, jusqu'à 9H59");
    if (!passesCdCountFilter(film.cdCount))
        return QStringLiteral("nombre de CD ") + quoted(film.cdCount) +
               QStringLiteral(" non reconnu : des chiffres seulement");
    return {};
}

// The film may be partly or wholly filled even when there is a refusal, so the refusal must be
// looked at first.
struct ReadLine {
    Film film;
    QString refusal; // empty when the line gives a film
};

ReadLine readLine(const Csv::Reader::Record& record, const ImportColumns& columns)
{
    // With a quote never closed, the end of its field is unknown, so none of the record's fields
    // is used.
    if (record.unterminatedQuote)
        return {{}, QStringLiteral("guillemet ouvert jamais refermé")};
    ReadLine line;
    Film& film = line.film;
    film.title = valueAt(record.fields, columns.title);
    const QString typedDuree = valueAt(record.fields, columns.runningTime).trimmed();
    film.runningTime = FilmImport::normalizedRunningTime(typedDuree);
    film.cdCount = valueAt(record.fields, columns.cdCount).trimmed();
    // An absent or empty CD count means one CD, so a file without that column can still be
    // imported.
    if (film.cdCount.isEmpty())
        film.cdCount = QStringLiteral("1");
    line.refusal = refusal(film, typedDuree);
    for (size_t i = 0; i < columns.extras.size() && i < film.extras.size(); ++i) {
        const QString value = valueAt(record.fields, columns.extras[i]);
        // An empty text becomes a null one, because only a null text stores no value.
        film.extras[i] = value.isEmpty() ? QString() : value;
    }
    return line;
}

// A date as the usual programs write it: "2026-11-02", "02/11/2026"; null when it is neither.
QDate dateOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The first ten characters are enough for an ISO date, so "2026-11-02T20:15" still gives its
    // day. The other form must match the whole text and puts the day first: "02/11/2026" is 2
    // November.
    const QDate iso = QDate::fromString(trimmed.left(10), Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(trimmed, QStringLiteral("dd/MM/yyyy"));
}

// The moment a film was lent: an ISO time, with its zone or in this
// computer's, or a day alone (from its start here); null when it is none.
QDateTime momentOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A day alone has ten characters and goes on to dateOf and startOfDay, which finds the first
    // moment of the day even where a clock change skips midnight.
    if (const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        moment.isValid() && trimmed.size() > 10)
        return moment;
    const QDate day = dateOf(trimmed);
    return day.isValid() ? day.startOfDay() : QDateTime();
}

// A name in the borrower column; a yes or a no there says only whether the film is out.
std::optional<FilmLending> lendingOf(const Csv::Reader::Record& record, const ImportColumns& columns)
{
    // Compared in lower case and as the whole text, so "Oui" gives no loan while a name that
    // merely contains "no" does.
    static const QStringList notNames{"oui", "non", "yes", "no", "true", "false", "x", "1", "0"};
    const QString borrower = valueAt(record.fields, columns.borrower).simplified();
    if (borrower.isEmpty() || notNames.contains(borrower.toLower()))
        return std::nullopt;
    // The name alone makes the loan: a date that is missing or unreadable stays null and does not
    // refuse the film.
    return FilmLending{borrower, momentOf(valueAt(record.fields, columns.lentOn)),
                       dateOf(valueAt(record.fields, columns.dueOn))};
}

// A loan cannot start after the import nor be due back before it started:
// such a date is left, and what was done is said; empty when the dates hold.
QString correctedDates(FilmLending& lending)
{
    QStringList changes;
    if (lending.lentOn > QDateTime::currentDateTime()) {
        changes << QStringLiteral("prêté le %1, date à venir : daté du jour de l'importation")
                       .arg(FilmLoans::frenchDate(lending.lentOn.toLocalTime().date()));
        lending.lentOn = QDateTime();
    }
    // Must come after the check above: a lending date that is absent or was just cleared counts as
    // today. For an import on 10 March, a loan dated 15 March and due on 12 March loses its
    // lending date but keeps its due date, since the 12th is not before the 10th. A return due on
    // the lending day itself also holds.
    const QDate lentOn =
        lending.lentOn.isValid() ? lending.lentOn.toLocalTime().date() : QDate::currentDate();
    if (lending.dueOn.isValid() && lending.dueOn < lentOn) {
        changes << QStringLiteral("retour prévu le %1, avant le prêt du %2 : retour prévu laissé vide")
                       .arg(FilmLoans::frenchDate(lending.dueOn), FilmLoans::frenchDate(lentOn));
        lending.dueOn = QDate();
    }
    return changes.join(QStringLiteral(" ; "));
}

} // namespace

// Moves the films out, so the plan must be given up by the caller and asked only once. Duplicates
// follow all the plain films instead of returning to their place in the file.
std::vector<Film> ImportPlan::filmsToAdd(bool withDuplicates) &&
{
    std::vector<Film> chosen = std::move(films);
    if (withDuplicates) {
        chosen.reserve(chosen.size() + duplicates.size());
        for (Duplicate& duplicate : duplicates)
            chosen.push_back(std::move(duplicate.film));
    }
    return chosen;
}

FilmImport::FilmImport(QStringList extraCaptions, QStringList inactiveCaptions)
    : m_extraCaptions(std::move(extraCaptions)), m_inactiveCaptions(std::move(inactiveCaptions))
{
}

void FilmImport::addExistingFilm(const Film& film)
{
    remember(DuplicateKey::of(film.title), film.title, film.runningTime, 0);
}

// Links the new film to the last one under its key, then becomes the last itself. Places are index
// + 1: if the key's first film is at index 0, it gets earlier 0 and the hash holds 1; a second one
// at index 3 gets earlier 1 and the hash holds 4.
void FilmImport::remember(const QString& key, const QString& title, const QString& runningTime, int line)
{
    int& last = m_lastOfKey[key];
    m_known.push_back({title, runningTime, line, last});
    last = static_cast<int>(m_known.size());
}

// Fills in only the likeness and the other film's title and line; the caller adds the new film and
// its own line. When nothing is found, the duplicate is left untouched.
bool FilmImport::findDuplicate(const Film& film, const QString& key, ImportPlan::Duplicate& duplicate) const
{
    // A probable duplicate is told before a possible one, the list before the
    // file: the earliest of each, going back along the key's chain.
    const Known* earliest = nullptr;
    const Known* probable = nullptr;
    // Each link leads to a smaller place, so the walk ends at 0, and overwriting on the way leaves
    // the earliest match. With places 5, 3 and 1 under the key, and the same running time at 5 and
    // 3 only, the probable duplicate is 3, preferred to the possible one at 1.
    for (int place = m_lastOfKey.value(key); place > 0; place = earliest->earlier) {
        earliest = &m_known[static_cast<size_t>(place - 1)];
        // The list's times are compared as stored and only letter case is forgiven: "1h45" equals
        // "1H45", but "1:45" does not.
        if (earliest->runningTime.compare(film.runningTime, Qt::CaseInsensitive) == 0)
            probable = earliest;
    }
    if (!earliest)
        return false;
    const Known& other = probable ? *probable : *earliest;
    duplicate.likeness = probable ? DuplicateKey::Likeness::Probable : DuplicateKey::Likeness::Possible;
    duplicate.otherTitle = other.title;
    duplicate.otherLine = other.line;
    return true;
}

bool FilmImport::readExistingFilms(CatalogueSession& session, QString* error)
{
    // The main list holds every film, unless someone else changed the table or a change is pending.
    if (!session.filmsAreCurrent() && !session.refreshFilms(error))
        return false;
    const FilmList& films = session.films();
    std::vector<QString> titles;
    titles.reserve(static_cast<size_t>(films.count()));
    for (int row = 0; row < films.count(); ++row)
        titles.push_back(films.titleAt(row));
    // The keys come back in the order of the titles, so one index serves for both.
    const std::vector<QString> keys = DuplicateKey::ofEach(titles);
    m_known.reserve(titles.size());
    for (int row = 0; row < films.count(); ++row) {
        const auto index = static_cast<size_t>(row);
        remember(keys[index], titles[index], films.runningTimeAt(row), 0);
    }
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
    const ImportColumns columns = ImportColumns::match(record.fields, m_extraCaptions, m_inactiveCaptions);
    if (columns.title == ImportColumns::none || columns.runningTime == ImportColumns::none)
        return fail(error,
                    QStringLiteral("La première ligne du fichier doit donner le nom de chaque colonne, "
                                   "dont « Titre » et « Durée » (ou « Title » et « Running Time »)."));
    // Only an estimate for reserving memory: line breaks inside quoted fields count too, and a
    // wrong number does no harm.
    const auto lines = static_cast<size_t>(text.count(QLatin1Char('\n')));
    // The header has already been taken from the reader, so the loop starts at the first film.
    // Progress is measured by position in the text, not in records.
    return readRecords(
        columns, lines, [&reader](Csv::Reader::Record& next) { return reader.next(next); },
        [&] { return !progress || progress(reader.position(), reader.size()); }, plan);
}

FilmImport::Outcome FilmImport::read(const CollectionFile::Table& table, ImportPlan& plan, QString* error,
                                     const Progress& progress)
{
    plan = {};
    // Set after the reset above, which would otherwise put "ligne" back.
    plan.recordName = QStringLiteral("fiche");
    // Checked before the columns, so that an empty collection is not reported as one whose films
    // have no title.
    if (table.records.empty())
        return fail(error, QStringLiteral("Cette collection ne contient aucun film."));
    const ImportColumns columns = ImportColumns::match(table.headers, m_extraCaptions, m_inactiveCaptions);
    if (columns.title == ImportColumns::none)
        return fail(error, QStringLiteral("Aucun film de cette collection n'a de titre."));
    if (columns.runningTime == ImportColumns::none)
        return fail(error, QStringLiteral("Aucun film de cette collection n'a de durée."));
    size_t read = 0;
    const auto total = static_cast<qint64>(table.records.size());
    return readRecords(
        columns, table.records.size(),
        [&](Csv::Reader::Record& next) {
            if (read == table.records.size())
                return false;
            next = table.records[read++];
            return true;
        },
        [&] { return !progress || progress(static_cast<qint64>(read), total); }, plan);
}

// A cancelled read leaves the plan without films or duplicates, though refusals and counts may
// already be in it, and nothing from the file is remembered.
FilmImport::Outcome FilmImport::readRecords(const ImportColumns& columns, size_t expectedRecords,
                                            const NextRecord& next, const std::function<bool()>& goOn,
                                            ImportPlan& plan)
{
    plan.ignoredColumns = columns.ignored;
    plan.inactiveColumns = columns.inactive;
    plan.ignoredValues.assign(columns.ignoredAt.size(), 0);
    std::vector<Film> films;
    std::vector<int> lines;
    films.reserve(expectedRecords);
    lines.reserve(expectedRecords);
    Csv::Reader::Record record;
    while (next(record)) {
        if (!goOn())
            return Outcome::Cancelled;
        // Counted before the record is judged, so values on refused lines are included. A cell
        // holding only spaces does not count.
        for (size_t i = 0; i < columns.ignoredAt.size(); ++i)
            plan.ignoredValues[i] += valueAt(record.fields, columns.ignoredAt[i]).trimmed().isEmpty() ? 0 : 1;
        ReadLine line = readLine(record, columns);
        if (!line.refusal.isEmpty()) {
            plan.refused.push_back({record.line, line.refusal});
            // A refused record is never remembered, so a later correct line with the same title is
            // not called its duplicate.
            continue;
        }
        line.film.lending = lendingOf(record, columns);
        if (line.film.lending) {
            // Noted before duplicates are looked for, so a correction is listed even when its film
            // is then set apart as a duplicate.
            if (const QString changes = correctedDates(*line.film.lending); !changes.isEmpty())
                plan.correctedLoans.push_back({record.line, changes});
        }
        // Both lists grow together: setDuplicatesApart finds a film's line by the same index.
        films.push_back(std::move(line.film));
        lines.push_back(record.line);
    }
    setDuplicatesApart(films, lines, plan);
    return Outcome::Done;
}

// The films read, in their order, each checked against the list and the
// films before it; those that are not duplicates stay in place.
void FilmImport::setDuplicatesApart(std::vector<Film>& films, const std::vector<int>& lines, ImportPlan& plan)
{
    std::vector<QString> titles;
    titles.reserve(films.size());
    for (const Film& film : films)
        titles.push_back(film.title);
    const std::vector<QString> keys = DuplicateKey::ofEach(titles);
    m_known.reserve(m_known.size() + films.size());
    size_t kept = 0;
    for (size_t i = 0; i < films.size(); ++i) {
        Film& film = films[i];
        ImportPlan::Duplicate duplicate;
        const bool isDuplicate = findDuplicate(film, keys[i], duplicate);
        // Must come after the search, or the film would find itself, and before the move below,
        // which empties its title. Duplicates are remembered too, so later lines are also compared
        // with them.
        remember(keys[i], film.title, film.runningTime, lines[i]);
        if (isDuplicate) {
            duplicate.line = lines[i];
            duplicate.film = std::move(film);
            plan.duplicates.push_back(std::move(duplicate));
        } else {
            // Closes the gaps left by duplicates. With films A, B, A, C, the second A is taken
            // out, C moves from index 2 + 1 to index 2, kept ends at 3 and the erase below drops
            // the last slot. The test avoids moving a film onto itself.
            if (kept != i)
                films[kept] = std::move(film);
            ++kept;
        }
    }
    films.erase(films.begin() + static_cast<std::ptrdiff_t>(kept), films.end());
    plan.films = std::move(films);
}

QString FilmImport::normalizedRunningTime(const QString& text)
{
    static const QRegularExpression minutesOnly(QStringLiteral("^([0-9]{1,4}) *(?:min|mn|minutes?)?\\.?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hoursAndMinutes(QStringLiteral("^([0-9]{1,2}) *[:hH] *([0-9]{2})$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch inMinutes = minutesOnly.match(trimmed);
    if (inMinutes.hasMatch()) {
        // "105" gives 105 / 60 = 1 and 105 % 60 = 45, so "1H45"; "65" gives "1H05", its minutes
        // padded to two digits. Four digits at most keep the number within an int; whether the
        // time is acceptable is judged later, in refusal.
        const int minutes = inMinutes.captured(1).toInt();
        return QString::number(minutes / 60) + QLatin1Char('H') +
               QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    const QRegularExpressionMatch match = hoursAndMinutes.match(trimmed);
    if (match.hasMatch())
        return QString::number(match.captured(1).toInt()) + QLatin1Char('H') + match.captured(2);
    return trimmed;
}
