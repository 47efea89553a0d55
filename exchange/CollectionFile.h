#pragma once

#include "exchange/Csv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class QIODevice;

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

// The format of a file, by its first bytes, else by its extension.
Format formatOf(const QString& path, const QByteArray& start);

// A Tellico collection of videos (its XML, as held in a .tc archive or exported).
bool readTellico(QIODevice& xml, Table& table, QString* error);
// The collection of a .tc archive (the tellico.xml it holds), read as it is unpacked.
bool readTellicoArchive(const QString& path, Table& table, QString* error);
// A GCstar collection of films (.gcs).
bool readGcstar(QIODevice& xml, Table& table, QString* error);
// A list kept in the Access format by the earlier program (Films and its
// settings): "Titre", "Durée", "Nb CD", then each extra column under the
// caption that file gave it, so that it goes to the column of the same name.
bool readAccess(const QString& path, Table& table, QString* error);

} // namespace CollectionFile
