// Any file a user may pick for import: it never crashes the reading; every
// record written back as CSV reads back the same; every film accepted passes
// the rules of the film dialogs, and every line is accounted for.
#include "editing/FilmEntryRules.h"
#include "exchange/Csv.h"
#include "exchange/FilmImport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{

QList<QStringList> recordsOf(const QString& text)
{
    Csv::Reader reader(text);
    Csv::Reader::Record record;
    QList<QStringList> records;
    while (reader.next(record))
        records << record.fields;
    return records;
}

bool passesTheRules(const Film& film)
{
    const bool digitsOnly =
        std::ranges::all_of(film.cdCount, [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    return FilmEntryRules::HasRequiredFields(film.title, film.runningTime, film.cdCount) &&
           FilmEntryRules::IsRunningTimeValid(film.runningTime) && digitsOnly;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        Csv::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QList<QStringList> records = recordsOf(text);
    QString written;
    for (const QStringList& fields : records)
        written += Csv::record(fields);
    if (recordsOf(written) != records)
        std::abort();

    const QStringList captions{QStringLiteral("Réalisateur"), QStringLiteral("Genre"),
                               QStringLiteral("En prêt")};
    FilmImport import(captions);
    ImportPlan plan;
    if (import.read(text, plan) != FilmImport::Outcome::Done)
        return 0;
    if (!std::ranges::all_of(plan.films, [](const Film& film) { return passesTheRules(film); }))
        std::abort();
    const auto accounted =
        static_cast<qsizetype>(plan.films.size() + plan.refused.size() + plan.duplicates.size());
    if (accounted != records.size() - 1)
        std::abort();
    return 0;
}
