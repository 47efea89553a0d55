#include "store/OdbcApi.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestCatalogue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace
{

constexpr int clientCount = 8;
// How long a client may take to end once told to stop: a hang, not a speed goal.
constexpr int stopBoundMs = 60000;

// One program writing films, as it printed its writes (see "--soak" in testhost.cpp).
struct Client {
    QString name;
    std::unique_ptr<QProcess> process;
    QByteArray pending;
    QStringList lines;
    bool killed = false;
    qint64 readyAt = -1; // when it had the list open
    int savesAfterRestart = 0;
};

// One write a client announced: what it read and what it wrote.
struct Write {
    QString kind;
    qint64 film = 0;
    QString token;
    QString read;
};

Write parseWrite(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    return {words.value(1), words.value(2).toLongLong(), words.value(3), words.mid(4).join(QLatin1Char(' '))};
}

// What the clients said, and the list as the server holds it at the end.
struct Outcome {
    std::map<QString, Write> tried; // modifications and additions by the token written
    std::vector<Write> triedDeletions;
    std::vector<Write> saved;
    std::vector<Write> conflicted;
    std::map<qint64, QString> finalTitles; // film number -> title
    std::set<QString> seeds;
};

// The tokens a film went through to reach title: each write names what it
// read, and a write checked against the film's version replaces only what it read.
std::set<QString> history(const Outcome& outcome, QString title)
{
    std::set<QString> chain;
    while (chain.insert(title).second) {
        const auto write = outcome.tried.find(title);
        if (write == outcome.tried.end() || write->second.kind != QLatin1String("modify"))
            break;
        title = write->second.read;
    }
    return chain;
}

// Every fault found: writes reported saved but missing, refused writes stored,
// deletions reported but not done, titles nobody wrote.
QStringList faults(const Outcome& outcome)
{
    QStringList found;
    std::set<QString> kept;
    std::set<qint64> present;
    for (const auto& [film, title] : outcome.finalTitles) {
        present.insert(film);
        const std::set<QString> chain = history(outcome, title);
        kept.insert(chain.begin(), chain.end());
        if (!outcome.tried.count(title) && !outcome.seeds.count(title))
            found << QStringLiteral("film %1 holds « %2 », which nobody wrote").arg(film).arg(title);
    }
    // A film deleted since: what it held before one of the deletions tried on it.
    for (const Write& deletion : outcome.triedDeletions) {
        if (!present.count(deletion.film)) {
            const std::set<QString> chain = history(outcome, deletion.read);
            kept.insert(chain.begin(), chain.end());
        }
    }
    for (const Write& write : outcome.saved) {
        if (write.kind == QLatin1String("delete") && present.count(write.film))
            found << QStringLiteral("film %1 reported deleted is still there").arg(write.film);
        if (write.kind != QLatin1String("delete") && !kept.count(write.token))
            found << QStringLiteral("lost: %1 of film %2 to « %3 » reported saved")
                         .arg(write.kind)
                         .arg(write.film)
                         .arg(write.token);
    }
    for (const Write& write : outcome.conflicted) {
        if (write.kind != QLatin1String("delete") && kept.count(write.token))
            found << QStringLiteral("« %1 » was stored though its client was told of a conflict")
                         .arg(write.token);
        if (write.kind == QLatin1String("delete") && !present.count(write.film) &&
            std::none_of(
                outcome.triedDeletions.begin(), outcome.triedDeletions.end(),
                [&](const Write& other) { return other.film == write.film && other.read != write.read; }))
            found
                << QStringLiteral("film %1 deleted though its client was told of a conflict").arg(write.film);
    }
    return found;
}

// Takes in one line a client printed about a write.
void record(Outcome& outcome, const QString& line)
{
    const Write write = parseWrite(line);
    if (line.startsWith(QLatin1String("try ")) && write.kind == QLatin1String("delete"))
        outcome.triedDeletions.push_back(write);
    else if (line.startsWith(QLatin1String("try ")))
        outcome.tried[write.token] = write;
    else if (line.startsWith(QLatin1String("saved ")))
        outcome.saved.push_back(write);
    else if (line.startsWith(QLatin1String("conflict ")))
        outcome.conflicted.push_back(write);
}

} // namespace

class tst_soak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void checkerFindsFaults_data();
    void checkerFindsFaults();
    void nothingReportedSavedIsLost();

private:
    void startClient(TestCatalogue& catalogue, const QString& stopFile);
    void readClients();
    int sampleFilmCount();

    std::vector<Client> m_clients;
    QElapsedTimer m_clock;
    qint64 m_lastStop = -1;
    qint64 m_lastRestart = -1;
    OdbcApi::Connection m_sampler;
    int m_fewestFilms = std::numeric_limits<int>::max();
    int m_samples = 0;
};

void tst_soak::initTestCase()
{
    PostgresServer::keepCommitsAcrossCrashes();
}

