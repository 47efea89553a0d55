#pragma once

#include "store/Catalogue.h"

#include <QString>
#include <array>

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

    bool operator==(const Film&) const = default;

    // The value of a field by its name (matched without regard to case); null for an unknown name.
    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& value);
};
