#pragma once

#include "store/OdbcApi.h"
#include "store/ServerCatalogue.h"

#include <QString>
#include <optional>

// What one connection of the program reaches, and as whom.
struct CatalogueTarget {
    OdbcApi::Engine engine = OdbcApi::Engine::File;
    // The file: the registered data source, and the file opened whatever file
    // that data source names at the moment (empty: the data source alone).
    QString dataSource;
    QString filePath;
    // A server: its address and the password of its user.
    ServerAddress server;
    QString password;
    // The search's own login on the file, user "sa" (see searchPassword).
    bool searchLogin = false;
    QString searchPassword;
};

// The one builder of the program's connection texts. Nothing when a value
// cannot travel intact in one (the field would end early or add options).
std::optional<QString> connectionText(const CatalogueTarget& target);
