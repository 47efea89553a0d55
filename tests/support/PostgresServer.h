#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

// A private PostgreSQL server for the tests of one process: a cluster made by
// initdb in a temporary folder, listening on a Unix socket in that folder only
// (no TCP port), run by an unprivileged user when the tests run as root, which
// the server refuses. Started on first use, stopped when the process ends.
class PostgresServer
{
public:
    // The running server, or null with the reason in error.
    static PostgresServer* instance(QString* error = nullptr);
    // Before the first instance(): every commit reported to a client is in the
    // server's log before the report, so that a crash of the server (not of the
    // machine) loses none. Slower; for the tests that stop the server hard.
    static void keepCommitsAcrossCrashes();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString socketFolder() const { return m_folder.path(); }
    static int port() { return 5432; }
    static QString user() { return QStringLiteral("pelirex"); }
    static QString password() { return QStringLiteral("mot;de}passe"); }
    // An empty database of its own for one test case.
    QString createDatabase(QString* error = nullptr);
    // A connection text that reaches database directly, without a data source.
    QString connectionText(const QString& database) const;
    // Stops the server as a crash would (no checkpoint, clients cut off), and
    // starts it again on the same data folder and socket.
    bool stopHard(QString* error = nullptr);
    bool restart(QString* error = nullptr);
    // The server's processes: the postmaster and its children, the backends
    // (for the tests that stop and continue them).
    QList<pid_t> processes() const;

private:
    PostgresServer() = default;
    bool start(QString* error);
    bool startServer(QString* error);
    bool run(const QString& program, const QStringList& arguments, QString* error) const;
    QString binary(const QString& name) const;

    QTemporaryDir m_folder{QStringLiteral("/tmp/pelirex-pg-XXXXXX")};
    QString m_binaries;
    bool m_running = false;
};
