#pragma once

// What every reader of another program's collection must give, whatever the
// bytes: a table whose every record becomes a film that passes the rules of
// the film dialogs, a refusal or a duplicate, never a crash.
#include "editing/FilmEntryRules.h"
#include "exchange/CollectionFile.h"
#include "exchange/FilmImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace fuzzcheck
{

inline bool passesTheRules(const Film& film)
{
    const bool digitsOnly =
        std::ranges::all_of(film.cdCount, [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    return FilmEntryRules::HasRequiredFields(film.title, film.runningTime, film.cdCount) &&
           FilmEntryRules::IsRunningTimeValid(film.runningTime) && digitsOnly;
}

// A table that was read is planned; a refusal of the file must say why in French.
inline void checkRead(bool read, const CollectionFile::Table& table, const QString& error)
{
    if (!read) {
        if (error.isEmpty())
            std::abort();
        return;
    }
    const QStringList captions{QStringLiteral("Réalisateur"), QStringLiteral("Genre"),
                               QStringLiteral("En prêt")};
    FilmImport import(captions);
    ImportPlan plan;
    if (import.read(table, plan) != FilmImport::Outcome::Done)
        return;
    if (!std::ranges::all_of(plan.films, [](const Film& film) { return passesTheRules(film); }))
        std::abort();
    const size_t accounted = plan.films.size() + plan.refused.size() + plan.duplicates.size();
    if (accounted != table.records.size())
        std::abort();
}

// The bytes as a file of that name, read as the import reads a file: through
// CollectionFile::read, which tells the format by the bytes, else by the name.
inline void checkFile(const uint8_t* data, size_t size, const QString& name)
{
    static const QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        std::abort();
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    CollectionFile::Table table;
    QString error;
    const bool read = CollectionFile::read(file, table, &error);
    checkRead(read, table, error);
}

} // namespace fuzzcheck
