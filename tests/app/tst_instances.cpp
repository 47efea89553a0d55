#include "tests/support/TestCatalogue.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace
{

bool waitForLine(QProcess& process, const QByteArray& line)
{
    while (process.waitForReadyRead(60000)) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
    }
    return false;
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
        catalogue.prepareHost(first, {QStringLiteral("--wait")});
        first.start();
        QVERIFY(waitForLine(first, "ready"));

        QProcess second;
        catalogue.prepareHost(second);
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 3);
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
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
        catalogue.prepareHost(first, {QStringLiteral("--wait")});
        first.start();
        QVERIFY(waitForLine(first, "ready"));
        first.kill();
        QVERIFY(first.waitForFinished(60000));

        QProcess again;
        catalogue.prepareHost(again);
        again.start();
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(again.readAllStandardOutput()).trimmed(), QStringLiteral("films=5"));
    }
};

QTEST_MAIN(TestInstances)
#include "tst_instances.moc"
