#pragma once

#include <QString>

// Writes a new catalogue file: the schema, then extraSql (the starter rows, or
// whatever a test needs). Never replaces a file that is already there.
bool createCatalogue(const QString& path, const QString& extraSql, QString* error = nullptr);

// The starter rows that a new installation begins with.
QString starterCatalogueSql();
