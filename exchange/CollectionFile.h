#pragma once

#include "exchange/Csv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class QFile;

// The films of another catalogue program's collection file, laid out as a
// table whose headers are the names that program gives its fields ("Title",
// "Running Time", "Director"...), so that they are matched to the list's
// columns as the headers of a CSV file are. Each record is numbered by its
// place in the file, counted from 1. Read as a stream: the pictures a file
// may embed are skipped, never held in memory.
namespace CollectionFile
{

enum class Format { Csv, Tellico, TellicoArchive, Gcstar, Access };

struct Table {
    QStringList headers;
    std::vector<Csv::Reader::Record> records;
};

// The format of a file opened for reading, by its first bytes, else by the
// extension of its name.
Format formatOf(QFile& file);

// The one way in for a file of another program, whoever reads it (the import,
// the tests, the fuzzers): reads the file opened for reading through the
// reader of its format (formatOf):
// - a Tellico collection of videos: its XML, exported, or the tellico.xml of a
//   .tc archive, read as it is unpacked;
// - a GCstar collection of films (.gcs);
// - a list kept in the Access format by the earlier program (Films and its
//   settings): "Titre", "Durée", "Nb CD", then each extra column under the
//   caption that file gave it, so that it goes to the column of the same name.
// A CSV file is text, not a collection (FilmImport::read takes its text): false.
// On failure, error receives a French reason.
bool read(QFile& file, Table& table, QString* error);

} // namespace CollectionFile
