#pragma once

#include "store/CatalogueRows.h"
#include "store/ServerCatalogue.h"

#include <QString>
#include <functional>

// Making a database on a server the program's list. What the database holds is
// judged and written in one transaction, on the very tables the connection's
// search path finds, while no other program sets up the same database: two
// computers setting up at once never both fill it, and an existing list is
// never emptied by a join.
namespace ServerJoin
{

enum class Outcome {
    Joined,        // the database already held a list: nothing was written
    Created,       // an empty database received the rows given
    HoldsAList,    // a list was there and the rows were to be sent: nothing was written
    OtherData,     // the database holds other tables
    Unreachable,   // the server refused the connection (detail says why)
    DriverMissing, // this computer has no driver for the server
    Failed         // reading or writing failed (detail says why); nothing was written
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString detail;
};

// Joins the list of the database at address, or, when it is empty, makes it
// one: with the films and settings of the catalogue file at filePath when
// sendFile is set, else with the starter rows. Sending to a database that
// already holds a list writes nothing.
Result join(const ServerAddress& address, const QString& password, bool sendFile, const QString& filePath);

// Whether this computer has the server's ODBC driver, and what the user reads when not.
bool driverInstalled();
QString driverMissingText();

// Puts rows in place of the films and settings of the list the connection
// finds (a restore), or makes an empty database a list of them. The numbers
// of the films are kept, and new films are numbered after them.
bool replace(OdbcApi::Connection& connection, const CatalogueRows& rows, QString* error = nullptr);

// Gives a list set up by an earlier version what the server keeps of its
// rules (server_rules.sql): the tables' versions, the last film kept, the
// members' group. Nothing to do on a list that has them.
bool keepRules(OdbcApi::Connection& connection, QString* error = nullptr);

// Tests act between the judgement of an empty database and its filling.
void setAfterJudgementForTests(std::function<void()> hook);

} // namespace ServerJoin
