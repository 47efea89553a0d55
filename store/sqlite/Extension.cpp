#include "store/sqlite/SqlFunctions.h"

#include <sqlite3.h>

// Entry point of the loadable module that the ODBC driver loads into every
// connection of the data source.
extern "C" __attribute__((visibility("default"))) int
sqlite3_extension_init(sqlite3* db, char** /*errorMessage*/, const sqlite3_api_routines* /*api*/)
{
    return registerPelirexFunctions(db);
}