// The check of the outcome on small made-up runs: it must see each kind of fault.
void tst_soak::checkerFindsFaults_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("finalTitles");
    QTest::addColumn<int>("faultCount");
    const QStringList history = {"try add 0 a-1",          "saved add 5 a-1",      "try modify 5 b-1 a-1",
                                 "saved modify 5 b-1 a-1", "try modify 5 a-2 b-1", "saved modify 5 a-2 b-1"};
    QTest::newRow("a chain of writes") << history << QStringList{"5|a-2"} << 0;
    QTest::newRow("an unreported write on top")
        << history + QStringList{"try modify 5 c-1 a-2"} << QStringList{"5|c-1"} << 0;
    QTest::newRow("a write made over one it never read")
        << history + QStringList{"try modify 5 c-1 b-1", "saved modify 5 c-1 b-1"} << QStringList{"5|c-1"}
        << 1;
    QTest::newRow("a saved film gone without a deletion") << history << QStringList{"1|seed1"} << 3;
    QTest::newRow("deleted after its last write")
        << history + QStringList{"try delete 5 - a-2", "saved delete 5 - a-2"} << QStringList{"1|seed1"} << 0;
    QTest::newRow("reported deleted, still there")
        << history + QStringList{"try delete 5 - a-2", "saved delete 5 - a-2"} << QStringList{"5|a-2"} << 1;
    QTest::newRow("stored though told of a conflict")
        << history + QStringList{"try modify 5 c-1 a-2", "conflict modify 5 c-1 a-2"} << QStringList{"5|c-1"}
        << 1;
    QTest::newRow("a title nobody wrote") << history << QStringList{"5|a-2", "6|x-9"} << 1;
}

void tst_soak::checkerFindsFaults()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, finalTitles);
    QFETCH(int, faultCount);
    Outcome outcome;
    outcome.seeds = {QStringLiteral("seed1")};
    for (const QString& line : lines)
        record(outcome, line);
    for (const QString& row : finalTitles)
        outcome.finalTitles[row.section(QLatin1Char('|'), 0, 0).toLongLong()] =
            row.section(QLatin1Char('|'), 1);
    const QStringList found = faults(outcome);
    QVERIFY2(found.size() == faultCount, qPrintable(found.join(QLatin1Char('\n'))));
}

void tst_soak::startClient(TestCatalogue& catalogue, const QString& stopFile)
{
    Client client;
    client.name = QStringLiteral("c%1").arg(m_clients.size() + 1);
    client.process = std::make_unique<QProcess>();
    catalogue.prepareHost(*client.process, {QStringLiteral("--soak"), stopFile, client.name,
                                            QString::number(QRandomGenerator::global()->generate())});
    client.process->start();
    m_clients.push_back(std::move(client));
}

