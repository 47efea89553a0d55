#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace
{

// Starts a program on the catalogue that holds it open until stopped; true
// once it is ready.
bool startHolding(const TestCatalogue& catalogue, QProcess& process)
{
    catalogue.prepareHost(process, {QStringLiteral("--wait")});
    process.start();
    while (process.waitForReadyRead(60000)) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == "ready")
                return true;
        }
    }
    return false;
}

// Runs a program on the catalogue to its end and gives what it printed.
QString runToEnd(const TestCatalogue& catalogue, QProcess& process)
{
    catalogue.prepareHost(process);
    process.start();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The real program, copied into the catalogue's folder with its SQLite
// extension, since it finds both beside itself, and watched by the probe that
// Qt loads into it (tests/install/ProbePlugin.cpp): it prints each message box
// as "message=<title>|<text>" and closes it, prints "films=<count>" once the
// list shows, then quits the program from its menu.
QString runProgram(const TestCatalogue& catalogue)
{
    const QDir built(QCoreApplication::applicationDirPath());
    const QDir folder(catalogue.folder());
    for (const QString& file : {QStringLiteral("pelirex"), QStringLiteral("pelirexsql.so")}) {
        if (!QFile::exists(folder.filePath(file)))
            QFile::copy(built.filePath(file), folder.filePath(file));
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), catalogue.odbcIniPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       built.filePath(QStringLiteral("tests/install/plugins")));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("pelirexprobe:list"));
    process.setProcessEnvironment(environment);
    process.start(folder.filePath(QStringLiteral("pelirex")), {});
    if (!process.waitForFinished(120000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondInstanceIsTurnedAwayAndTheFirstKeepsItsWork()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        QProcess first;
        QVERIFY(startHolding(catalogue, first));

        QProcess second;
        const QString said = runToEnd(catalogue, second);
        QCOMPARE(second.exitCode(), 3);
        QVERIFY2(said.startsWith(
                     QStringLiteral("message=Pelirex|Pelirex est déjà ouvert sur cette liste de films.")),
                 qPrintable(said));

        // Asked to stop as a session logout does, the first stores its pending sort.
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                 QStringLiteral("D"));
        QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void realProgramStartsAsAUserStartsIt()
    {
        TestCatalogue catalogue;
        QVERIFY(catalogue.exec(QStringLiteral("UPDATE \"Données\" SET C = 'D'")));

        // First start: no data source yet, so the program registers it, asks to be started again and ends.
        QString said = runProgram(catalogue);
        QVERIFY2(said.contains(QStringLiteral("message=Premier lancement de Pelirex|La configuration est "
                                              "établie,\\nvous pouvez relancer le programme")),
                 qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("films=")));

        // Second start: the list opens without a word; quitting stores the sort that start-up set.
        said = runProgram(catalogue);
        QVERIFY2(said.contains(QStringLiteral("films=5")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("message=")), qPrintable(said));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                 QStringLiteral("T"));

        // While another Pelirex holds the catalogue, a start says so and ends.
        QProcess holder;
        QVERIFY(startHolding(catalogue, holder));
        said = runProgram(catalogue);
        QVERIFY2(said.contains(
                     QStringLiteral("message=Pelirex|Pelirex est déjà ouvert sur cette liste de films.")),
                 qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("films=")));
        ::kill(static_cast<pid_t>(holder.processId()), SIGTERM);
        QVERIFY(holder.waitForFinished(60000));
    }

    void lockOfAKilledProgramIsTakenOver()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        QProcess first;
        QVERIFY(startHolding(catalogue, first));
        first.kill();
        QVERIFY(first.waitForFinished(60000));

        QProcess again;
        QCOMPARE(runToEnd(catalogue, again), QStringLiteral("films=5"));
    }
};

QTEST_MAIN(TestInstances)
#include "tst_instances.moc"
