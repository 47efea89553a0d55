#pragma once

#include "store/OdbcApi.h"

#include <QString>
#include <QStringList>
#include <vector>

// The whole content of a catalogue, as it moves between the file and a server:
// every film with its number, the settings row, and every loan with its
// number. A null QString is a missing value.
struct CatalogueRows {
    static QStringList filmColumns();
    static QStringList settingsColumns();
    static QStringList loanColumns();
    static QString loansTable() { return QStringLiteral("Prêts"); }

    std::vector<QStringList> films;    // values in filmColumns() order
    std::vector<QStringList> settings; // values in settingsColumns() order
    std::vector<QStringList> loans;    // values in loanColumns() order
};

// The one INSERT of the program's tables: rowCount rows of the given columns,
// each value a parameter; no column at all stores a row of default values.
QString insertText(const QString& table, const QStringList& columns, int rowCount = 1);

// Reads a catalogue through a connection of the program (file or server) in one
// transaction: on a connection set by SqlDialect::oneMomentSql, its three
// tables as one moment, so that a loan read is always of a film read.
bool readCatalogue(OdbcApi::Connection& connection, CatalogueRows& rows, QString* error = nullptr);

// Reads a catalogue file directly, read-only, as one moment; a file made before
// loans existed has none.
bool readCatalogueFile(const QString& path, CatalogueRows& rows, QString* error = nullptr);

// Writes rows into a new catalogue file at path (which must not exist yet).
bool writeCatalogueFile(const QString& path, const CatalogueRows& rows, QString* error = nullptr);

// Puts rows in place of the films and settings of a server database in one
// transaction (see ServerJoin::replace).
bool replaceServerCatalogue(OdbcApi::Connection& connection, const CatalogueRows& rows,
                            QString* error = nullptr);

// Adds rows to a table through statements of up to 500 rows each: a server
// answers each statement over the network.
bool insertRows(OdbcApi::Connection& connection, const QStringList& columns, const QString& table,
                const std::vector<QStringList>& rows, QString* error = nullptr);