void tst_soak::readClients()
{
    for (Client& client : m_clients) {
        client.pending += client.process->readAllStandardOutput();
        qsizetype end = 0;
        while ((end = client.pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(client.pending.left(end));
            client.pending.remove(0, end + 1);
            client.lines << line;
            if (line == QLatin1String("ready"))
                client.readyAt = m_clock.elapsed();
            if (m_lastRestart >= 0 && line.startsWith(QLatin1String("saved ")))
                ++client.savesAfterRestart;
        }
    }
}

int tst_soak::sampleFilmCount()
{
    OdbcApi::Statement count(m_sampler);
    if (!m_sampler.reopenIfLost() || !count.execute(QStringLiteral("SELECT COUNT(*) FROM \"Films\"")) ||
        !count.fetch())
        return -1;
    return count.value(0).toInt();
}

void tst_soak::nothingReportedSavedIsLost()
{
    const int seconds = qEnvironmentVariableIntValue("PELIREX_SOAK_SECONDS");
    QVERIFY2(seconds > 0, "PELIREX_SOAK_SECONDS unset");
    TestCatalogue catalogue(
        TestCatalogue::settingsSql() +
        TestCatalogue::filmsSql(
            {QStringLiteral("seed1|90|1"), QStringLiteral("seed2|100|1"), QStringLiteral("seed3|110|2")}));
    QVERIFY(TestCatalogue::onServer());
    PostgresServer* server = PostgresServer::instance();
    QVERIFY(server);
    QVERIFY(catalogue.registerHostDataSource());
    QVERIFY(m_sampler.open(catalogue.serverConnectionText()));
    const QString stopFile = catalogue.folder() + QStringLiteral("/stop");

    m_clock.start();
    for (int i = 0; i < clientCount; ++i)
        startClient(catalogue, stopFile);
    // The server is stopped hard once a minute, at least once, never at the very start or end.
    const int serverStops = std::max(1, seconds / 60);
    std::vector<qint64> stopAt;
    for (int i = 1; i <= serverStops; ++i)
        stopAt.push_back(qint64(seconds) * 1000 * i / (serverStops + 1));
    qint64 nextKill = 3000;
    int kills = 0;
    int stopsDone = 0;
    while (m_clock.elapsed() < qint64(seconds) * 1000) {
        QTest::qWait(200);
        readClients();
        if (const int films = sampleFilmCount(); films >= 0) {
            m_fewestFilms = std::min(m_fewestFilms, films);
            ++m_samples;
        }
        if (m_clock.elapsed() >= nextKill) {
            Client& victim = m_clients[QRandomGenerator::global()->bounded(qsizetype(m_clients.size()))];
            if (!victim.killed && victim.process->state() == QProcess::Running) {
                victim.process->kill();
                victim.killed = true;
                ++kills;
                startClient(catalogue, stopFile);
            }
            nextKill = m_clock.elapsed() + QRandomGenerator::global()->bounded(1500, 5000);
        }
        if (stopsDone < serverStops && m_clock.elapsed() >= stopAt[size_t(stopsDone)]) {
            QString error;
            readClients();
            m_lastStop = m_clock.elapsed();
            QVERIFY2(server->stopHard(&error), qPrintable(error));
            QTest::qWait(1500);
            QVERIFY2(server->restart(&error), qPrintable(error));
            m_lastRestart = m_clock.elapsed();
            for (Client& client : m_clients)
                client.savesAfterRestart = 0;
            ++stopsDone;
        }
    }
    QFile stop(stopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    QElapsedTimer stopping;
    stopping.start();
    for (Client& client : m_clients) {
        const qint64 left = std::max<qint64>(1000, stopBoundMs - stopping.elapsed());
        const bool ended =
            client.process->state() == QProcess::NotRunning || client.process->waitForFinished(int(left));
        QVERIFY2(ended, qPrintable(client.name + QStringLiteral(" did not end once told to stop")));
        readClients();
        // A client started just before the server stopped may not have reached
        // the list: it ends as a start of the program does, with a message.
        const bool opened = client.lines.contains(QLatin1String("ready"));
        const int expectedExit = opened ? 0 : 1;
        if (!client.killed)
            QVERIFY2(client.process->exitStatus() == QProcess::NormalExit &&
                         client.process->exitCode() == expectedExit &&
                         (opened || client.lines.join(QLatin1Char('\n')).contains(QLatin1String("message="))),
                     qPrintable(QStringLiteral("%1 ended with %2: %3 %4")
                                    .arg(client.name)
                                    .arg(client.process->exitCode())
                                    .arg(client.lines.join(QLatin1Char('\n')).right(600),
                                         QString::fromLocal8Bit(client.process->readAllStandardError()))));
    }
    readClients();

    Outcome outcome;
    outcome.seeds = {QStringLiteral("seed1"), QStringLiteral("seed2"), QStringLiteral("seed3")};
    QStringList failures;
    int lastFilmKept = 0;
    for (const Client& client : m_clients) {
        if (!client.killed) {
            QVERIFY2(!client.lines.contains(QLatin1String("ready")) ||
                         client.lines.contains(QLatin1String("stopped")),
                     qPrintable(client.name));
            // Every client that lived through the server's last restart wrote again after it.
            if (client.readyAt >= 0 && client.readyAt < m_lastStop)
                QVERIFY2(client.savesAfterRestart > 0,
                         qPrintable(client.name + QStringLiteral(" never wrote again")));
        }
        for (const QString& line : client.lines) {
            if (line.startsWith(QLatin1String("failed ")))
                failures << line;
            else if (line.startsWith(QLatin1String("kept ")))
                ++lastFilmKept;
            else
                record(outcome, line);
        }
    }
    const int writes = int(outcome.saved.size());
    // Writes failed while the server was down, each with a French message, never the driver's English.
    QVERIFY(!failures.isEmpty());
    static const QRegularExpression english(QStringLiteral("could not|server closed|connection to server|"
                                                           "terminating|ODBC|\\[unixODBC\\]"));
    for (const QString& failure : failures)
        QVERIFY2(!failure.contains(english) && failure.section(QLatin1Char(' '), 2).size() > 0,
                 qPrintable(failure));

    QVERIFY(m_sampler.reopenIfLost());
    OdbcApi::Statement finalList(m_sampler);
    QVERIFY(finalList.execute(QStringLiteral("SELECT \"Numéro\", \"Titre\" FROM \"Films\"")));
    while (finalList.fetch())
        outcome.finalTitles[finalList.value(0).toLongLong()] = finalList.value(1).toString();
    QVERIFY(!outcome.finalTitles.empty());
    QVERIFY(m_samples > 0);
    QVERIFY2(m_fewestFilms >= 1, "the list was seen empty during the run");

    const QStringList found = faults(outcome);
    std::set<qint64> films;
    for (const Write& write : outcome.saved)
        films.insert(write.film);
    for (const auto& [film, title] : outcome.finalTitles)
        films.insert(film);
    qInfo().noquote() << QStringLiteral(
                             "soak: %1 s, %2 clients (%3 at once), %4 writes reported saved, "
                             "%5 conflicts told, %6 last films kept, %7 failures, %8 kills, %9 server stops, "
                             "%10 films checked, lost: %11")
                             .arg(seconds)
                             .arg(m_clients.size())
                             .arg(clientCount)
                             .arg(writes)
                             .arg(outcome.conflicted.size())
                             .arg(lastFilmKept)
                             .arg(failures.size())
                             .arg(kills)
                             .arg(stopsDone)
                             .arg(films.size())
                             .arg(found.size());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(writes > 0 && stopsDone >= 1);
}

QTEST_MAIN(tst_soak)
#include "tst_soak.moc"
