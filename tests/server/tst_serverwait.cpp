#include "app/Liste.h"
#include "editing/Modif.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ServerWaitWindow.h"
#include "store/OdbcApi.h"
#include "store/ServerWait.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

#include <csignal>
#include <optional>

using namespace filmtest;

namespace
{

QString threeFilms()
{
    return TestCatalogue::settingsSql() +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Brazil|2H12|1"),
                                    QStringLiteral("Alien|1H57|2")});
}

// The titles as the server holds them, read on a connection of the test's own.
QString serverTitles(const TestCatalogue& catalogue)
{
    OdbcApi::Connection connection;
    OdbcApi::Statement titles(connection);
    if (!connection.open(catalogue.serverConnectionText()) ||
        !titles.execute(QStringLiteral("SELECT \"Titre\" FROM \"Films\" ORDER BY \"Titre\"")))
        return QStringLiteral("(illisible)");
    QStringList list;
    while (titles.fetch())
        list << titles.value(0).toString();
    return list.join(QLatin1Char('|'));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

ServerWaitWindow* waitingWindow()
{
    return qobject_cast<ServerWaitWindow*>(QApplication::activeModalWidget());
}

// What a wait looked like from the window's side.
struct Watched {
    qint64 windowAfterMs = -1; // when the waiting window showed, from the save
    int paintsWhileWaiting = 0;
};

// Selects the film, opens the modify dialog through the main window, types a
// new title and saves; once the waiting window shows, gives up with
// « Abandonner ». The main window is asked to draw itself again all along.
Watched saveAndGiveUp(Liste& liste, int row, const QString& newTitle, QString* titleAfter)
{
    Watched watched;
    liste.DataGrid1().view()->selectRow(row);
    const PaintCounter* paints = new PaintCounter(&liste);
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, &liste, [&liste] { liste.update(); });
    QElapsedTimer sinceSave;
    int paintsAtSave = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ServerWaitWindow* window = waitingWindow();
        if (!window || watched.windowAfterMs >= 0)
            return;
        watched.windowAfterMs = sinceSave.elapsed();
        watched.paintsWhileWaiting = paints->count() - paintsAtSave;
        QTest::mouseClick(window->giveUpButton(), Qt::LeftButton);
    });
    whenModal<Modif>([&](Modif& dialog) {
        box(&dialog, QStringLiteral("titre"))->setText(newTitle);
        paintsAtSave = paints->count();
        redraw.start(50);
        watch.start(20);
        sinceSave.start();
        button(&dialog, QStringLiteral("Command2"))->click();
        redraw.stop();
        watch.stop();
        // The dialog stays open with what the user typed.
        *titleAfter = box(&dialog, QStringLiteral("titre"))->text();
    });
    liste.button(QStringLiteral("Command4"))->click();
    return watched;
}

// Saves a new title through the modify dialog, as a user does.
void saveTitle(Liste& liste, int row, const QString& newTitle)
{
    whenModal<Modif>([newTitle](Modif& dialog) {
        box(&dialog, QStringLiteral("titre"))->setText(newTitle);
        button(&dialog, QStringLiteral("Command2"))->click();
    });
    liste.DataGrid1().view()->selectRow(row);
    liste.button(QStringLiteral("Command4"))->click();
}

// Holds the film's row locked from another connection, as another program
// in the middle of its own write would.
class RowLock
{
public:
    RowLock(const TestCatalogue& catalogue, const QString& title)
    {
        QString error;
        OdbcApi::Statement lock(m_connection);
        m_held = m_connection.open(catalogue.serverConnectionText(), &error) &&
                 m_connection.beginTransaction(&error) &&
                 lock.execute(QStringLiteral("SELECT 1 FROM \"Films\" WHERE \"Titre\" = ? FOR UPDATE"),
                              {title}, &error) &&
                 lock.fetch(&error);
        if (!m_held)
            qWarning() << error;
    }
    bool held() const { return m_held; }
    void release() { m_connection.commit(); }

private:
    OdbcApi::Connection m_connection;
    bool m_held = false;
};

} // namespace

