#include "app/Liste.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"
#include "store/ConnectionText.h"
#include "store/EngineChoice.h"
#include "store/ODBC.h"
#include "store/RecordSet.h"
#include "store/ServerJoin.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestCatalogue.h"

#include <QtTest>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{

// The advisory lock every program's deletion of a film takes.
constexpr auto deletionLock = "SELECT pg_advisory_xact_lock(1347179096)";

QString manyFilms(int count)
{
    QStringList films;
    for (int i = 0; i < count; ++i)
        films << QStringLiteral("Film %1|1H30|1").arg(i);
    return TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films);
}

// Loans whose film the same read does not hold.
int loansOfMissingFilms(const CatalogueRows& rows)
{
    QSet<QString> films;
    for (const QStringList& film : rows.films)
        films.insert(film.first());
    int missing = 0;
    for (const QStringList& loan : rows.loans)
        missing += films.contains(loan.at(1)) ? 0 : 1;
    return missing;
}

QString scalarOn(const QString& connectionText, const QString& sql, QString* error = nullptr)
{
    OdbcApi::Connection connection;
    OdbcApi::Statement statement(connection);
    if (!connection.open(connectionText, error) || !statement.execute(sql, {}, error) ||
        !statement.fetch(error))
        return {};
    return statement.value(0).toString();
}

bool runOn(const QString& connectionText, const QString& sql, QString* error = nullptr)
{
    OdbcApi::Connection connection;
    OdbcApi::Statement statement(connection);
    return connection.open(connectionText, error) && statement.execute(sql, {}, error);
}

// What the program's own connections to the list are opened with.
QString programText()
{
    return connectionText(ODBC::chosenTarget()).value_or(QString());
}

// Another program lending the films it adds, each film and its loan in one
// transaction, until told to stop.
class LendingWriter
{
public:
    explicit LendingWriter(std::function<bool()> addLentFilm)
        : m_thread([this, add = std::move(addLentFilm)] {
              while (!m_stop && add())
                  ++m_written;
          })
    {
    }
    ~LendingWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    LendingWriter(const LendingWriter&) = delete;
    LendingWriter& operator=(const LendingWriter&) = delete;
    int written() const { return m_written; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_written = 0;
    std::thread m_thread;
};

} // namespace

