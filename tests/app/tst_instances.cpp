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

// The program itself, copied into the catalogue's folder so that this is its
// own folder, started with the catalogue's data-source file and its real
// message boxes.
void startProgram(const TestCatalogue& catalogue, QProcess& process)
{
    const QString program = QDir(catalogue.folder()).filePath(QStringLiteral("pelirex"));
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/pelirex"), program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), catalogue.odbcIniPath());
    process.setProcessEnvironment(environment);
    process.start(program, QStringList());
}

// Whether the process has its own handler for SIGTERM in place.
bool handlesTerm(const QProcess& process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1U;
    }
    return false;
}

// Asked to stop, the program ends in order, whatever it is showing.
bool endsOnTerm(QProcess& process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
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

    void termEndsTheProgramWhileAMessageWaits()
    {
        // The first start registers the data source, then says so and waits.
        TestCatalogue catalogue;
        QProcess firstStart;
        startProgram(catalogue, firstStart);
        QVERIFY(firstStart.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(catalogue.odbcIniPath()), 60000);
        QTest::qWait(1000);
        QVERIFY(endsOnTerm(firstStart));

        // Another Pelirex holds the list: the program says so and waits.
        QProcess holder;
        QVERIFY(startHolding(catalogue, holder));
        QProcess turnedAway;
        startProgram(catalogue, turnedAway);
        QVERIFY(turnedAway.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(handlesTerm(turnedAway), 60000);
        QTest::qWait(1000);
        QVERIFY(endsOnTerm(turnedAway));
        QVERIFY(endsOnTerm(holder));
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
