#pragma once

#include "store/Catalogue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// A film out when it is brought in from another program's file: to whom,
// since when and until when (either may be unknown). A lentOn given as a day
// alone is the start of that day in this computer's time zone.
struct FilmLending {
    QString borrower;
    QDateTime lentOn;
    QDate dueOn;

    bool operator==(const FilmLending&) const = default;
};

// One film as the windows handle it: the values of one row of the film table.
// A null text is a missing value.
struct Film {
    qint64 number = 0; // "Numéro"; 0 for a film not stored yet
    QString title;
    QString runningTime;
    QString cdCount;
    std::array<QString, Catalogue::extraColumnCount> extras; // extra column i at extras[i - 1]
    // The row's version as read, on an engine that keeps one: a film changed by
    // someone else since is never overwritten blindly.
    QString version;
    // For a film being added that comes in lent (an import); never read back with the film.
    std::optional<FilmLending> lending{};

    bool operator==(const Film&) const = default;

    // The value of a field by its name (matched without regard to case); null for an unknown name.
    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& value);
};

// A film as the lists that only show films hold it (the printed list, the
// search): the fields of Film they show, under the same names, and who has
// the film now. A field a list does not read stays null.
struct FilmSummary {
    qint64 number = 0;
    QString title;
    QString runningTime;
    QString cdCount{};
    QString borrower{}; // empty when the film is not lent, or the list does not say
};

// A film's title as the lists show it: a lent film says to whom.
QString listedTitle(const QString& title, const QString& borrower);
