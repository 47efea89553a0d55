#include "tests/support/TestCatalogue.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

// The program is killed outright at random moments while it adds films; after
// each kill, every film it had reported saved is in the catalogue and the file
// is sound.
class TestCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhileAddingLosesNothingReportedSaved()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        QRandomGenerator random(20261216);
        QSet<QString> saved;
        for (int round = 0; round < 25; ++round) {
            QProcess program;
            catalogue.prepareHost(program,
                                  {QStringLiteral("--add"), QStringLiteral("Tour %1 film ").arg(round)});
            program.start();
            QVERIFY(program.waitForStarted(60000));
            // Kill at a random moment once the program is saving: a fixed delay
            // from the start would depend on how fast the machine starts it.
            QVERIFY(program.waitForReadyRead(60000));
            QTest::qWait(static_cast<int>(random.bounded(0, 400)));
            program.kill();
            QVERIFY(program.waitForFinished(60000));
            for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
                if (line.startsWith("saved "))
                    saved.insert(QString::fromUtf8(line.mid(6)));
            }
            QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QSet<QString> stored;
            for (const QStringList& row : catalogue.rows(QStringLiteral("SELECT Titre FROM Films")))
                stored.insert(row.first());
            const QSet<QString> lost = saved - stored;
            QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1String(", "))));
        }
        QVERIFY2(saved.size() > 25, "the program should have saved films between the kills");
    }
};

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
