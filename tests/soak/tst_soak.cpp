/*
 * Runs eight client programs at once against one PostgreSQL server and checks that what they
 * printed about their writes agrees with what the server holds at the end. The soak run also kills
 * clients and stops the server hard along the way; the loan run does neither and watches for a
 * film lent twice. Client output is cut into lines by readClients, sorted into an outcome by
 * record or recordLoan, completed with the final rows from the server, and judged by faults or
 * loanFaults. Both judges work on an outcome alone, so made-up lines can test them without
 * clients. The clients, the clock and the sampling connection are members shared by both runs, so
 * the second run resets them before it starts.
 */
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
    // Held by pointer because a QProcess cannot be moved, while the vector of clients moves its
    // elements when it grows.
    std::unique_ptr<QProcess> process;
    // Bytes read after the last newline: the start of a line whose end has not arrived. What a
    // killed client left unfinished stays here and is never taken for a report.
    QByteArray pending;
    QStringList lines;
    // Set when the test itself ended the client. Its exit status is then not judged, but the
    // writes it reported saved still count.
    bool killed = false;
    qint64 readyAt = -1; // when it had the list open
    int savesAfterRestart = 0;
};

// One write a client announced: what it read and what it wrote.
struct Write {
    QString kind;
    // Stays 0 for an addition being tried, as in "try add 0 a-1"; the number comes with "saved add
    // 5 a-1", and the token ties the two lines together.
    qint64 film = 0;
    QString token;
    // The title the client had before it wrote, which links this write to the one before it. Empty
    // for an addition.
    QString read;
};

// Splits "try modify 5 b-1 a-1" into kind modify, film 5, token b-1 and read a-1. The first word
// is left to the caller. Everything from the fifth word on is joined again, so a title read may
// hold spaces, and missing words give empty strings or 0 rather than an error.
Write parseWrite(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    return {words.value(1), words.value(2).toLongLong(), words.value(3), words.mid(4).join(QLatin1Char(' '))};
}

