#pragma once

#include <QString>

// Why the database refused an operation, told from the driver's diagnostic in
// words a user understands. The diagnostic is the text the ODBC layer reports:
// each driver record as "[SQLSTATE] message". Both the state (for engines that
// set a precise one) and the message (SQLite reports almost everything as
// HY000) are looked at.
namespace FailureReason
{

enum class Kind {
    ReadOnly,        // the catalogue or its medium takes no writes
    DiskFull,        // no room left where the catalogue lives
    Busy,            // another program is writing to the catalogue
    PasswordRefused, // the server turned the user name or password away
    Unreachable,     // no server answers at the address given
    Starting,        // the server is starting or stopping and takes no connection yet
    ConnectionLost,  // the server went away while the program was using it
    NoDatabase,      // the server has no database of that name
    NotACatalogue,   // the database lacks the catalogue's tables or columns
    NotAllowed,      // the server's user may not read or write the catalogue
    Other,
};

Kind classify(const QString& diagnostic);

// The French sentence for a kind; empty for Other.
QString sentence(Kind kind);

// What a message box says after its own first sentence: the reason in French,
// then the driver's text for a bug report. A text that is not a driver
// diagnostic (the program's own, already French) comes back unchanged.
QString explain(const QString& diagnostic);

// The text for a connection to a server that could not be made: its first
// line says what went wrong (the password refused, no such database, the
// server out of reach), the driver's own text coming last as the technical
// detail. Only a server that gave no answer is said not to have been reached.
QString connectionFailure(const QString& diagnostic);

// Whether the text carries a driver record, "[SQLSTATE] message".
bool isDriverDiagnostic(const QString& text);

} // namespace FailureReason
