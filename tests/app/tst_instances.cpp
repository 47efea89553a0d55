#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "store/CatalogueLock.h"
#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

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
// own folder, started with the catalogue's data-source file.
void startProgram(const TestCatalogue& catalogue, QProcess& process,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                  const QStringList& arguments = {})
{
    const QString program = QDir(catalogue.folder()).filePath(QStringLiteral("pelirex"));
    // The program with its reader of Access files, as a copy carried elsewhere.
    for (const char* name : {"pelirex", "pelirex-lecteur-access"}) {
        const QString copy = QDir(catalogue.folder()).filePath(name);
        if (!QFile::exists(copy))
            QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, copy);
    }
    environment.insert(QStringLiteral("ODBCINI"), catalogue.odbcIniPath());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

// The real program watched by the probe that Qt loads into it
// (tests/install/ProbePlugin.cpp): it prints each message box as
// "message=<title>|<text>" and closes it, prints "films=<count>" once the list
// shows, then quits the program from its menu.
QString runProgram(const TestCatalogue& catalogue)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/tests/install/plugins"));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("pelirexprobe:list"));
    QProcess process;
    startProgram(catalogue, process, environment);
    if (!process.waitForFinished(120000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether an earlier version of the program, which locks the file alone, could take the list at path.
bool earlierVersionCouldOpen(const QString& path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool taken = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0;
    if (file >= 0)
        ::close(file);
    return taken;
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

        // The lock is on the list itself: another account, with a runtime folder
        // of its own, is turned away as well.
        const QTemporaryDir otherAccount;
        QProcess second;
        catalogue.prepareHost(second);
        QProcessEnvironment environment = second.processEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherAccount.path());
        second.setProcessEnvironment(environment);
        second.start();
        second.waitForFinished(60000);
        const QString said = QString::fromUtf8(second.readAllStandardOutput()).trimmed();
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

    // In a terminal without a screen the options answer as they do with one,
    // in French, and any other argument gives the usage and status 2.
    void commandLineNeedsNoScreen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("onErrorOutput");
        QTest::addColumn<QString>("start"); // what the output begins with
        const QString usage = QStringLiteral("\nEssayez « pelirex --help » pour en savoir plus.\n");
        QTest::newRow("inconnu") << QStringList{"--bogus"} << 2 << true
                                 << QStringLiteral("pelirex : argument inconnu « --bogus »") + usage;
        QTest::newRow("option de Qt sans écran")
            << QStringList{"-style", "fusion"} << 2 << true
            << QStringLiteral("pelirex : argument inconnu « -style »") + usage;
        QTest::newRow("aide") << QStringList{"--help"} << 0 << false
                              << QStringLiteral("Utilisation : pelirex [OPTION]\n");
        QTest::newRow("version") << QStringList{"--version"} << 0 << false << QStringLiteral("Pelirex ");
        QTest::newRow("serveur incomplet")
            << QStringList{"--serveur", "seul"} << 2 << false
            << QStringLiteral("Usage : pelirex --serveur HÔTE PORT BASE UTILISATEUR [--envoyer]\n");
        QTest::newRow("fichier") << QStringList{"--fichier"} << 0 << false
                                 << QStringLiteral("Pelirex utilise la liste de ce poste.\n");
        // %ACCESS% is a Jet 3 list of nine films, read back by mdbtools first;
        // %TEXTE% a text file; %EXISTANTE% a file already there.
        QTest::newRow("convertir") << QStringList{"--convertir", "%ACCESS%", "%NOUVELLE%"} << 0 << false
                                   << QStringLiteral("9 films repris du fichier Access « ");
        QTest::newRow("convertir sur un fichier") << QStringList{"--convertir", "%ACCESS%", "%EXISTANTE%"}
                                                  << 1 << true << QStringLiteral("Le fichier « ");
        QTest::newRow("convertir autre chose") << QStringList{"--convertir", "%TEXTE%", "%NOUVELLE%"} << 1
                                               << true << QStringLiteral("Le fichier Access « ");
        QTest::newRow("convertir incomplet") << QStringList{"--convertir", "seul"} << 1 << true
                                             << QStringLiteral("pelirex : --convertir attend deux fichiers");
    }

    // The files a conversion row names, made in folder.
    static QStringList withConversionFiles(QStringList arguments, const QString& folder)
    {
        const QDir dir(folder);
        for (QString& argument : arguments) {
            if (argument == QLatin1String("%ACCESS%")) {
                const Jet::Fixture fixture = *Jet::fixture(QStringLiteral("jet3"));
                QString error;
                argument = Jet::makeFixture(fixture, folder, &error);
                if (argument.isEmpty() ||
                    !Jet::checkWithMdbtools(argument, fixture.options.version, fixture.tables, &error))
                    qFatal("%s", qPrintable(error));
            } else if (argument == QLatin1String("%TEXTE%") || argument == QLatin1String("%EXISTANTE%")) {
                argument = dir.filePath(argument.mid(1).chopped(1).toLower() + QStringLiteral(".mdb"));
                QFile file(argument);
                if (!file.open(QIODevice::WriteOnly) || file.write("pas une liste Access\n") < 0)
                    qFatal("cannot write %s", qPrintable(argument));
            } else if (argument == QLatin1String("%NOUVELLE%")) {
                argument = dir.filePath(QStringLiteral("nouvelle.mdb"));
            }
        }
        return arguments;
    }

    void commandLineNeedsNoScreen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(bool, onErrorOutput);
        QFETCH(QString, start);
        TestCatalogue catalogue;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(variable));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), catalogue.folder() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), catalogue.folder() + QStringLiteral("/data"));
        QProcess process;
        arguments = withConversionFiles(arguments, catalogue.folder());
        startProgram(catalogue, process, environment, arguments);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        const QString created = QDir(catalogue.folder()).filePath(QStringLiteral("nouvelle.mdb"));
        QCOMPARE(QFile::exists(created), arguments.contains(created) && status == 0);
        const QString said = QString::fromUtf8(onErrorOutput ? process.readAllStandardError()
                                                             : process.readAllStandardOutput());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == status,
                 qPrintable(QStringLiteral("status %1: %2").arg(process.exitCode()).arg(said)));
        QVERIFY2(said.startsWith(start), qPrintable(said));
    }

    // Asked to stop while one of its writes waits for the list (here another
    // program is writing to it), the program ends within the two seconds
    // that the README promises, and names the write that was not stored.
    void stopInTheMiddleOfAWriteSaysWhatWasNotStored_data()
    {
        QTest::addColumn<QStringList>("write");
        QTest::addColumn<QString>("notStored");
        QTest::newRow("ajout") << QStringList{"add", "Arrêté"}
                               << QStringLiteral("Le film en cours d'ajout n'a pas été enregistré.");
        QTest::newRow("modification")
            << QStringList{"modify", "Arrêté"}
            << QStringLiteral("Le film en cours de modification est resté tel qu'avant");
        QTest::newRow("suppression") << QStringList{"delete"}
                                     << QStringLiteral(
                                            "Le film en cours de suppression n'a pas été supprimé.");
        QTest::newRow("importation") << QStringList{"import", QFINDTESTDATA("../data/catalogue-export.csv")}
                                     << QStringLiteral("L'importation en cours n'a pas été enregistrée");
    }

    void stopInTheMiddleOfAWriteSaysWhatWasNotStored()
    {
        QFETCH(QStringList, write);
        QFETCH(QString, notStored);
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        const QString films = QStringLiteral("SELECT * FROM Films ORDER BY \"Numéro\"");
        const QList<QStringList> before = catalogue.rows(films);
        sqlite3* other = nullptr;
        const auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
        QVERIFY(sqlite3_open(QFile::encodeName(catalogue.databasePath()).constData(), &other) == SQLITE_OK);
        QVERIFY(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK);

        QProcess host;
        catalogue.prepareHost(host, QStringList{QStringLiteral("--write")} + write);
        host.start();
        bool ready = false;
        while (!ready && host.waitForReadyRead(60000)) {
            while (host.canReadLine()) {
                if (host.readLine().trimmed() == "ready")
                    ready = true;
            }
        }
        QVERIFY(ready);
        ::kill(static_cast<pid_t>(host.processId()), SIGTERM);
        const bool ended = host.waitForFinished(2000);
        if (!ended)
            host.kill();
        QVERIFY(ended);
        QCOMPARE(host.exitCode(), 128 + SIGTERM);
        const QString said = QString::fromUtf8(host.readAllStandardError());
        QVERIFY2(said.contains(notStored) && !said.contains(QStringLiteral("Aucun film n'a été perdu")),
                 qPrintable(said));

        QVERIFY(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK);
        QCOMPARE(catalogue.rows(films), before);
        QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A file put in the list's place by a rename (the restore of an earlier
    // version) is not the one locked: taken again, the lock follows the path.
    void lockFollowsTheFileAtThePath()
    {
        TestCatalogue catalogue;
        CatalogueLock lock(catalogue.databasePath());
        QVERIFY(lock.tryLock());
        QVERIFY(!earlierVersionCouldOpen(catalogue.databasePath()));
        QVERIFY(!CatalogueLock(catalogue.databasePath()).tryLock());

        const QString replacement = QDir(catalogue.folder()).filePath(QStringLiteral("nouvelle.mdb"));
        QVERIFY(QFile::copy(catalogue.databasePath(), replacement));
        QVERIFY(::rename(QFile::encodeName(replacement).constData(),
                         QFile::encodeName(catalogue.databasePath()).constData()) == 0);
        QVERIFY(lock.tryLock());
        QVERIFY(!earlierVersionCouldOpen(catalogue.databasePath()));

        lock.unlock();
        QVERIFY(earlierVersionCouldOpen(catalogue.databasePath()));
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
