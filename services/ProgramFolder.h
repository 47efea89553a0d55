#pragma once

#include <QString>

// The folder the program runs from, where its catalogue lives.
namespace ProgramFolder
{

QString path();
// Tests give every case a folder of its own.
void setPathForTests(const QString& folder);
QString databasePath();
// The connection text of every connection of the program: the data source
// "Pelirex", on the catalogue of this folder.
QString catalogueConnectionText();

} // namespace ProgramFolder
