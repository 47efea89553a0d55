#include "store/OdbcApi.h"

#include "store/ServerCatalogue.h"
#include "store/ServerWait.h"
#include "store/WriteInFlight.h"
#include "store/sqlite/SqlFunctions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace OdbcApi
{

class Environment
{
public:
    Environment()
    {
        keepDriverLogsOff();
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, m_env); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV handle() const { return m_env; }

    static std::shared_ptr<Environment> shared()
    {
        static std::mutex mutex;
        static std::weak_ptr<Environment> current;
        const std::lock_guard lock(mutex);
        auto env = current.lock();
        if (!env) {
            env = std::make_shared<Environment>();
            current = env;
        }
        return env;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

// A driver connection: its handle frees every statement made on it. Shared
// with a call on its way, which, when the user gave up waiting for it, takes
// the link with it and lets it go once it has ended.
struct Link {
    explicit Link(std::shared_ptr<Environment> environment) : env(std::move(environment)) {}
    ~Link()
    {
        if (!abandoned)
            release();
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void release()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = SQL_NULL_HDBC;
        connected = false;
    }
    // After a give-up, on the call's thread once it has ended: what was not
    // committed never will be.
    void rollBackAndRelease()
    {
        if (connected)
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        release();
    }

    std::shared_ptr<Environment> env;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // Set on the thread of the windows when the user gave up: from then on
    // the handles belong to the call's thread alone.
    std::atomic<bool> abandoned = false;
};

namespace
{

bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

SQLCHAR* sqlText(QByteArray& bytes)
{
    return reinterpret_cast<SQLCHAR*>(bytes.data());
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const QString& closedText()
{
    static const QString text = QStringLiteral("connexion fermée");
    return text;
}

QString givenUpText(ServerWait::Outcome outcome)
{
    if (outcome == ServerWait::Outcome::GivenUpWhileStoring)
        return QStringLiteral("Le serveur ne répondait pas et vous avez cessé de l'attendre pendant qu'il "
                              "enregistrait : le changement a peut-être été enregistré, peut-être pas. La "
                              "liste sera relue dès que le serveur répondra.");
    return QStringLiteral("Le serveur ne répondait pas et vous avez cessé de l'attendre : ce qui était en "
                          "cours n'a pas été enregistré.");
}

// A row written outside a transaction would be stored by the server as soon
// as it reads the statement, even after the user gave up waiting: on a
// server such a write gets a transaction of its own, committed only once the
// statement has run and while someone still waits for it.
bool isRowWrite(const QString& sql)
{
    const QString start = sql.trimmed().left(6);
    return start.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0 ||
           start.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0 ||
           start.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0;
}

bool namesServerDriver(const QString& connectionText)
{
    return connectionText.contains(QLatin1String(ServerCatalogue::driverName), Qt::CaseInsensitive);
}

void setAutoCommitOn(SQLHDBC dbc, bool on)
{
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                      SQL_IS_UINTEGER);
}

// What a call on the connection's thread answers: owned by the call and by
// whoever waits for it, so that a call given up writes into nothing gone.
struct Answer {
    SQLRETURN rc = SQL_ERROR;
    SQLLEN rows = -1;
    QString error; // the driver's words, read on the call's thread where they could be lost after
};

// The driver settings as read with the log keys (CommLog, Debug) at 0;
// nothing when none of them is on.
std::optional<QByteArray> withLogsOff(const QByteArray& settings)
{
    static const QRegularExpression logKey(QStringLiteral("^\\s*(CommLog|Debug)\\s*=\\s*(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList lines = QString::fromUtf8(settings).split(QLatin1Char('\n'));
    bool switchedOn = false;
    for (QString& line : lines) {
        const QRegularExpressionMatch key = logKey.match(line);
        if (key.hasMatch() && key.captured(2).trimmed().toInt() != 0) {
            switchedOn = true;
            line = key.captured(1) + QStringLiteral("=0");
        }
    }
    if (!switchedOn)
        return std::nullopt;
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool copyInto(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QSaveFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Debian's settings of the PostgreSQL driver switch its communication log on
// (CommLog=1). A connection's own CommLog=0 is not enough: the driver falls
// back to that setting whenever no connection is open, and then writes a
// world-readable psqlodbc_*.log in the temporary folder, as soon as the last
// connection closes. The driver manager reads the system settings from the
// folder ODBCSYSINI names (and keeps the first folder it read for the life of
// the process): it is given a copy of them with every log off, which lives as
// long as the process.
void quietDriverSettings()
{
    const QString systemFolder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString settingsName = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    QFile settings(QDir(systemFolder).filePath(settingsName));
    if (!settings.open(QIODevice::ReadOnly))
        return;
    const std::optional<QByteArray> quiet = withLogsOff(settings.readAll());
    if (!quiet)
        return;
    static QTemporaryDir copy(QDir::temp().filePath(QStringLiteral("pelirex-odbc-XXXXXX")));
    QFile dataSources(QDir(systemFolder).filePath(QStringLiteral("odbc.ini")));
    const QByteArray systemSources =
        dataSources.open(QIODevice::ReadOnly) ? dataSources.readAll() : QByteArray();
    if (!copy.isValid() || !copyInto(copy.path(), QStringLiteral("odbcinst.ini"), *quiet) ||
        !copyInto(copy.path(), QStringLiteral("odbc.ini"), systemSources))
        return;
    qputenv("ODBCSYSINI", QFile::encodeName(copy.path()));
    qunsetenv("ODBCINSTINI");
}

} // namespace

void keepDriverLogsOff()
{
    static std::once_flag once;
    std::call_once(once, quietDriverSettings);
}

QString diagnostics(short handleType, void* handle)
{
    QStringList parts;
    std::array<SQLCHAR, 6> state{};
    std::array<SQLCHAR, 1024> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1;
         succeeded(SQLGetDiagRec(handleType, handle, record, state.data(), &native, message.data(),
                                 static_cast<SQLSMALLINT>(message.size()), &length));
         ++record) {
        parts << QLatin1Char('[') + QString::fromLatin1(reinterpret_cast<const char*>(state.data())) +
                     QStringLiteral("] ") + QString::fromUtf8(reinterpret_cast<const char*>(message.data()));
    }
    return parts.join(QLatin1Char(' '));
}

Connection::Connection() : m_env(Environment::shared()) {}

Connection::~Connection()
{
    close();
}

void* Connection::handle() const
{
    return m_link ? m_link->dbc : nullptr;
}

bool Connection::ready(QString* error) const
{
    // A timer or a window's activation while a call waits: the call under way
    // owns the connection until it ends.
    if (m_inCall) {
        setError(error, QStringLiteral("La liste attend déjà la réponse du serveur."));
        return false;
    }
    if (!m_link) {
        setError(error, closedText());
        return false;
    }
    if (!m_link->dbc) {
        setError(error, m_givenUp);
        return false;
    }
    return true;
}

bool Connection::runOnWorker(std::function<void(ServerWait::Call&)> work, QString* error)
{
    if (!m_worker || m_worker->spent())
        m_worker = std::make_unique<ServerWait::Worker>();
    m_inCall = true;
    const ServerWait::Outcome outcome =
        m_worker->run(std::move(work), [link = m_link] { link->rollBackAndRelease(); });
    m_inCall = false;
    if (outcome == ServerWait::Outcome::Done)
        return true;
    // The link goes with the call, and so do the statements made on it: the
    // ones kept here are let go at the next opening (one of them may be the
    // caller). The connection stays open without a link, as a server gone
    // away leaves it, until reopenIfLost opens it again.
    m_link->abandoned = true;
    m_link = std::make_shared<Link>(m_env);
    ++m_generation;
    m_autoCommit = true;
    WriteInFlight::transaction(this, false);
    m_givenUp = givenUpText(outcome);
    setError(error, m_givenUp);
    return false;
}

bool Connection::connect(const std::shared_ptr<Link>& link, const QString& connectionText, QString* error)
{
    QByteArray text = utf8(connectionText);
    if (!namesServerDriver(connectionText)) {
        const SQLRETURN rc =
            SQLDriverConnect(link->dbc, nullptr, sqlText(text), static_cast<SQLSMALLINT>(text.size()),
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        link->connected = succeeded(rc);
        if (!link->connected)
            setError(error, diagnostics(SQL_HANDLE_DBC, link->dbc));
        return link->connected;
    }
    auto answer = std::make_shared<Answer>();
    m_link = link;
    const bool done = runOnWorker(
        [link, text, answer](ServerWait::Call&) mutable {
            answer->rc =
                SQLDriverConnect(link->dbc, nullptr, sqlText(text), static_cast<SQLSMALLINT>(text.size()),
                                 nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
            link->connected = succeeded(answer->rc);
            if (!link->connected)
                answer->error = diagnostics(SQL_HANDLE_DBC, link->dbc);
        },
        error);
    if (!done)
        return false;
    m_link.reset();
    if (!link->connected)
        setError(error, answer->error);
    return link->connected;
}

bool Connection::open(const QString& connectionText, QString* error)
{
    if (m_inCall)
        return ready(error);
    close();
    registerPelirexFunctionsForEveryConnection();
    auto link = std::make_shared<Link>(m_env);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env->handle(), &link->dbc))) {
        link->dbc = SQL_NULL_HDBC;
        setError(error, diagnostics(SQL_HANDLE_ENV, m_env->handle()));
        return false;
    }
    if (!connect(link, connectionText, error)) {
        // Given up: the next opening tries the same server again.
        if (!m_givenUp.isEmpty())
            m_text = connectionText;
        return false;
    }
    m_link = link;
    m_text = connectionText;
    m_givenUp.clear();
    m_autoCommit = true;
    std::array<SQLCHAR, 64> dbms{};
    SQLSMALLINT length = 0;
    SQLGetInfo(link->dbc, SQL_DBMS_NAME, dbms.data(), static_cast<SQLSMALLINT>(dbms.size()), &length);
    m_engine = qstrncmp(reinterpret_cast<const char*>(dbms.data()), "PostgreSQL", 10) == 0 ? Engine::Server
                                                                                           : Engine::File;
    return true;
}

bool Connection::reopenIfLost(QString* error)
{
    if (m_inCall)
        return ready(error);
    if (m_text.isEmpty())
        return m_link != nullptr;
    if (m_link) {
        const int generation = m_generation;
        if (isAlive())
            return true;
        // The user gave up waiting for the check: no new wait right after it.
        if (m_generation != generation)
            return ready(error);
    }
    // A copy: open() starts by closing, which would otherwise pull the text away.
    const QString text = m_text;
    return open(text, error);
}

// A server's connection is asked, with a statement that writes nothing, so
// that a connection lost since its last use is known before a write is sent:
// that write then goes on a new connection instead of failing.
bool Connection::isAlive()
{
    if (!m_link->dbc)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (succeeded(SQLGetConnectAttr(m_link->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
        return false;
    if (m_engine != Engine::Server)
        return true;
    Statement ping(*this);
    if (ping.execute(QStringLiteral("SELECT 1")) && ping.fetch())
        return true;
    return m_link->dbc &&
           succeeded(SQLGetConnectAttr(m_link->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead != SQL_CD_TRUE;
}

void Connection::close()
{
    // A call under way keeps its link until it ends.
    if (m_inCall)
        return;
    m_prepared.clear();
    WriteInFlight::transaction(this, false);
    m_autoCommit = true;
    m_givenUp.clear();
    if (m_link)
        ++m_generation;
    m_link.reset();
}

qint64 Connection::execute(const QString& sql, const QVariantList& params, QString* error)
{
    constexpr size_t keptStatements = 16;
    if (!ready(error))
        return -1;
    auto& statement = m_prepared[sql];
    if (!statement) {
        if (m_prepared.size() > keptStatements) {
            m_prepared.clear();
            return execute(sql, params, error);
        }
        statement = std::make_unique<Statement>(*this);
    }
    const bool done = statement->execute(sql, params, error);
    const qint64 rows = done ? statement->rowsAffected() : -1;
    statement->closeCursor();
    if (rows > 0)
        WriteInFlight::taken(this, false);
    return rows;
}

bool Connection::setAutoCommit(bool on, QString* error)
{
    const auto mode = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (succeeded(SQLSetConnectAttr(m_link->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode),
                                    SQL_IS_UINTEGER))) {
        m_autoCommit = on;
        WriteInFlight::transaction(this, !on);
        return true;
    }
    setError(error, diagnostics(SQL_HANDLE_DBC, m_link->dbc));
    return false;
}

bool Connection::beginTransaction(QString* error)
{
    return ready(error) && setAutoCommit(false, error);
}

// On a server the COMMIT goes only while someone still waits for it; a
// give-up before it leaves the transaction to be rolled back on the call's
// thread, one during it cannot say whether the server stored it.
bool Connection::endTransaction(bool commit, QString* error)
{
    auto answer = std::make_shared<Answer>();
    const auto end = [dbc = m_link->dbc, commit, answer](ServerWait::Call* call) {
        const bool committing = commit && (!call || call->mayStore());
        answer->rc = SQLEndTran(SQL_HANDLE_DBC, dbc, committing ? SQL_COMMIT : SQL_ROLLBACK);
        if (committing && !succeeded(answer->rc)) {
            answer->error = diagnostics(SQL_HANDLE_DBC, dbc);
            // A commit that failed leaves the transaction open: nothing of it may stay.
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        }
        setAutoCommitOn(dbc, true);
    };
    if (onWorker()) {
        if (!runOnWorker([end](ServerWait::Call& call) { end(&call); }, error))
            return false;
    } else {
        end(nullptr);
    }
    m_autoCommit = true;
    WriteInFlight::transaction(this, false);
    if (!succeeded(answer->rc)) {
        setError(error, answer->error);
        return false;
    }
    if (commit)
        WriteInFlight::taken(this, true);
    return true;
}

bool Connection::commit(QString* error)
{
    return ready(error) && endTransaction(true, error);
}

void Connection::rollback()
{
    // Lost or given up: the server, or the call's thread, takes it back.
    if (ready(nullptr))
        endTransaction(false, nullptr);
}

Transaction::~Transaction()
{
    if (m_open)
        m_connection.rollback();
}

bool Transaction::begin(QString* error)
{
    m_open = m_connection.beginTransaction(error);
    return m_open;
}

bool Transaction::commit(QString* error)
{
    m_open = false;
    return m_connection.commit(error);
}

// Bound to the statement by address: the driver reads them while the
// statement runs, on the call's thread, which keeps them as long as it does.
struct Statement::Parameters {
    std::vector<QByteArray> buffers;
    std::vector<SQLLEN> lengths;
};

Statement::Statement(Connection& connection) : m_connection(connection) {}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    m_preparedSql.clear();
    m_columnNames.clear();
    if (!m_stmt)
        return;
    // A handle of a link closed or given up went with its link.
    if (live())
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = nullptr;
}

void Statement::closeCursor()
{
    if (live())
        SQLFreeStmt(m_stmt, SQL_CLOSE);
}

bool Statement::fail(short handleType, void* handle, QString* error)
{
    m_error = diagnostics(handleType, handle);
    if (m_error.isEmpty())
        m_error = QStringLiteral("erreur ODBC");
    if (error)
        *error = m_error;
    return false;
}

bool Statement::bindParameters(const QVariantList& params, QString* error)
{
    if (!m_params || m_params.use_count() > 1)
        m_params = std::make_shared<Parameters>();
    m_params->buffers.assign(static_cast<size_t>(params.size()), QByteArray());
    m_params->lengths.assign(static_cast<size_t>(params.size()), 0);
    for (qsizetype i = 0; i < params.size(); ++i) {
        const auto index = static_cast<size_t>(i);
        const QVariant& param = params.at(i);
        QByteArray& buffer = m_params->buffers[index];
        SQLLEN& length = m_params->lengths[index];
        if (param.isNull()) {
            length = SQL_NULL_DATA;
            buffer = QByteArray(1, '\0');
        } else {
            buffer = utf8(param.toString());
            length = buffer.size();
        }
        const SQLULEN columnSize = static_cast<SQLULEN>(std::max<qsizetype>(buffer.size(), 1));
        const SQLRETURN rc =
            SQLBindParameter(m_stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                             SQL_VARCHAR, columnSize, 0, buffer.data(), buffer.size(), &length);
        if (!succeeded(rc))
            return fail(SQL_HANDLE_STMT, m_stmt, error);
    }
    return true;
}

bool Statement::prepare(const QString& sql, QString* error)
{
    release();
    m_generation = m_connection.generation();
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_connection.handle(), &m_stmt))) {
        m_stmt = nullptr;
        return fail(SQL_HANDLE_DBC, m_connection.handle(), error);
    }
    QByteArray text = utf8(sql);
    if (!succeeded(SQLPrepare(m_stmt, sqlText(text), static_cast<SQLINTEGER>(text.size()))))
        return fail(SQL_HANDLE_STMT, m_stmt, error);
    m_preparedSql = sql;
    return true;
}

bool Statement::execute(const QString& sql, const QVariantList& params, QString* error)
{
    m_error.clear();
    m_rowsStored = -1;
    // Nothing is freed here: a handle of a connection busy with another call
    // would wait for that call.
    if (!m_connection.ready(&m_error)) {
        setError(error, m_error);
        return false;
    }
    if (live() && sql == m_preparedSql) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        m_columnNames.clear();
    } else if (!prepare(sql, error)) {
        return false;
    }
    if (!bindParameters(params, error) || !run(error))
        return false;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_stmt, &columns);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        std::array<SQLCHAR, 256> name{};
        SQLSMALLINT nameLength = 0;
        SQLDescribeCol(m_stmt, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength, nullptr,
                       nullptr, nullptr, nullptr);
        m_columnNames << QString::fromUtf8(reinterpret_cast<const char*>(name.data()));
    }
    return true;
}

bool Statement::run(QString* error)
{
    if (m_connection.onWorker())
        return runOnServer(error);
    const SQLRETURN rc = SQLExecute(m_stmt);
    if (!succeeded(rc) && rc != SQL_NO_DATA)
        return fail(SQL_HANDLE_STMT, m_stmt, error);
    return true;
}

bool Statement::runOnServer(QString* error)
{
    auto answer = std::make_shared<Answer>();
    const bool ownTransaction = m_connection.m_autoCommit && isRowWrite(m_preparedSql);
    const auto run = [stmt = m_stmt, dbc = m_connection.m_link->dbc, params = m_params, answer,
                      ownTransaction](ServerWait::Call& call) {
        if (ownTransaction)
            setAutoCommitOn(dbc, false);
        answer->rc = SQLExecute(stmt);
        if (!ownTransaction)
            return;
        const bool ran = succeeded(answer->rc) || answer->rc == SQL_NO_DATA;
        if (!ran)
            answer->error = diagnostics(SQL_HANDLE_STMT, stmt);
        SQLRowCount(stmt, &answer->rows);
        const bool committing = ran && call.mayStore();
        if (committing && !succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) {
            answer->rc = SQL_ERROR;
            answer->error = diagnostics(SQL_HANDLE_DBC, dbc);
        }
        if (!committing || !succeeded(answer->rc))
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        setAutoCommitOn(dbc, true);
    };
    if (!m_connection.runOnWorker(run, &m_error)) {
        setError(error, m_error);
        return false;
    }
    if (!answer->error.isEmpty()) {
        m_error = answer->error;
        setError(error, m_error);
        return false;
    }
    if (!succeeded(answer->rc) && answer->rc != SQL_NO_DATA)
        return fail(SQL_HANDLE_STMT, m_stmt, error);
    if (ownTransaction)
        m_rowsStored = answer->rows;
    return true;
}

bool Statement::fetch(QString* error)
{
    if (!live())
        return false;
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA)
        return false;
    if (!succeeded(rc))
        return fail(SQL_HANDLE_STMT, m_stmt, error);
    return true;
}

bool Statement::value(int column, QByteArray& out, bool& isNull)
{
    // Called for every cell of a long read: the buffer the caller passes keeps
    // its memory from one cell to the next, and the chunk is left unfilled.
    out.resize(0);
    isNull = false;
    if (!live())
        return false;
    std::array<char, 512> chunk; // filled by the driver
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR,
                                        chunk.data(), static_cast<SQLLEN>(chunk.size()), &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!succeeded(rc))
            return fail(SQL_HANDLE_STMT, m_stmt, nullptr);
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                               (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(chunk.size()));
        if (!truncated) {
            out.append(chunk.data(), static_cast<qsizetype>(indicator));
            return true;
        }
        out.append(chunk.data(), static_cast<qsizetype>(chunk.size() - 1));
    }
}

QVariant Statement::value(int column)
{
    QByteArray bytes;
    bool isNull = false;
    if (!value(column, bytes, isNull) || isNull)
        return {};
    return QString::fromUtf8(bytes);
}

qint64 Statement::rowsAffected() const
{
    if (m_rowsStored >= 0)
        return m_rowsStored;
    SQLLEN rows = -1;
    if (live())
        SQLRowCount(m_stmt, &rows);
    return rows;
}

} // namespace OdbcApi
