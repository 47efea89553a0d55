#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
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
// extension, since it finds both beside itself, and set up to start there.
void prepareProgram(const TestCatalogue& catalogue, QProcess& process)
{
    const QDir built(QCoreApplication::applicationDirPath());
    const QDir folder(catalogue.folder());
    for (const QString& file : {QStringLiteral("pelirex"), QStringLiteral("pelirexsql.so")}) {
        if (!QFile::exists(folder.filePath(file)))
            QFile::copy(built.filePath(file), folder.filePath(file));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), catalogue.odbcIniPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProgram(folder.filePath(QStringLiteral("pelirex")));
}

QString iniValue(const TestCatalogue& catalogue, const QString& key)
{
    return QSettings(catalogue.odbcIniPath(), QSettings::IniFormat).value(key).toString();
}

// Edits the data-source file as text, leaving the rest as the driver manager wrote it.
bool changeIniValue(const TestCatalogue& catalogue, const QString& key, const QString& value)
{
    QFile file(catalogue.odbcIniPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QRegularExpression line(QStringLiteral("^(%1\\s*=).*$").arg(key),
                                  QRegularExpression::MultilineOption);
    if (!text.contains(line))
        return false;
    text.replace(line, QStringLiteral("\\1") + value);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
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

    // Without a screen the program's message boxes go to its standard error.
    void realProgramStartsAsAUserStartsIt()
    {
        TestCatalogue catalogue;
        QVERIFY(catalogue.exec(QStringLiteral("UPDATE \"Données\" SET C = 'D'")));

        // First start: no data source yet, so the program registers it, asks to be started again and ends.
        QProcess first;
        prepareProgram(catalogue, first);
        first.start();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QString::fromUtf8(first.readAllStandardError())
                    .contains(QStringLiteral("Premier lancement de Pelirex : La configuration est établie,\n"
                                             "vous pouvez relancer le programme")));
        QCOMPARE(iniValue(catalogue, QStringLiteral("Pelirex/Database")), catalogue.databasePath());

        // Second start: the list opens. Registration, which every start does after
        // the splash, puts back a key changed here: the start-up sequence is running.
        QVERIFY(changeIniValue(catalogue, QStringLiteral("Timeout"), QStringLiteral("1")));
        QProcess second;
        prepareProgram(catalogue, second);
        second.start();
        QTRY_COMPARE_WITH_TIMEOUT(iniValue(catalogue, QStringLiteral("Pelirex/Timeout")),
                                  QStringLiteral("3000"), 60000);

        // A third start on the same catalogue says so and ends at once.
        QProcess third;
        prepareProgram(catalogue, third);
        third.start();
        QVERIFY(third.waitForFinished(60000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(QString::fromUtf8(third.readAllStandardError())
                    .contains(QStringLiteral("Pelirex : Pelirex est déjà ouvert sur cette liste de films.")));

        // Ended as a session logout does, the running one stores the sort that start-up set.
        // The request is repeated: one that comes while the splash is still up may go unheard.
        QVERIFY(second.state() == QProcess::Running);
        for (int attempt = 0; attempt < 30 && second.state() == QProcess::Running; ++attempt) {
            ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
            second.waitForFinished(2000);
        }
        QCOMPARE(second.state(), QProcess::NotRunning);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("Pelirex : ")));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                 QStringLiteral("T"));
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
