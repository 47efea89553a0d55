#pragma once

#include <QString>
#include <functional>

// Settings of the program that are not part of the catalogue.
namespace ProgramSettings
{

// The search connection's password lives in the desktop keyring under
// searchPasswordKey; the settings only remember whether one was put there, so
// that the keyring is never asked for a password that does not exist. The
// secret itself is never logged, shown or written anywhere in the clear.
inline constexpr auto searchPasswordKey = "SearchPassword";
bool searchPasswordStored();

QString contactAddress();
QString authorCredit();

// Password of the shared list's server, kept in the desktop keyring only;
// empty when there is none. storeServerPassword says whether the keyring took it.
QString serverPassword();
bool storeServerPassword(const QString& password);

// Tests answer in place of the keyring.
void setServerKeyringForTests(std::function<QString()> read, std::function<bool(const QString&)> write);

} // namespace ProgramSettings
