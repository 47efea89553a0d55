#include "tests/support/TestCatalogue.h"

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
