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

// Tests answer in place of the keyring.
void setSearchPasswordSourceForTests(std::function<QString()> source);

} // namespace ProgramSettings