// What the clients said, and the list as the server holds it at the end.
struct Outcome {
    // Tokens must be unique in a run: a second try with the same token would replace the first
    // here and break the chain that history follows.
    std::map<QString, Write> tried; // modifications and additions by the token written
    // Kept in a list since a deletion writes no token of its own: its lines carry "-" in that
    // place, and a map by token would keep just the last.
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
    // Walks back from title through what each write had read. With a-2 written over b-1, and b-1
    // over the added a-1, the result is a-2, b-1, a-1. The walk ends at an addition, at a seed or
    // at an unknown title; insert reports a title already seen, which also ends it if the reads
    // form a loop.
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
    // The tokens accounted for: those in the history of a title still stored, or of a title a
    // deletion had read. A saved token outside this set was overwritten by a client that had not
    // read it, or vanished.
    std::set<QString> kept;
    std::set<qint64> present;
    for (const auto& [film, title] : outcome.finalTitles) {
        present.insert(film);
        const std::set<QString> chain = history(outcome, title);
        kept.insert(chain.begin(), chain.end());
        // It is enough that the title was tried. A client can be killed, or lose the server, after
        // its write was stored and before it could say so, so a stored title without a "saved"
        // line is no fault.
        if (!outcome.tried.count(title) && !outcome.seeds.count(title))
            found << QStringLiteral("film %1 holds « %2 », which nobody wrote").arg(film).arg(title);
    }
    // A film deleted since: what it held before one of the deletions tried on it.
    for (const Write& deletion : outcome.triedDeletions) {
        // Several clients may have tried to delete the film, and nothing tells which deletion took
        // effect, so the histories of all of them are accepted. A film that is gone with no
        // deletion tried adds nothing, and each of its saved writes is then reported lost.
        if (!present.count(deletion.film)) {
            const std::set<QString> chain = history(outcome, deletion.read);
            kept.insert(chain.begin(), chain.end());
        }
    }
    for (const Write& write : outcome.saved) {
        if (write.kind == QLatin1String("delete") && present.count(write.film))
            found << QStringLiteral("film %1 reported deleted is still there").arg(write.film);
        // Being overwritten is no loss as long as the later write had read this one. If a-2 was
        // saved over b-1 and then c-1 was also saved over b-1, the history of c-1 is c-1, b-1,
        // a-1, and a-2 is reported.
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
        // A refused deletion of a film that is gone is a fault unless another deletion of the same
        // film, tried from a different title, can explain its absence.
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
    // Sorts by the first word, with the space included in the comparison. Lines that are not about
    // a write, such as "ready" or "stopped", match no branch and are dropped, so callers may pass
    // every line they have.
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

// What the lending programs said, and the loans as the server holds them at the end.
struct LoanOutcome {
    struct Row {
        qint64 film = 0;
        QString borrower;
        bool returned = false;
    };
    // Keyed by loan number, so a loan reported twice would keep its last film and client.
    std::map<qint64, std::pair<qint64, QString>> savedLends; // loan -> film and client
    // A multiset, so that two clients both told they took back the same loan remain visible as a
    // count of 2.
    std::multiset<qint64> savedReturns;                      // loans
    std::vector<qint64> refusedReturns;
    std::vector<QString> failures;
    std::map<qint64, Row> rows; // loan -> as stored

    // Counts successes alone: refused returns and failures do not bring the loan run closer to its
    // goal.
    qsizetype operations() const { return qsizetype(savedLends.size() + savedReturns.size()); }
};

// One line of a lending program (see "--loans" in testhost.cpp).
void recordLoan(LoanOutcome& outcome, const QString& client, const QString& line)
{
    // The words are the result, the action, the film and the loan, as in "saved lend 1 10". A
    // refused lend creates no loan and is ignored, like any line that matches no branch.
    const QStringList words = line.split(QLatin1Char(' '));
    const qint64 film = words.value(2).toLongLong();
    const qint64 loan = words.value(3).toLongLong();
    if (words.value(0) == QLatin1String("failed"))
        outcome.failures.push_back(client + QLatin1Char(' ') + line);
    else if (words.value(0) == QLatin1String("saved") && words.value(1) == QLatin1String("lend"))
        outcome.savedLends[loan] = {film, client};
    else if (words.value(0) == QLatin1String("saved") && words.value(1) == QLatin1String("return"))
        outcome.savedReturns.insert(loan);
    else if (words.value(0) == QLatin1String("refused") && words.value(1) == QLatin1String("return"))
        outcome.refusedReturns.push_back(loan);
}

// A film is never out twice; every loan and return reported saved is stored
// as reported, and nothing is stored that no program reported.
QStringList loanFaults(const LoanOutcome& outcome)
{
    QStringList found;
    std::map<qint64, int> outLoans;
    for (const auto& [loan, row] : outcome.rows) {
        // Loans already ended are skipped before the count goes up. Comparing with exactly 2
        // reports a film once, even if three of its loans are open.
        if (!row.returned && ++outLoans[row.film] == 2)
            found << QStringLiteral("film %1 out twice").arg(row.film);
        if (!outcome.savedLends.contains(loan))
            found << QStringLiteral("loan %1 stored though nobody reported it").arg(loan);
        if (row.returned && !outcome.savedReturns.contains(loan))
            found << QStringLiteral("loan %1 ended without a reported return").arg(loan);
    }
    for (const auto& [loan, lend] : outcome.savedLends) {
        const auto row = outcome.rows.find(loan);
        // The borrower stored must be the name of the client that reported the loan, so a loan
        // saved under another program's name is a fault too.
        if (row == outcome.rows.end() || row->second.film != lend.first ||
            row->second.borrower != lend.second)
            found << QStringLiteral("loan %1 reported saved is not stored as reported").arg(loan);
    }
    const auto& returns = outcome.savedReturns;
    // Jumps from one distinct loan to the next with upper_bound, so a loan returned twice gives
    // one "taken back twice" and not one for each report.
    for (auto loan = returns.begin(); loan != returns.end(); loan = returns.upper_bound(*loan)) {
        const auto row = outcome.rows.find(*loan);
        if (row == outcome.rows.end() || !row->second.returned)
            found << QStringLiteral("return of loan %1 lost").arg(*loan);
        if (returns.count(*loan) > 1)
            found << QStringLiteral("loan %1 taken back twice").arg(*loan);
    }
    for (const qint64 loan : outcome.refusedReturns) {
        // A client may be refused a return just because another took the film back first, so some
        // client must have reported that return as saved.
        if (!outcome.savedReturns.contains(loan))
            found << QStringLiteral("return of loan %1 refused though nobody took it back").arg(loan);
    }
    return found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the slot of the same name. The checkers are therefore tried on known faults before the
// long runs rely on them.
class tst_soak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void checkerFindsFaults_data();
    void checkerFindsFaults();
    void nothingReportedSavedIsLost();
    void loanCheckerFindsFaults_data();
    void loanCheckerFindsFaults();
    void loansAreNeverDoubledNorReturnsLost();

private:
    void startClient(TestCatalogue& catalogue, const QString& stopFile,
                     const QString& mode = QStringLiteral("--soak"));
    int sampleDoubleLoans();
    // Has to be called regularly during a run: the times and counts it keeps depend on when the
    // lines are read.
    void readClients();
    int sampleFilmCount();

    std::vector<Client> m_clients;
    QElapsedTimer m_clock;
    // Milliseconds on m_clock, like m_lastRestart; -1 until the first stop. After several stops
    // both describe the latest one.
    qint64 m_lastStop = -1;
    qint64 m_lastRestart = -1;
    OdbcApi::Connection m_sampler;
    // Starts at the largest int so that the first sample replaces it. With no sample at all it
    // would pass the check for an empty list, which is why m_samples is checked as well.
    int m_fewestFilms = std::numeric_limits<int>::max();
    int m_samples = 0;
};

void tst_soak::initTestCase()
{
    // Asked for in initTestCase, which Qt Test runs once before the other slots, so it comes
    // before any run takes the server.
    PostgresServer::keepCommitsAcrossCrashes();
}

// The check of the outcome on small made-up runs: it must see each kind of fault.
void tst_soak::checkerFindsFaults_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("finalTitles");
    QTest::addColumn<int>("faultCount");
    // Film 5 is added as a-1, then changed to b-1 and to a-2, each write having read the one
    // before. Most rows below add one event to this history or change what is stored at the end.
    const QStringList history = {"try add 0 a-1",          "saved add 5 a-1",      "try modify 5 b-1 a-1",
                                 "saved modify 5 b-1 a-1", "try modify 5 a-2 b-1", "saved modify 5 a-2 b-1"};
    QTest::newRow("a chain of writes") << history << QStringList{"5|a-2"} << 0;
    QTest::newRow("an unreported write on top")
        << history + QStringList{"try modify 5 c-1 a-2"} << QStringList{"5|c-1"} << 0;
    // c-1 replaced b-1 without having read a-2, so a-2 is the one write lost.
    QTest::newRow("a write made over one it never read")
        << history + QStringList{"try modify 5 c-1 b-1", "saved modify 5 c-1 b-1"} << QStringList{"5|c-1"}
        << 1;
    // Film 5 is missing and nobody tried to delete it, so a-1, b-1 and a-2 are each reported lost:
    // 3 faults.
    QTest::newRow("a saved film gone without a deletion") << history << QStringList{"1|seed1"} << 3;
    QTest::newRow("deleted after its last write")
        << history + QStringList{"try delete 5 - a-2", "saved delete 5 - a-2"} << QStringList{"1|seed1"} << 0;
    // The titles are all accounted for; the one fault is that film 5 is still present.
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

void tst_soak::startClient(TestCatalogue& catalogue, const QString& stopFile, const QString& mode)
{
    Client client;
    // Clients are never removed during a run, so the size of the list gives each a new name: c1 to
    // c8 at first, c9 for the first replacement. The loan checks rely on this, since they match
    // borrowers by name.
    client.name = QStringLiteral("c%1").arg(m_clients.size() + 1);
    client.process = std::make_unique<QProcess>();
    catalogue.prepareHost(*client.process, {mode, stopFile, client.name,
                                            QString::number(QRandomGenerator::global()->generate())});
    client.process->start();
    // Growing the vector can move its elements, so a reference to a client obtained before this
    // call must not be used after it.
    m_clients.push_back(std::move(client));
}

void tst_soak::readClients()
{
    for (Client& client : m_clients) {
        client.pending += client.process->readAllStandardOutput();
        qsizetype end = 0;
        // Takes complete lines only. The rest stays in pending as bytes and is decoded once its
        // newline has come, so a UTF-8 character split between two reads is not damaged.
        while ((end = client.pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(client.pending.left(end));
            client.pending.remove(0, end + 1);
            client.lines << line;
            if (line == QLatin1String("ready"))
                client.readyAt = m_clock.elapsed();
            // Nothing is counted before the first restart; after that, each restart sets the count
            // back to 0, so in the end it covers the time since the last one.
            if (m_lastRestart >= 0 && line.startsWith(QLatin1String("saved ")))
                ++client.savesAfterRestart;
        }
    }
}

int tst_soak::sampleFilmCount()
{
    OdbcApi::Statement count(m_sampler);
    // The connection is reopened before the query, since a hard stop breaks it. While the server
    // is down this returns -1, which means no sample and must not be mistaken for an empty list.
    if (!m_sampler.reopenIfLost() || !count.execute(QStringLiteral("SELECT COUNT(*) FROM \"Films\"")) ||
        !count.fetch())
        return -1;
    return count.value(0).toInt();
}

void tst_soak::nothingReportedSavedIsLost()
{
    // An unset or non-numeric variable gives 0, which the next check refuses.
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
    // For its second half, the database's transactions default to REPEATABLE
    // READ, as an administrator may set it: every program started from then on
    // logs in with that default.
    bool repeatableRead = false;
    while (m_clock.elapsed() < qint64(seconds) * 1000) {
        // Waits with the event loop running, which lets the processes deliver their output.
        QTest::qWait(200);
        readClients();
        if (!repeatableRead && m_clock.elapsed() >= qint64(seconds) * 500) {
            OdbcApi::Statement setting(m_sampler);
            // Tried again at the next sample while the server is stopped.
            repeatableRead =
                m_sampler.reopenIfLost() &&
                setting.execute(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation "
                                               "= 'repeatable read'")
                                    .arg(catalogue.serverDatabase()));
        }
        if (const int films = sampleFilmCount(); films >= 0) {
            m_fewestFilms = std::min(m_fewestFilms, films);
            ++m_samples;
        }
        if (m_clock.elapsed() >= nextKill) {
            Client& victim = m_clients[QRandomGenerator::global()->bounded(qsizetype(m_clients.size()))];
            // The draw covers clients killed earlier too, since they stay in the list for their
            // reports. Drawing one of those, or one still starting, kills nobody this time.
            if (!victim.killed && victim.process->state() == QProcess::Running) {
                victim.process->kill();
                victim.killed = true;
                ++kills;
                // Keeps eight clients running. This comes last because it may move the list and
                // leave victim pointing nowhere.
                startClient(catalogue, stopFile);
            }
            nextKill = m_clock.elapsed() + QRandomGenerator::global()->bounded(1500, 5000);
        }
        if (stopsDone < serverStops && m_clock.elapsed() >= stopAt[size_t(stopsDone)]) {
            QString error;
            // Read before the time of the stop is taken, so that a client that had already said
            // "ready" is dated before the stop and must show that it wrote again.
            readClients();
            m_lastStop = m_clock.elapsed();
            QVERIFY2(server->stopHard(&error), qPrintable(error));
            // Leaves the server down long enough for clients to try writes and report failures,
            // which the end of the test requires.
            QTest::qWait(1500);
            QVERIFY2(server->restart(&error), qPrintable(error));
            m_lastRestart = m_clock.elapsed();
            for (Client& client : m_clients)
                client.savesAfterRestart = 0;
            ++stopsDone;
        }
    }
    // The file stays empty; creating it at the path each client was given is the signal to stop.
    QFile stop(stopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    QElapsedTimer stopping;
    stopping.start();
    for (Client& client : m_clients) {
        // The clients share one bound of 60 seconds, but each gets at least one second: with 59.5
        // seconds gone, the next still has 1000 ms, not 500. A client already ended is recognised
        // by its state, because waitForFinished returns false for it.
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
    std::map<QString, int> unexplained;
    int lastFilmKept = 0;
    // Killed clients are skipped in the checks on how a client ended, but their lines are recorded
    // like the others: a write reported saved must survive the death of its program.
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
            else if (line.startsWith(QLatin1String("unexplained ")))
                ++unexplained[line.mid(12)];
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

    // The final list is read once every client has ended, so no write can slip in between the
    // reports and the rows.
    QVERIFY(m_sampler.reopenIfLost());
    OdbcApi::Statement finalList(m_sampler);
    QVERIFY(finalList.execute(QStringLiteral("SELECT \"Numéro\", \"Titre\" FROM \"Films\"")));
    while (finalList.fetch())
        outcome.finalTitles[finalList.value(0).toLongLong()] = finalList.value(1).toString();
    QVERIFY(!outcome.finalTitles.empty());
    QVERIFY(m_samples > 0);
    QVERIFY2(m_fewestFilms >= 1, "the list was seen empty during the run");

    // Computed here but verified at the very end, so the figures are printed even when writes were
    // lost.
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
    // What the failures said, for a long run's figures.
    std::map<QString, int> failureKinds;
    for (const QString& failure : failures)
        ++failureKinds[failure.section(QLatin1Char(' '), 2)];
    for (const auto& [message, count] : failureKinds)
        qInfo().noquote() << QStringLiteral("soak failures: %1 x %2").arg(count).arg(message);
    for (const auto& [detail, count] : unexplained)
        qInfo().noquote()
            << QStringLiteral("soak failures told without a cause: %1 x %2").arg(count).arg(detail);
    // The second half of the run counts only if the change of isolation level was accepted at some
    // sample.
    QVERIFY(repeatableRead);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(writes > 0 && stopsDone >= 1);
}

// The check of the loans on small made-up runs: it must see each kind of fault.
void tst_soak::loanCheckerFindsFaults_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("faultCount");
    // c1 lends film 1 (loan 10), c2 is refused, c1 takes it back, c2 lends it (loan 11).
    const QStringList run{"c1|saved lend 1 10", "c2|refused lend 1 0", "c1|saved return 1 10",
                          "c2|refused return 1 10", "c2|saved lend 1 11"};
    // A stored row is "loan|film|borrower|returned", with 1 for a loan that has ended.
    const QStringList stored{"10|1|c1|1", "11|1|c2|0"};
    QTest::newRow("lent, taken back, lent again") << run << stored << 0;
    // Two faults: film 1 is out twice, and the return of loan 10 that c1 reported is not stored.
    QTest::newRow("a film out twice") << run << QStringList{"10|1|c1|0", "11|1|c2|0"} << 2;
    QTest::newRow("a return lost") << QStringList{"c1|saved lend 1 10", "c1|saved return 1 10"}
                                   << QStringList{"10|1|c1|0"} << 1;
    QTest::newRow("a loan taken back twice")
        << QStringList{"c1|saved lend 1 10", "c1|saved return 1 10", "c2|saved return 1 10"}
        << QStringList{"10|1|c1|1"} << 1;
    QTest::newRow("a return nobody made")
        << QStringList{"c1|saved lend 1 10"} << QStringList{"10|1|c1|1"} << 1;
    QTest::newRow("a return refused for nothing")
        << QStringList{"c1|saved lend 1 10", "c2|refused return 1 10"} << QStringList{"10|1|c1|0"} << 1;
    QTest::newRow("a loan nobody made") << run << stored + QStringList{"12|2|c3|0"} << 1;
    QTest::newRow("a loan reported, not stored") << run << QStringList{"10|1|c1|1"} << 1;
    QTest::newRow("a loan stored to another") << run << QStringList{"10|1|c1|1", "11|1|c3|0"} << 1;
}

void tst_soak::loanCheckerFindsFaults()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(int, faultCount);
    LoanOutcome outcome;
    for (const QString& line : lines)
        recordLoan(outcome, line.section(QLatin1Char('|'), 0, 0), line.section(QLatin1Char('|'), 1));
    for (const QString& row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        outcome.rows[fields.at(0).toLongLong()] = {fields.at(1).toLongLong(), fields.at(2),
                                                   fields.at(3) == QLatin1String("1")};
    }
    const QStringList found = loanFaults(outcome);
    QVERIFY2(found.size() == faultCount, qPrintable(found.join(QLatin1Char('\n'))));
}

int tst_soak::sampleDoubleLoans()
{
    OdbcApi::Statement count(m_sampler);
    // The inner query gives one row for each film with more than one open loan, so the result
    // counts films: two open loans of one film and three of another give 2. A failed query gives
    // -1, which the caller leaves out.
    if (!count.execute(
            QStringLiteral("SELECT count(*) FROM (SELECT \"Film\" FROM \"Prêts\" WHERE \"Rendu le\" "
                           "IS NULL GROUP BY \"Film\" HAVING count(*) > 1) d")) ||
        !count.fetch())
        return -1;
    return count.value(0).toInt();
}

// Eight programs lend and take back the same fifty films until they made at
// least 500 loans and returns between them: no film is ever out twice, at any
// sample or at the end, and every loan and return is stored as its program said.
void tst_soak::loansAreNeverDoubledNorReturnsLost()
{
    constexpr int filmCount = 50;
    constexpr int operations = 500;
    QStringList films;
    for (int i = 1; i <= filmCount; ++i)
        films << QStringLiteral("film%1|%2|1").arg(i).arg(60 + i);
    TestCatalogue catalogue(TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films));
    QVERIFY(TestCatalogue::onServer());
    QVERIFY(catalogue.registerHostDataSource());
    // Drops the clients and the connection of the soak run. Destroying a QProcess kills a program
    // still running, so none is left over if that run ended early, and names start again at c1.
    m_clients.clear();
    m_sampler.close();
    QVERIFY(m_sampler.open(catalogue.serverConnectionText()));
    const QString stopFile = catalogue.folder() + QStringLiteral("/stop");
    m_clock.start();
    for (int i = 0; i < clientCount; ++i)
        startClient(catalogue, stopFile, QStringLiteral("--loans"));
    int doubles = 0;
    int samples = 0;
    LoanOutcome outcome;
    // A bound on a hang, not a speed goal.
    while (outcome.operations() < operations && m_clock.elapsed() < 600000) {
        QTest::qWait(200);
        readClients();
        if (const int sampled = sampleDoubleLoans(); sampled >= 0) {
            // Adds up over the samples, so a film out twice during three samples counts 3. The
            // test asks only that the sum is 0.
            doubles += sampled;
            ++samples;
        }
        // Rebuilt from nothing at every pass because the clients keep all their lines. Recording
        // them again into the old outcome would put each return into the multiset twice and look
        // like a double return.
        outcome = {};
        for (const Client& client : m_clients) {
            for (const QString& line : client.lines)
                recordLoan(outcome, client.name, line);
        }
    }
    QFile stop(stopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    // No client is killed and the server is not stopped in this run, so every program has to end
    // with exit code 0 and to have printed "stopped".
    for (Client& client : m_clients)
        QVERIFY2(client.process->waitForFinished(stopBoundMs) && client.process->exitCode() == 0,
                 qPrintable(client.name + QStringLiteral(" did not end once told to stop")));
    readClients();
    outcome = {};
    for (const Client& client : m_clients) {
        QVERIFY2(client.lines.contains(QLatin1String("stopped")),
                 qPrintable(client.lines.join(QLatin1Char('\n'))));
        for (const QString& line : client.lines)
            recordLoan(outcome, client.name, line);
    }
    OdbcApi::Statement stored(m_sampler);
    // The date is reduced to whether there is one. The text "1" is read as returned; any other
    // text counts as still out.
    QVERIFY(
        stored.execute(QStringLiteral("SELECT \"Numéro\", \"Film\", \"Emprunteur\", \"Rendu le\" IS NOT NULL "
                                      "FROM \"Prêts\"")));
    while (stored.fetch())
        outcome.rows[stored.value(0).toLongLong()] = {stored.value(1).toLongLong(),
                                                      stored.value(2).toString(),
                                                      stored.value(3).toString() == QLatin1String("1")};
    const QStringList found = loanFaults(outcome);
    qInfo().noquote() << QStringLiteral(
                             "loans: %1 clients, %2 loans and %3 returns reported saved, %4 refused "
                             "returns, %5 failures, %6 samples, films out twice: %7, faults: %8")
                             .arg(clientCount)
                             .arg(outcome.savedLends.size())
                             .arg(outcome.savedReturns.size())
                             .arg(outcome.refusedReturns.size())
                             .arg(outcome.failures.size())
                             .arg(samples)
                             .arg(doubles)
                             .arg(found.size());
    // The loop above also ends after ten minutes, so reaching the number of operations has to be
    // checked separately.
    QVERIFY(outcome.operations() >= operations);
    QVERIFY(samples > 0);
    QCOMPARE(doubles, 0);
    // Unlike in the soak run, where the server goes down, a single failed operation is enough to
    // fail this test.
    QVERIFY2(outcome.failures.empty(),
             qPrintable(QStringList(outcome.failures.begin(), outcome.failures.end()).join('\n')));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_soak)
#include "tst_soak.moc"
