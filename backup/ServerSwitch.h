#pragma once

#include "store/ServerAddress.h"

#include <QString>
#include <QTextStream>

class QWidget;

// Moving the program between the list on this computer (the file) and a list
// shared on a server. Each returns an empty text when it worked, or the French
// text that tells the user why not; nothing is changed then.
namespace ServerSwitch
{

// Checks that the server takes the user and the password and that the
// database is a catalogue or empty. An empty one receives the films and
// settings of the file at filePath when sendFileList is set (in one
// transaction), or else a new starter list. Then keeps the password in the
// keyring and the choice in the program settings.
QString useServer(const ServerAddress& address, const QString& password, bool sendFileList,
                  const QString& filePath);

// Makes the file the catalogue again; the server's list stays where it is.
void useFile();

// Registers the data source for the catalogue now chosen.
bool registerChoice();

// After a start that could not open the list on the server (reason: why, as
// the catalogue explains it): says so and offers to come back to the list on
// this computer at the next start.
void offerFileAfterFailedStart(QWidget* parent, const QString& reason);

// "--serveur HÔTE PORT BASE UTILISATEUR [--envoyer]" for scripted set-ups, the
// password read from the first line of input; "--fichier" goes back to the
// file. Tells the outcome on output and gives the program's exit code.
int commandLine(const QStringList& arguments, QTextStream& input, QTextStream& output);

} // namespace ServerSwitch
