#pragma once

#include <QString>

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

} // namespace ProgramSettings
