#pragma once

#include <QString>
#include <QStringList>

// A catalogue kept in the Access format (Jet 3, Jet 4, ACE as far as mdbtools
// reads it) turned into a catalogue of the program. mdbtools reads the file in
// a process of its own (pelirex-lecteur-access) under a time limit; whatever
// that process writes is judged here, within bounds, so that no file can take
// the program down or hold it.
namespace AccessConversion
{

struct Summary {
    QString source; // the Access file
    QString format; // "Jet 3", "Jet 4", "ACE"
    qint64 films = 0;
    bool settingsFound = false; // false: the file had no "Données" row, the default settings were taken
    QStringList otherTables;    // user tables other than Films and Données, left aside
    // Extra columns whose visibility or width the list could not read (no
    // number, or no width a grid takes): the default ones were taken.
    QList<int> repairedColumns;
};

// Whether the file starts as an Access database does (Jet or ACE), without reading further.
bool isAccessFile(const QString& path);

// Writes a new catalogue at target (which must not exist) from the Access file:
// every film with its number, title, running time, CD count and extra columns
// as stored, and the settings row. On failure error says in French why, and
// nothing is left at target.
bool convert(const QString& accessPath, const QString& target, Summary* summary, QString* error);

// The Access catalogue at databasePath replaced by its conversion, the original
// kept beside it under « <name> (Access).mdb » (« <name> (Access) 2.mdb » and so
// on: an existing file is never replaced), whose path goes to keptAs. A kill at
// any moment leaves either the Access file in its place or the whole converted
// list with the original kept aside. The caller holds the file's lock.
bool convertInPlace(const QString& databasePath, Summary* summary, QString* keptAs, QString* error);

// Converted into newPath, which must not exist (and is never replaced if it appears meanwhile).
bool convertToNewFile(const QString& accessPath, const QString& newPath, Summary* summary, QString* error);

// What came across, in French, for the user: one paragraph.
QString summaryText(const Summary& summary);

// Where the reader is looked for: beside the running program, then where it is installed.
QString readerPath();

// Tests shorten the time the reader may stay silent (milliseconds; 0: the
// default), and put a program of their own in the reader's place (empty: the reader).
void setSilenceLimitForTests(int milliseconds);
void setReaderForTests(const QString& program);

} // namespace AccessConversion
