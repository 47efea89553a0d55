#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ServerWait
{
class Call;
class Worker;
} // namespace ServerWait

// A thin RAII layer over the ODBC C API. Text travels as UTF-8 (SQL_C_CHAR);
// values always go in as bound parameters. Nothing here shows a window: every
// call says whether it worked and keeps the driver's diagnostic for the caller.
// On a server, the calls that wait on the network (connecting, running a
// statement, ending a transaction) run on a thread of the connection's own
// (ServerWait), and the user may give up waiting for them; the rest (reading
// a result, which the driver has whole once the statement ran) stays here.
namespace OdbcApi
{

class Environment;
class Statement;
struct Link;

// The two kinds of database the data source can name.
enum class Engine { File, Server };

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const QString& connectionText, QString* error = nullptr);
    void close();
    // A server that went away leaves the connection dead, and so does giving
    // up waiting for it: this opens it again with the same text. True when
    // the connection is usable.
    bool reopenIfLost(QString* error = nullptr);
    bool isOpen() const { return m_link != nullptr; }
    void* handle() const;
    // What the data source named: told by the driver when the connection opened.
    Engine engine() const { return m_engine; }

    // Runs a statement without results; returns the number of rows it touched,
    // or -1. The statement stays prepared for the next run of the same text.
    qint64 execute(const QString& sql, const QVariantList& params = {}, QString* error = nullptr);

    // Statements run between beginTransaction() and commit() take effect
    // together or not at all; rollback() drops them. Either ends the transaction.
    bool beginTransaction(QString* error = nullptr);
    bool commit(QString* error = nullptr);
    void rollback();

private:
    friend class Statement;

    bool setAutoCommit(bool on, QString* error);
    bool isAlive();
    // Whether a call may go out now; error says why not (a call of this
    // connection already waiting, the connection closed or given up).
    bool ready(QString* error) const;
    bool onWorker() const { return m_engine == Engine::Server; }
    // Runs a call on the connection's thread; false when the user gave up
    // waiting, error then saying what became of it.
    bool runOnWorker(std::function<void(ServerWait::Call&)> work, QString* error);
    bool connect(const std::shared_ptr<Link>& link, const QString& connectionText, QString* error);
    bool endTransaction(bool commit, QString* error);
    // Separates statements prepared on a link given up or closed from the open one.
    int generation() const { return m_generation; }

    std::shared_ptr<Environment> m_env;
    std::shared_ptr<Link> m_link;
    QString m_text;
    Engine m_engine = Engine::File;
    std::map<QString, std::unique_ptr<Statement>> m_prepared;
    std::unique_ptr<ServerWait::Worker> m_worker;
    QString m_givenUp; // why calls fail until the connection is opened again
    int m_generation = 0;
    bool m_autoCommit = true;
    bool m_inCall = false;
};

// A transaction that is rolled back unless it was committed before it ends.
class Transaction
{
public:
    explicit Transaction(Connection& connection) : m_connection(connection) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin(QString* error = nullptr);
    bool commit(QString* error = nullptr);

private:
    Connection& m_connection;
    bool m_open = false;
};

class Statement
{
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares and runs sql with the given parameters (text, integers or null);
    // the same text run again is not prepared again.
    bool execute(const QString& sql, const QVariantList& params = {}, QString* error = nullptr);
    int columnCount() const { return static_cast<int>(m_columnNames.size()); }
    const QStringList& columnNames() const { return m_columnNames; }
    // Forward reading: true while a row was fetched.
    bool fetch(QString* error = nullptr);
    // Column value of the fetched row as UTF-8; isNull tells a missing value.
    bool value(int column, QByteArray& out, bool& isNull);
    QVariant value(int column);
    qint64 rowsAffected() const;
    void release();
    // Ends the reading of a result, keeping the statement prepared.
    void closeCursor();
    const QString& lastError() const { return m_error; }

private:
    struct Parameters;

    bool fail(short handleType, void* handle, QString* error);
    bool bindParameters(const QVariantList& params, QString* error);
    bool prepare(const QString& sql, QString* error);
    bool live() const { return m_stmt && m_generation == m_connection.generation(); }
    bool run(QString* error);
    bool runOnServer(QString* error);

    Connection& m_connection;
    void* m_stmt = nullptr;
    int m_generation = 0;
    QString m_preparedSql;
    QStringList m_columnNames;
    std::shared_ptr<Parameters> m_params;
    qint64 m_rowsStored = -1; // rows touched by a write committed with its statement
    QString m_error;
};

// Called before the first call into the driver manager or its installer
// (every entry point of this layer and of ODBC calls it): when the system's
// driver settings switch a driver's own log on, the process reads a private
// copy of them with every log off, so that no driver writes a log file.
void keepDriverLogsOff();

// Driver diagnostics of the last failing call on a handle: each record as
// "[SQLSTATE] message" (see FailureReason).
QString diagnostics(short handleType, void* handle);

} // namespace OdbcApi
