#pragma once

#include "store/ServerAddress.h"

#include <QString>

// Which catalogue the data source "Pelirex" names: the file beside the program
// (the default) or a database on a server. The choice is a program setting;
// the server's password is never stored there (see the keyring), only held in
// memory for the connections of this run.
namespace EngineChoice
{

bool usesServer();
ServerAddress serverAddress();
void chooseServer(const ServerAddress& address);
void chooseFile();

const QString& serverPassword();
void setServerPassword(const QString& password);

// Tests keep the choice in a file of their own.
void setSettingsFileForTests(const QString& path);

} // namespace EngineChoice
