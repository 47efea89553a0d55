#include "store/OdbcApi.h"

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

bool Connection::open(const QString& connectionText, QString* error)
{
    close();
    registerPelirexFunctionsForEveryConnection();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env->handle(), &dbc))) {
        if (error)
            *error = diagnostics(SQL_HANDLE_ENV, m_env->handle());
        return false;
    }
    QByteArray text = utf8(connectionText);
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, sqlText(text), static_cast<SQLSMALLINT>(text.size()),
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        if (error)
            *error = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return false;
    }
    m_dbc = dbc;
    m_text = connectionText;
    std::array<SQLCHAR, 64> dbms{};
    SQLSMALLINT length = 0;
    SQLGetInfo(dbc, SQL_DBMS_NAME, dbms.data(), static_cast<SQLSMALLINT>(dbms.size()), &length);
    m_engine = qstrncmp(reinterpret_cast<const char*>(dbms.data()), "PostgreSQL", 10) == 0 ? Engine::Server
                                                                                           : Engine::File;
    return true;
}

bool Connection::reopenIfLost(QString* error)
{
    if (m_text.isEmpty())
        return m_dbc != nullptr;
    if (m_dbc && isAlive())
        return true;
    // A copy: open() starts by closing, which would otherwise pull the text away.
    const QString text = m_text;
    return open(text, error);
}

// A server's connection is asked, with a statement that writes nothing, so
// that a connection lost since its last use is known before a write is sent:
// that write then goes on a new connection instead of failing.
bool Connection::isAlive()
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (succeeded(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
        return false;
    if (m_engine != Engine::Server)
        return true;
    Statement ping(*this);
    if (ping.execute(QStringLiteral("SELECT 1")) && ping.fetch())
        return true;
    return succeeded(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead != SQL_CD_TRUE;
}

void Connection::close()
{
    m_prepared.clear();
    WriteInFlight::transaction(this, false);
    if (!m_dbc)
        return;
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
}

qint64 Connection::execute(const QString& sql, const QVariantList& params, QString* error)
{
    constexpr size_t keptStatements = 16;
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
    if (succeeded(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode),
                                    SQL_IS_UINTEGER))) {
        WriteInFlight::transaction(this, !on);
        return true;
    }
    if (error)
        *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
    return false;
}

bool Connection::beginTransaction(QString* error)
{
    return setAutoCommit(false, error);
}

bool Connection::commit(QString* error)
{
    if (succeeded(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT))) {
        WriteInFlight::taken(this, true);
        setAutoCommit(true, nullptr);
        return true;
    }
    if (error)
        *error = diagnostics(SQL_HANDLE_DBC, m_dbc);
    // A commit that failed leaves the transaction open: nothing of it may stay.
    rollback();
    return false;
}

void Connection::rollback()
{
    SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    setAutoCommit(true, nullptr);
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
    SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = nullptr;
}

void Statement::closeCursor()
{
    if (m_stmt)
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
    m_paramBuffers.assign(static_cast<size_t>(params.size()), QByteArray());
    m_paramLengths.assign(static_cast<size_t>(params.size()), 0);
    for (qsizetype i = 0; i < params.size(); ++i) {
        const auto index = static_cast<size_t>(i);
        const QVariant& param = params.at(i);
        QByteArray& buffer = m_paramBuffers[index];
        if (param.isNull()) {
            m_paramLengths[index] = SQL_NULL_DATA;
            buffer = QByteArray(1, '\0');
        } else {
            buffer = utf8(param.toString());
            m_paramLengths[index] = buffer.size();
        }
        const SQLULEN columnSize = static_cast<SQLULEN>(std::max<qsizetype>(buffer.size(), 1));
        const SQLRETURN rc = SQLBindParameter(
            m_stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, columnSize, 0,
            buffer.data(), buffer.size(), reinterpret_cast<SQLLEN*>(&m_paramLengths[index]));
        if (!succeeded(rc))
            return fail(SQL_HANDLE_STMT, m_stmt, error);
    }
    return true;
}

bool Statement::prepare(const QString& sql, QString* error)
{
    release();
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
    if (!m_connection.isOpen()) {
        release();
        m_error = QStringLiteral("connexion fermée");
        if (error)
            *error = m_error;
        return false;
    }
    if (m_stmt && sql == m_preparedSql) {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        m_columnNames.clear();
    } else if (!prepare(sql, error)) {
        return false;
    }
    if (!bindParameters(params, error))
        return false;
    const SQLRETURN rc = SQLExecute(m_stmt);
    if (!succeeded(rc) && rc != SQL_NO_DATA)
        return fail(SQL_HANDLE_STMT, m_stmt, error);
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

bool Statement::fetch(QString* error)
{
    if (!m_stmt)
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
    SQLLEN rows = -1;
    if (m_stmt)
        SQLRowCount(m_stmt, &rows);
    return rows;
}

} // namespace OdbcApi
