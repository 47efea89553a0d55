#pragma once

#include <QString>
#include <functional>

// Settings of the program that are not part of the catalogue.
namespace ProgramSettings
{

// Password of the search connection, read from the desktop keyring; empty when
// there is none. Never logged, shown or written anywhere in the clear.
QString searchPassword();
QString contactAddress();
QString authorCredit();

// Password of the shared list's server, kept in the desktop keyring only;
// empty when there is none. storeServerPassword says whether the keyring took it.
QString serverPassword();
bool storeServerPassword(const QString& password);

// Tests answer in place of the keyring.
void setSearchPasswordSourceForTests(std::function<QString()> source);
void setServerKeyringForTests(std::function<QString()> read, std::function<bool(const QString&)> write);

} // namespace ProgramSettings
