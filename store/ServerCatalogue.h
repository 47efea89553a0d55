#pragma once

#include "store/ServerAddress.h"

namespace ServerCatalogue
{

// The ODBC driver for PostgreSQL servers (Debian package odbc-postgresql); its
// 8-bit flavour hands text over as UTF-8, as the SQLite driver does.
inline constexpr auto driverName = "PostgreSQL ANSI";

} // namespace ServerCatalogue
