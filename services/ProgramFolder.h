#pragma once

#include <QString>

// The folder the program runs from, and where its catalogue lives.
namespace ProgramFolder
{

QString path();
// Tests give every case a folder of its own, which holds its catalogue.
void setPathForTests(const QString& folder);
// The catalogue: DIVX.mdb of the program folder where that folder holds one and
// can be written (a build folder, a portable copy); otherwise the user's own,
// in the user's data folder (an installed program).
QString databasePath();
// Which of the two folders holds the catalogue, by the rule above.
QString catalogueFolder(const QString& programFolder, const QString& userDataFolder);

// Gives the user's data folder its first catalogue when it has none yet: a copy
// of the program folder's own, or else of the installed template. False, with a
// French message for the user, when that cannot be done.
bool provideCatalogue(QString* message);
// Copies templatePath to databasePath (creating its folder) in one rename, so a
// start cut short never leaves half a catalogue; never replaces an existing file.
bool createFromTemplate(const QString& templatePath, const QString& databasePath, QString* message);

} // namespace ProgramFolder
