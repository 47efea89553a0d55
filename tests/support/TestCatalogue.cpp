#include "tests/support/TestCatalogue.h"

#include "app/Intro.h"
#include "app/Liste.h"
#include "services/Keyring.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/CatalogueMaker.h"
#include "store/ODBC.h"
#include "store/sqlite/SqlFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <sqlite3.h>

namespace
{

QString sqlLiteral(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

struct Database {
    explicit Database(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        registerPelirexFunctions(db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* db = nullptr;
};

} // namespace

TestCatalogue::TestCatalogue(const QString& sql) : TestCatalogue(sql, QDir::tempPath()) {}

TestCatalogue::TestCatalogue(const QString& sql, const QString& parentFolder)
    : m_folder(QDir(parentFolder).filePath(QStringLiteral("pelirex-XXXXXX")))
{
    static int cases = 0;
    ODBC::setDataSourceNameForTests(QStringLiteral("PelirexTest%1").arg(++cases));
    qputenv("ODBCINI", odbcIniPath().toLocal8Bit());
    ProgramFolder::setPathForTests(folder());
    // The keyring is the desktop's until a test puts its own; SQLite checks no password.
    Keyring::setForTests(nullptr);
    ODBC::setEngineChecksPasswordsForTests(false);
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    createCatalogue(databasePath(), sql.isEmpty() ? starterCatalogueSql() : sql);
}

TestCatalogue::~TestCatalogue()
{
    MessageBox::setRecording(true);
}

QString TestCatalogue::databasePath() const
{
    return QDir(folder()).filePath(QStringLiteral("DIVX.mdb"));
}

QString TestCatalogue::odbcIniPath() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("odbc.ini"));
}

bool TestCatalogue::registerDataSource() const
{
    return ODBC::RegisterDataSource(databasePath(), ODBC::dataSourceName());
}

bool TestCatalogue::registerHostDataSource() const
{
    return ODBC::RegisterDataSource(databasePath(), QStringLiteral("Pelirex"));
}

void TestCatalogue::prepareHost(QProcess& process, const QStringList& arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), odbcIniPath());
    process.setProcessEnvironment(environment);
    process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pelirex-testhost"));
    process.setArguments(QStringList{folder()} + arguments);
}

std::unique_ptr<Liste> TestCatalogue::start(const std::function<void(Liste&)>& beforeLoad) const
{
    registerDataSource();
    auto liste = std::make_unique<Liste>();
    if (beforeLoad)
        beforeLoad(*liste);
    if (!liste->Form_Load())
        return nullptr;
    return liste;
}

QList<QStringList> TestCatalogue::rows(const QString& sql, const QVariantList& params) const
{
    Database database(databasePath());
    sqlite3_stmt* statement = nullptr;
    QList<QStringList> result;
    if (sqlite3_prepare_v2(database.db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return result;
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray text = params.at(i).toString().toUtf8();
        sqlite3_bind_text(statement, i + 1, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row << (text ? QString::fromUtf8(text) : QString());
        }
        result << row;
    }
    sqlite3_finalize(statement);
    return result;
}

QVariant TestCatalogue::scalar(const QString& sql, const QVariantList& params) const
{
    const auto result = rows(sql, params);
    if (result.isEmpty() || result.first().isEmpty() || result.first().first().isNull())
        return {};
    return result.first().first();
}

bool TestCatalogue::exec(const QString& sql) const
{
    Database database(databasePath());
    return sqlite3_exec(database.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString TestCatalogue::settingsSql(const QStringList& visible, const QStringList& widths,
                                   const QStringList& names, const QString& b)
{
    QStringList columns;
    QStringList values;
    for (int i = 1; i <= 9; ++i) {
        const auto pick = [i](const QStringList& list, const QString& fallback) {
            return list.size() >= i ? list.at(i - 1) : fallback;
        };
        columns << QStringLiteral("visible%1").arg(i) << QStringLiteral("nom%1").arg(i)
                << QStringLiteral("taille%1").arg(i);
        values << sqlLiteral(pick(visible, QStringLiteral("1")))
               << sqlLiteral(pick(names, QStringLiteral("Col%1").arg(i)))
               << sqlLiteral(pick(widths, QStringLiteral("1500")));
    }
    columns << QStringLiteral("B") << QStringLiteral("C");
    values << sqlLiteral(b) << sqlLiteral(QStringLiteral("T"));
    return QStringLiteral("INSERT INTO \"Données\" (%1) VALUES (%2);\n")
        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

QString TestCatalogue::filmsSql(const QStringList& films)
{
    QString sql;
    for (const QString& film : films) {
        const QStringList parts = film.split(QLatin1Char('|'));
        sql += QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES (%1, %2, %3);\n")
                   .arg(sqlLiteral(parts.value(0)), sqlLiteral(parts.value(1)), sqlLiteral(parts.value(2)));
    }
    return sql;
}