// What the server keeps of a shared list whatever else writes to it or
// however it is set: backups as one moment, the last film, an exact change
// mark, the members' rights, and no log left by the driver.
class TestSharedList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("PELIREX_TEST_ENGINE", "serveur"); }

    // Another computer imports lent films while the list is backed up: every
    // loan of the backup is of a film the backup holds.
    void aBackupOfTheServersListIsOneMoment()
    {
        TestCatalogue catalogue(manyFilms(1000));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString text = catalogue.serverConnectionText();
        OdbcApi::Connection other;
        QVERIFY(other.open(text));
        LendingWriter writer([&other] {
            OdbcApi::Transaction transaction(other);
            return transaction.begin() &&
                   other.execute(QStringLiteral("INSERT INTO \"Films\" (\"Titre\") VALUES ('Prêté')")) == 1 &&
                   other.execute(
                       QStringLiteral("INSERT INTO \"Prêts\" (\"Film\", \"Emprunteur\", \"Prêté le\") "
                                      "VALUES (lastval(), 'Marie', '2026-01-01T10:00:00')")) == 1 &&
                   transaction.commit();
        });
        QTemporaryDir folder;
        for (int backup = 0; backup < 5; ++backup) {
            const QString path = folder.filePath(QStringLiteral("copie%1.mdb").arg(backup));
            QString error;
            QVERIFY2(liste->catalogue().backUp(path, &error) == CatalogueSession::TransferFailure::None,
                     qPrintable(error));
            CatalogueRows rows;
            QVERIFY(readCatalogueFile(path, rows, &error));
            QCOMPARE(loansOfMissingFilms(rows), 0);
            QCOMPARE(rows.films.size(), size_t(1000) + rows.loans.size());
        }
        QVERIFY(writer.written() > 0);
    }

    // The same on a file, read while another connection writes to it: what is
    // sent to a server, or written as a backup of a server's list, is one moment.
    void aCatalogueFileIsReadAsOneMoment()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("DIVX.mdb"));
        QVERIFY(createCatalogue(path, manyFilms(3000)));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const auto closeDb = qScopeGuard([db] { sqlite3_close(db); });
        sqlite3_busy_timeout(db, 5000);
        // Readers and the writer do not wait for each other in write-ahead-log mode.
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        LendingWriter writer([db] {
            return sqlite3_exec(db,
                                "BEGIN; INSERT INTO Films (Titre) VALUES ('Prêté'); "
                                "INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\") "
                                "VALUES (last_insert_rowid(), 'Marie', '2026-01-01T10:00:00'); COMMIT",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
        });
        for (int read = 0; read < 10; ++read) {
            CatalogueRows rows;
            QString error;
            QVERIFY2(readCatalogueFile(path, rows, &error), qPrintable(error));
            QCOMPARE(loansOfMissingFilms(rows), 0);
            QCOMPARE(rows.films.size(), size_t(3000) + rows.loans.size());
        }
        QVERIFY(writer.written() > 0);
    }

    // An administrator set the database to REPEATABLE READ. Two programs
    // delete the last two films at once: one film stays, and the other
    // program is told so.
    void twoDeletionsOfTheLastTwoFilmsLeaveOneAtRepeatableRead()
    {
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
            TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2"), QStringLiteral("Brazil|2H12|1")}));
        const QString direct = catalogue.serverConnectionText();
        QVERIFY(runOn(direct, QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = "
                                             "'repeatable read'")
                                  .arg(catalogue.serverDatabase())));
        const QString text = programText();
        QCOMPARE(scalarOn(text, QStringLiteral("SHOW transaction_isolation")),
                 QStringLiteral("read committed"));

        // The deletions queue behind a lock held here, then go one after the other.
        OdbcApi::Connection holder;
        QVERIFY(holder.open(direct));
        OdbcApi::Transaction held(holder);
        QVERIFY(held.begin() && holder.execute(QLatin1String(deletionLock)) >= 0);
        std::array<bool, 2> deleted{};
        std::array<QString, 2> said;
        std::array<bool, 2> keptLast{};
        std::vector<std::thread> programs;
        for (int film = 0; film < 2; ++film) {
            programs.emplace_back([&, film] {
                OdbcApi::Connection connection;
                RecordSet films;
                films.attach(&connection, QStringLiteral("Films"));
                deleted[film] = connection.open(text, &said[film]) && films.reload(&said[film]) &&
                                films.setCurrentPosition(film) && films.Delete(&said[film]);
                keptLast[film] = films.lastDeleteKeptLastRow();
                films.detach();
            });
        }
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                               "AND NOT granted");
        QTRY_COMPARE_WITH_TIMEOUT(scalarOn(direct, waiting), QStringLiteral("2"), 20000);
        held.commit();
        for (std::thread& program : programs)
            program.join();
        QCOMPARE(scalarOn(direct, QStringLiteral("SELECT count(*) FROM \"Films\"")), QStringLiteral("1"));
        QCOMPARE(int(deleted[0]) + int(deleted[1]), 1);
        const int refused = deleted[0] ? 1 : 0;
        QVERIFY(keptLast[refused]);
        QCOMPARE(said[refused], QStringLiteral("Au moins un film doit rester présent dans la base."));
    }

    // Two other programs change films; the first to take its transaction
    // number commits last. The list sees both changes.
    void theChangeMarkSeesACommitThatBeganFirst()
    {
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
            TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2"), QStringLiteral("Brazil|2H12|1")}));
        const QString direct = catalogue.serverConnectionText();
        OdbcApi::Connection list;
        QVERIFY(list.open(programText()));
        RecordSet films;
        films.attach(&list, QStringLiteral("Films"));
        QVERIFY(films.reload());

        // The first writer's film carries its transaction number, then it waits
        // before it commits; the second begins after it and commits first.
        std::thread first([&direct] {
            runOn(direct, QStringLiteral("UPDATE \"Films\" SET \"Titre\" = 'Alien (1979)' "
                                         "WHERE \"Titre\" = 'Alien' RETURNING pg_sleep(4)"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(
            scalarOn(direct,
                     QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'")),
            QStringLiteral("1"), 10000);
        QVERIFY(runOn(direct, QStringLiteral("UPDATE \"Films\" SET \"Titre\" = 'Brazil (1985)' "
                                             "WHERE \"Titre\" = 'Brazil'")));
        QVERIFY(films.changedElsewhere());
        QVERIFY(films.reloadIfChanged());
        QVERIFY(!films.changedElsewhere());
        first.join();
        QVERIFY(films.changedElsewhere());
        QVERIFY(films.reloadIfChanged());
        QStringList titles;
        for (int position = 0; position < films.RecordCount(); ++position)
            titles << films.valueAt(position, films.fieldIndex(QStringLiteral("Titre")));
        titles.sort();
        QCOMPARE(titles, QStringList({QStringLiteral("Alien (1979)"), QStringLiteral("Brazil (1985)")}));
        films.detach();
    }

    // A list first put on a server: the household's logins join its members'
    // group, which reads and writes films but cannot drop, alter or empty a
    // table; and the database itself keeps the last film, whoever deletes.
    void theServerKeepsTheListsRules()
    {
        PostgresServer* server = PostgresServer::instance();
        const QString database = server->createDatabase();
        const ServerAddress owner{server->socketFolder(), PostgresServer::port(), database,
                                  PostgresServer::user()};
        const ServerJoin::Result made = ServerJoin::join(owner, PostgresServer::password(), false, QString());
        QVERIFY2(made.outcome == ServerJoin::Outcome::Created, qPrintable(made.detail));
        const QString direct = server->connectionText(database);
        const QString member = QStringLiteral("membre_") + database;
        QVERIFY(runOn(direct, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secret' IN ROLE %2")
                                  .arg(member, database + QStringLiteral("_membres"))));

        // The program works for a member: a film added, then deleted.
        CatalogueTarget asMember;
        asMember.engine = OdbcApi::Engine::Server;
        asMember.server = {server->socketFolder(), PostgresServer::port(), database, member};
        asMember.password = QStringLiteral("secret");
        const QString memberText = *connectionText(asMember);
        {
            OdbcApi::Connection connection;
            QString error;
            QVERIFY2(connection.open(memberText, &error), qPrintable(error));
            RecordSet films;
            films.attach(&connection, QStringLiteral("Films"));
            QVERIFY2(films.reload(&error), qPrintable(error));
            const int before = films.RecordCount();
            QVERIFY(films.AddNew() &&
                    films.setField(QStringLiteral("Titre"), QStringLiteral("Delicatessen")));
            QVERIFY2(films.Update(&error), qPrintable(error));
            QCOMPARE(films.RecordCount(), before + 1);
            QCOMPARE(films.field(QStringLiteral("Titre")), QStringLiteral("Delicatessen"));
            QVERIFY2(films.Delete(&error), qPrintable(error));
            QCOMPARE(films.RecordCount(), before);
            films.detach();
        }
        for (const char* sql : {"DROP TABLE \"Films\" CASCADE", "ALTER TABLE \"Films\" ADD COLUMN x text",
                                "TRUNCATE \"Films\" CASCADE", "UPDATE \"Versions\" SET \"Lignes\" = 100",
                                "DROP TABLE \"Versions\""}) {
            QString error;
            QVERIFY2(!runOn(memberText, QString::fromUtf8(sql), &error), sql);
            QVERIFY2(error.contains(QLatin1String("[42501]")) || error.contains(QLatin1String("owner")),
                     qPrintable(error));
        }

        // Whoever deletes, and however many at once, one film stays.
        const QString count = QStringLiteral("SELECT count(*) FROM \"Films\"");
        const QString films = scalarOn(direct, count);
        QVERIFY(films.toInt() > 1);
        for (const QString& text : {direct, memberText}) {
            QString error;
            QVERIFY(!runOn(text, QStringLiteral("DELETE FROM \"Films\""), &error));
            QVERIFY2(error.contains(QStringLiteral("Au moins un film doit rester")), qPrintable(error));
            QCOMPARE(scalarOn(direct, count), films);
        }
        QVERIFY(!runOn(direct, QStringLiteral("TRUNCATE \"Films\" CASCADE")));
        QVERIFY(runOn(direct, QStringLiteral("DELETE FROM \"Films\" WHERE \"Numéro\" <> "
                                             "(SELECT min(\"Numéro\") FROM \"Films\")")));
        QCOMPARE(scalarOn(direct, count), QStringLiteral("1"));
        QVERIFY(!runOn(memberText, QStringLiteral("DELETE FROM \"Films\"")));
        QCOMPARE(scalarOn(direct, count), QStringLiteral("1"));
        QVERIFY(runOn(direct, QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(member)));
    }

    // Debian's settings switch the PostgreSQL driver's log on: no run of the
    // program leaves one in the temporary folder.
    void theDriverWritesNoLogFile()
    {
        TestCatalogue catalogue;
        {
            OdbcApi::Connection connection;
            QString error;
            QVERIFY2(connection.open(programText(), &error), qPrintable(error));
            QVERIFY(connection.execute(QStringLiteral("SELECT 1")) >= 0);
        }
        const QStringList logs =
            QDir(QStringLiteral("/tmp"))
                .entryList({QStringLiteral("psqlodbc_*%1.log").arg(::getpid())}, QDir::Files);
        QVERIFY2(logs.isEmpty(), qPrintable(logs.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TestSharedList)
#include "tst_sharedlist.moc"