// A window never waits on the network: calls to a server run on threads of
// their own while the window is drawn and answers, shows that it waits, and
// lets the user give up; a write given up is never stored.
class TestServerWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { qputenv("PELIREX_TEST_ENGINE", "serveur"); }
    void cleanup()
    {
        MessageBox::takeShown();
        // Every call given up ends once the server answers again, and its thread with it.
        QTRY_COMPARE_WITH_TIMEOUT(ServerWait::callsGivenUpStillRunning(), 0, 30000);
    }

    // The server's processes stopped: the save waits, the window keeps being
    // drawn, the waiting window shows and gives up, the dialog keeps what was
    // typed, the user reads that nothing was stored, and once the server runs
    // again nothing was.
    void windowAnswersWhileTheServerIsStopped()
    {
        const ServerWaitWindow::Installation waiting;
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        const QList<pid_t> processes = PostgresServer::instance()->processes();
        QVERIFY(processes.size() > 1);
        for (const pid_t process : processes)
            ::kill(process, SIGSTOP);
        const auto resume = qScopeGuard([&processes] {
            for (const pid_t process : processes)
                ::kill(process, SIGCONT);
        });

        QString titleAfter;
        const Watched watched =
            saveAndGiveUp(*liste, 1, QStringLiteral("Brazil, version longue"), &titleAfter);
        QVERIFY2(watched.windowAfterMs >= ServerWaitWindow::delayMs - 50,
                 qPrintable(QString::number(watched.windowAfterMs)));
        QVERIFY(watched.paintsWhileWaiting > 0);
        QCOMPARE(titleAfter, QStringLiteral("Brazil, version longue"));
        QVERIFY(ServerWait::callsRunSoFar() > 0);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le film n'a pas pu être enregistré")) &&
                     shown.first().text.contains(QStringLiteral("n'a pas été enregistré")),
                 qPrintable(shown.first().text));

        for (const pid_t process : processes)
            ::kill(process, SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(ServerWait::callsGivenUpStillRunning(), 0, 30000);
        QCOMPARE(serverTitles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));

        // The server answers again: the next save opens the connection anew.
        saveTitle(*liste, 1, QStringLiteral("Brazil, version longue"));
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(serverTitles(catalogue), QStringLiteral("Alien|Brazil, version longue|Zorro"));
    }

    // The write itself waits (another program holds the film's row): given up
    // before its COMMIT, it is taken back when the server runs it at last.
    void writeGivenUpBeforeItsCommitIsNeverStored()
    {
        const ServerWaitWindow::Installation waiting;
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        RowLock other(catalogue, QStringLiteral("Alien"));
        QVERIFY(other.held());

        QString titleAfter;
        const Watched watched = saveAndGiveUp(*liste, 0, QStringLiteral("Alien, le retour"), &titleAfter);
        QVERIFY(watched.windowAfterMs >= 0);
        QCOMPARE(titleAfter, QStringLiteral("Alien, le retour"));
        QCOMPARE(MessageBox::takeShown().size(), 1);

        // The other program's write ends: the statement given up runs now.
        other.release();
        QTRY_COMPARE_WITH_TIMEOUT(ServerWait::callsGivenUpStillRunning(), 0, 30000);
        QCOMPARE(serverTitles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));

        // Then a save goes through on a new connection.
        saveTitle(*liste, 0, QStringLiteral("Alien, le retour"));
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(serverTitles(catalogue), QStringLiteral("Alien, le retour|Brazil|Zorro"));
    }

    // The COMMIT itself waits (a check of the database waits for another
    // program): given up then, the user reads that the change may or may not
    // be stored; it was, and the list shows it once read again.
    void giveUpDuringTheCommitSaysItMayBeStored()
    {
        const ServerWaitWindow::Installation waiting;
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        OdbcApi::Connection other;
        OdbcApi::Statement statement(other);
        QString error;
        QVERIFY2(
            other.open(catalogue.serverConnectionText(), &error) &&
                statement.execute(
                    QStringLiteral("CREATE FUNCTION attendre() RETURNS trigger LANGUAGE plpgsql AS "
                                   "'BEGIN PERFORM pg_advisory_xact_lock(42); RETURN NULL; END'"),
                    {}, &error) &&
                statement.execute(
                    QStringLiteral(
                        "CREATE CONSTRAINT TRIGGER attendre AFTER UPDATE ON \"Films\" DEFERRABLE INITIALLY "
                        "DEFERRED FOR EACH ROW EXECUTE FUNCTION attendre()"),
                    {}, &error) &&
                other.beginTransaction(&error) &&
                statement.execute(QStringLiteral("SELECT pg_advisory_xact_lock(42)"), {}, &error),
            qPrintable(error));

        QString titleAfter;
        const Watched watched = saveAndGiveUp(*liste, 2, QStringLiteral("Zorro et fils"), &titleAfter);
        QVERIFY(watched.windowAfterMs >= 0);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("peut-être été enregistré, peut-être pas")),
                 qPrintable(shown.first().text));

        QVERIFY(other.commit(&error));
        QTRY_COMPARE_WITH_TIMEOUT(ServerWait::callsGivenUpStillRunning(), 0, 30000);
        QCOMPARE(serverTitles(catalogue), QStringLiteral("Alien|Brazil|Zorro et fils"));
        liste->showOthersChanges();
        QCOMPARE(liste->DataGrid1().cellText(2, 1), QStringLiteral("Zorro et fils"));
    }

    // On the file every call stays on the window's thread: none goes through a worker.
    void theFileNeverWaitsOnAWorker()
    {
        qunsetenv("PELIREX_TEST_ENGINE");
        const ServerWaitWindow::Installation waiting;
        const int before = ServerWait::callsRunSoFar();
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        saveTitle(*liste, 2, QStringLiteral("Zorro est arrivé"));
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(
            catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Zorro est arrivé'"))
                .toInt(),
            1);
        QCOMPARE(ServerWait::callsRunSoFar(), before);
    }
};

QTEST_MAIN(TestServerWait)
#include "tst_serverwait.moc"
