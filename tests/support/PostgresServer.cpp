/*
 * Runs one PostgreSQL server per test process by driving initdb and pg_ctl as child programs.
 * instance() calls start(), which finds the programs, writes the password file and creates the
 * cluster, then hands over to startServer(), which restart() uses again later. Every child program
 * goes through run(), which switches account under root and collects the error text. m_running
 * follows the outcome of the pg_ctl calls and decides whether the destructor has a server to stop.
 * createDatabase() and connectionText() then give a test its own database and the way to reach it.
 */
#include "tests/support/PostgresServer.h"

#include "store/OdbcApi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>

#include <pwd.h>
#include <unistd.h>

namespace
{

// The server refuses to run as root; CI runs the tests as root.
constexpr auto serverAccount = "postgres";

bool runsAsRoot()
{
    return geteuid() == 0;
}

// Compares folder names as version numbers, not as text: 16 beats 9.6, although "9.6" sorts after
// "16". Empty when no folder qualifies.
QString newestServerBinaries()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        const QVersionNumber number = QVersionNumber::fromString(version);
        // A version folder without initdb is passed over. A name that is not a number gives a null
        // version, which is never greater than the null one bestVersion starts with.
        if (QFile::exists(bin + QStringLiteral("/initdb")) && number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    return best;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// One flag for the process, returned by reference so that the setter can write to it.
// startServer() reads it when it builds the options, so a server already running keeps its
// setting.
bool& commitsSurviveCrashes()
{
    static bool survive = false;
    return survive;
}

} // namespace

void PostgresServer::keepCommitsAcrossCrashes()
{
    commitsSurviveCrashes() = true;
}

PostgresServer* PostgresServer::instance(QString* error)
{
    static std::unique_ptr<PostgresServer> server;
    static QString failure;
    // A recorded failure is final: later calls return null with the same reason instead of running
    // initdb again.
    if (!server && failure.isEmpty()) {
        // The constructor is private, so std::make_unique could not call it. If start() fails,
        // this object goes at the end of the block and takes its temporary folder with it.
        std::unique_ptr<PostgresServer> started(new PostgresServer);
        if (started->start(&failure))
            server = std::move(started);
    }
    setError(error, failure);
    return server.get();
}

PostgresServer::~PostgresServer()
{
    // Runs before m_folder is destroyed, so the server is stopped before its data folder is
    // removed. After a successful stopHard() there is nothing left to stop.
    if (m_running)
        stopHard();
}

bool PostgresServer::stopHard(QString* error)
{
    // Immediate mode leaves the recovery from the log to the next start. If pg_ctl fails,
    // m_running stays true and the destructor tries again.
    m_running = !run(binary(QStringLiteral("pg_ctl")),
                     {QStringLiteral("stop"), QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")),
                      QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w")},
                     error);
    return !m_running;
}

bool PostgresServer::restart(QString* error)
{
    return m_running || startServer(error);
}

QString PostgresServer::binary(const QString& name) const
{
    return m_binaries + QLatin1Char('/') + name;
}

// True only for a normal exit with code 0 within two minutes. Otherwise error receives the
// program's path and whatever it printed, both channels merged.
bool PostgresServer::run(const QString& program, const QStringList& arguments, QString* error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (runsAsRoot()) {
        // The "--" ends runuser's own options, so that -D and the like reach the program.
        process.setProgram(QStringLiteral("runuser"));
        process.setArguments(QStringList{QStringLiteral("-u"), QString::fromLatin1(serverAccount),
                                         QStringLiteral("--"), program} +
                             arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
    // The server account may have no access to the directory the tests were started from; this
    // folder has been given to it by then.
    process.setWorkingDirectory(m_folder.path());
    process.start();
    const bool finished = process.waitForFinished(120000);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    setError(error, program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()));
    return false;
}

bool PostgresServer::start(QString* error)
{
    m_binaries = newestServerBinaries();
    if (m_binaries.isEmpty() || !m_folder.isValid()) {
        setError(error, QStringLiteral("PostgreSQL server programs not found (Debian package postgresql)"));
        return false;
    }
    const QString passwordFile = m_folder.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(password().toUtf8() + '\n') < 0)
        return false;
    // Closing flushes the buffer, so that initdb, a separate process, finds the whole line.
    file.close();
    // The temporary folder was created by root for root alone. The server account must own it to
    // create the data folder there, and must be able to read the password file.
    if (runsAsRoot()) {
        const passwd* account = getpwnam(serverAccount);
        if (!account ||
            chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0 ||
            chown(QFile::encodeName(passwordFile).constData(), account->pw_uid, account->pw_gid) != 0) {
            setError(error, QStringLiteral("no unprivileged account \"postgres\" to run the server"));
            return false;
        }
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    // Creates the cluster with user() as its superuser; the password comes from the file, so it
    // does not appear among the arguments.
    if (!run(binary(QStringLiteral("initdb")),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             error))
        return false;
    return startServer(error);
}

bool PostgresServer::startServer(QString* error)
{
    const QString data = m_folder.filePath(QStringLiteral("data"));
    // Only the socket in the private folder. The machine itself is never
    // crashed, so what reached the kernel survives: no flush to the disk. A
    // commit not yet in the log does not survive a crash of the server.
    const QString options =
        QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off "
                       "-c synchronous_commit=%3 -c full_page_writes=off")
            .arg(m_folder.path())
            .arg(port())
            .arg(commitsSurviveCrashes() ? QStringLiteral("on") : QStringLiteral("off"));
    // With -w, pg_ctl returns once the server is ready, so a connection may be opened as soon as
    // this succeeds. The server's own output goes to server.log, not into the pipe run() reads.
    m_running =
        run(binary(QStringLiteral("pg_ctl")),
            {QStringLiteral("start"), QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-l"),
             m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options},
            error);
    return m_running;
}

QString PostgresServer::connectionText(const QString& database) const
{
    // Braces let the value hold a semicolon, which would otherwise end it, and a closing brace
    // inside is doubled: a;b}c becomes {a;b}}c}.
    QString braced = password();
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QStringLiteral(
               "Driver=PostgreSQL ANSI;Servername=%1;Port=%2;Database=%3;Username=%4;Password={%5}")
        .arg(socketFolder())
        .arg(port())
        .arg(database, user(), braced);
}

QString PostgresServer::createDatabase(QString* error)
{
    // Counts for the whole process: liste1, liste2 and so on. A failed creation still uses up its
    // number.
    static int databases = 0;
    const QString name = QStringLiteral("liste%1").arg(++databases);
    OdbcApi::Connection connection;
    // Connects to the database named postgres, which initdb creates, because a new one can only be
    // created from an existing one.
    if (!connection.open(connectionText(QStringLiteral("postgres")), error))
        return {};
    OdbcApi::Statement create(connection);
    if (!create.execute(QStringLiteral("CREATE DATABASE %1").arg(name), {}, error))
        return {};
    return name;
}

// The postmaster comes first, then its direct children as /proc shows them at that moment. Without
// a pid file the list is empty.
QList<pid_t> PostgresServer::processes() const
{
    QFile pidFile(socketFolder() + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const pid_t postmaster = QString::fromLatin1(pidFile.readLine()).trimmed().toInt();
    QList<pid_t> processes{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the listing and this open, and some folders in /proc are not
        // processes.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, the parent follows its ")".
        const QString line = QString::fromLatin1(stat.readAll());
        // For "4242 (postgres) S 4200 ..." the cut leaves "S 4200 ...", so index 1 is the parent,
        // 4200.
        const QStringList after = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (after.value(1).toInt() == postmaster)
            processes << entry.toInt();
    }
    return processes;
}
