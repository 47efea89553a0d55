#pragma once

#include <QString>

// Where a shared catalogue lives: a database on a PostgreSQL server. The
// password is not part of it: it lives in the desktop keyring and in memory.
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;

    // Every field given, and none holding a character that would end it early
    // in a connection text.
    bool isComplete() const
    {
        const auto plain = [](const QString& field) {
            return !field.isEmpty() && !field.contains(QLatin1Char(';')) &&
                   !field.contains(QLatin1Char('{')) && !field.contains(QLatin1Char('}'));
        };
        return plain(host) && port > 0 && plain(database) && plain(user);
    }
};
