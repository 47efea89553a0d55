#pragma once

#include <QString>

namespace CatalogueUpgrade
{

// Brings a catalogue file made by an earlier version to the form any SQLite
// tool reads as the program does. Earlier versions named the program's own
// collation FRENCH in the title column of Films, so that no other tool could
// sort or compare titles: Films is rebuilt without it in one transaction (rows,
// numbers, the counter of numbers, generated columns, indexes and triggers stay
// as they were). They also put their own upper() in place of SQLite's, so that
// an index of Films on upper() may hold values SQLite's disagrees with: such
// indexes are made again. True when the file needs nothing more (also when it
// had nothing to convert); otherwise error says in French why the file stays
// as it is, with SQLite's words as a technical detail.
bool removeTitleCollation(const QString& databasePath, QString* error = nullptr);

// Adds the loans table, its rules and indexes to a catalogue file made before
// loans existed; true when the file has them (also when it had them already).
// Otherwise error says in French why loans cannot be kept in it.
bool addLoanTable(const QString& databasePath, QString* error = nullptr);

// Gives the loans' times that earlier versions wrote without a time zone
// their zone, once: such a time is read as this computer's local time and
// stored in UTC (FilmLoans::zonedTime). True when the file needs nothing more.
bool zoneLoanTimes(const QString& databasePath, QString* error = nullptr);

} // namespace CatalogueUpgrade
