#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "store/CatalogueMaker.h"
#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <functional>
#include <sqlite3.h>

// The program is killed outright at random moments while it writes, on each of
// its write paths in turn; after each kill the catalogue (or the backup) is the
// one before the interrupted write or the one after it, never anything else,
// and the file is sound. PELIREX_CRASH_ROUNDS sets the number of kills per path.
namespace
{

int rounds(int byDefault)
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("PELIREX_CRASH_ROUNDS", &ok);
    return ok && wanted > 0 ? wanted : byDefault;
}

// The first column of what sql reads from any catalogue file.
QStringList column(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// Titles in byte order.
QStringList titles(const QString& path)
{
    return column(path, "SELECT Titre FROM Films ORDER BY Titre");
}

QStringList titles(const TestCatalogue& catalogue)
{
    return titles(catalogue.databasePath());
}

QString filmsOf(const QString& prefix, int count)
{
    QStringList films;
    for (int i = 0; i < count; ++i)
        films << QStringLiteral("%1%2|1H%3|1").arg(prefix).arg(i, 3, 10, QLatin1Char('0')).arg(10 + i % 50);
    return TestCatalogue::filmsSql(films);
}

// What a round's program reported done, in order.
QStringList runAndKill(const TestCatalogue& catalogue, const QStringList& arguments, bool afterAWrite,
                       QRandomGenerator& random)
{
    QProcess program;
    catalogue.prepareHost(program, QStringList{QStringLiteral("--write")} + arguments);
    program.start();
    // Every other round lets at least one write finish first, however slow the
    // path: the kill then also comes in the middle of a later write.
    const QByteArray awaited = afterAWrite ? QByteArray("saved ") : QByteArray("ready\n");
    QByteArray output;
    while (!output.contains(awaited) && program.waitForReadyRead(60000))
        output += program.readAllStandardOutput();
    QTest::qWait(static_cast<int>(random.bounded(0, 400)));
    program.kill();
    program.waitForFinished(60000);
    output += program.readAllStandardOutput();
    QStringList saved;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved "))
            saved << QString::fromUtf8(line.mid(6));
    }
    return saved;
}

// The value a numbered write path left behind: the last one reported written
// or, when the kill came during the next write, that one; before any report,
// the value from before the round.
bool beforeOrAfter(const QString& stored, const QString& before, const QString& prefix,
                   const QStringList& saved)
{
    const int next = static_cast<int>(saved.size());
    const QString last = saved.isEmpty() ? before : saved.last();
    return stored == last || stored == prefix + QString::number(next);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// After a kill during the conversion of an Access list at start-up: the
// Access file still the list (any name it was given aside is the same file),
// or the whole converted list with the original kept aside under one name.
void checkConversionState(const QString& folder, const QByteArray& original, qsizetype films, bool* converted)
{
    const QDir dir(folder);
    const QString list = dir.filePath(QStringLiteral("DIVX.mdb"));
    const QStringList kept = dir.entryList({QStringLiteral("DIVX (Access)*.mdb")}, QDir::Files);
    for (const QString& name : kept)
        QCOMPARE(contents(dir.filePath(name)), original);
    *converted = contents(list) != original;
    if (!*converted)
        return;
    QCOMPARE(kept, QStringList{QStringLiteral("DIVX (Access).mdb")});
    QCOMPARE(column(list, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    QCOMPARE(titles(list).size(), films);
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

    TestCatalogue* m_catalogue = nullptr;
    QRandomGenerator m_random{20261216};

    // Kills the program while it writes through one path; check(saved, round)
    // runs after each kill, with what that round reported written.
    void killRepeatedly(const QString& path, int byDefault,
                        const std::function<QStringList(int round)>& arguments,
                        const std::function<void(const QStringList& saved, int round)>& check)
    {
        const int count = rounds(byDefault);
        int reported = 0;
        for (int round = 0; round < count; ++round) {
            const QStringList saved =
                runAndKill(*m_catalogue, QStringList{path} + arguments(round), round % 2 == 1, m_random);
            reported += static_cast<int>(saved.size());
            QCOMPARE(m_catalogue->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            check(saved, round);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(reported >= count / 2, "the program should have written between the kills");
    }

private Q_SLOTS:
    void killedWhileAddingLosesNothingReportedSaved()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        QSet<QString> saved;
        killRepeatedly(
            QStringLiteral("add"), 25,
            [](int round) { return QStringList{QStringLiteral("Tour %1 film ").arg(round)}; },
            [&](const QStringList& written, int) {
                saved.unite(QSet<QString>(written.begin(), written.end()));
                const QStringList stored = titles(catalogue);
                const QSet<QString> lost = saved - QSet<QString>(stored.begin(), stored.end());
                QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(QLatin1String(", "))));
            });
    }

    void killedWhileModifyingKeepsEveryFilm()
    {
        TestCatalogue catalogue(TestCatalogue::settingsSql() + filmsOf(QStringLiteral("Film "), 5));
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        killRepeatedly(
            QStringLiteral("modify"), 5,
            [](int round) { return QStringList{QStringLiteral("Tour %1 titre ").arg(round)}; },
            [&](const QStringList& written, int) {
                const QStringList stored = titles(catalogue);
                QCOMPARE(stored.size(), 5);
                // The film of the interrupted write is another one than the last written.
                QVERIFY(written.isEmpty() || stored.contains(written.last()));
            });
    }

    void killedWhileDeletingRemovesOnlyWhatWasAsked()
    {
        TestCatalogue catalogue(TestCatalogue::settingsSql() + filmsOf(QStringLiteral("Film "), 200));
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        QSet<QString> deleted;
        QStringList before = titles(catalogue);
        killRepeatedly(
            QStringLiteral("delete"), 5, [](int) { return QStringList{}; },
            [&](const QStringList& written, int round) {
                deleted.unite(QSet<QString>(written.begin(), written.end()));
                const QStringList stored = titles(catalogue);
                for (const QString& title : written)
                    QVERIFY2(!stored.contains(title), qPrintable(title));
                // At most the film being deleted when the kill came is gone besides.
                const qsizetype gone = before.size() - stored.size();
                QVERIFY2(gone == written.size() || gone == written.size() + 1,
                         qPrintable(QString::number(gone)));
                if (stored.size() < 20)
                    QVERIFY(catalogue.exec(filmsOf(QStringLiteral("Tour %1 film ").arg(round), 100)));
                before = titles(catalogue);
            });
    }

    // The column dialog's "&Valider", and the settings stored as at the end of the program.
    void killedWhileStoringSettingsLeavesTheOldOrTheNewValue_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("colonnes") << QStringLiteral("columns") << QStringLiteral("nom1")
                                  << QStringLiteral("Tour %1 nom ");
        QTest::newRow("réglages") << QStringLiteral("settings") << QStringLiteral("A")
                                  << QStringLiteral("/tour/%1/copie");
    }

    void killedWhileStoringSettingsLeavesTheOldOrTheNewValue()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QString, prefix);
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        const auto stored = [&catalogue, &field] {
            return catalogue.scalar(QStringLiteral("SELECT %1 FROM \"Données\"").arg(field)).toString();
        };
        QString before = stored();
        killRepeatedly(
            path, 5, [&prefix](int round) { return QStringList{prefix.arg(round)}; },
            [&](const QStringList& written, int round) {
                QVERIFY2(beforeOrAfter(stored(), before, prefix.arg(round), written), qPrintable(stored()));
                before = stored();
            });
    }

    void killedWhileBackingUpLeavesNoHalfCopy()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        QTemporaryDir elsewhere;
        const QString backup = elsewhere.filePath(QStringLiteral("copie.mdb"));
        bool written = false;
        killRepeatedly(
            QStringLiteral("backup"), 5, [&backup](int) { return QStringList{backup}; },
            [&](const QStringList& saved, int) {
                written = written || !saved.isEmpty();
                if (!QFile::exists(backup)) {
                    QVERIFY(!written);
                    return;
                }
                QCOMPARE(column(backup, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
                QCOMPARE(titles(backup), titles(catalogue));
            });
    }

    // Each import adds every film of the file (duplicates too, as asked) or
    // none: the films of the file are all there the same number of times, the
    // imports reported done or one more.
    void killedWhileImportingAddsTheWholeFileOrNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("CSV") << QFINDTESTDATA("../data/catalogue-export.csv");
        QTest::newRow("Tellico .tc") << QFINDTESTDATA("../data/tellico-films.tc");
        QTest::newRow("GCstar .gcs") << QFINDTESTDATA("../data/gcstar-films.gcs");
    }

    void killedWhileImportingAddsTheWholeFileOrNothing()
    {
        QFETCH(QString, path);
        TestCatalogue catalogue(TestCatalogue::settingsSql() + TestCatalogue::filmsSql({"Témoin|1H00|1"}));
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        int imported = 0;
        QSet<QString> fileTitles;
        killRepeatedly(
            QStringLiteral("import"), 5, [&path](int) { return QStringList{path}; },
            [&](const QStringList& saved, int) {
                imported += static_cast<int>(saved.size());
                QMap<QString, int> copies;
                for (const QString& title : titles(catalogue))
                    ++copies[title];
                QCOMPARE(copies.take(QStringLiteral("Témoin")), 1);
                const QSet<QString> stored(copies.keyBegin(), copies.keyEnd());
                if (fileTitles.isEmpty())
                    fileTitles = stored;
                QVERIFY(stored.isEmpty() ? imported == 0 : stored == fileTitles);
                const QList<int> counts = copies.values();
                for (const int count : counts) {
                    QVERIFY2(count == imported || count == imported + 1,
                             qPrintable(QStringLiteral("%1 copies, %2 imports").arg(count).arg(imported)));
                    QCOMPARE(count, counts.first());
                }
                if (!counts.isEmpty())
                    imported = counts.first();
            });
        QVERIFY(!fileTitles.isEmpty());
    }

    // A restore replaces the whole file: it is always one of the lists whole.
    void killedWhileRestoringLeavesOneWholeList()
    {
        TestCatalogue catalogue;
        catalogue.registerHostDataSource();
        m_catalogue = &catalogue;
        QTemporaryDir elsewhere;
        const QString first = elsewhere.filePath(QStringLiteral("première.mdb"));
        const QString second = elsewhere.filePath(QStringLiteral("seconde.mdb"));
        QVERIFY(
            createCatalogue(first, TestCatalogue::settingsSql() + filmsOf(QStringLiteral("Première "), 3)));
        QVERIFY(
            createCatalogue(second, TestCatalogue::settingsSql() + filmsOf(QStringLiteral("Seconde "), 40)));
        const QList<QStringList> lists{titles(catalogue), titles(first), titles(second)};
        killRepeatedly(
            QStringLiteral("restore"), 5,
            [&](int) {
                return QStringList{first, second};
            },
            [&](const QStringList&, int) {
                const QStringList stored = titles(catalogue);
                QVERIFY2(lists.contains(stored), qPrintable(stored.join(QLatin1String(", "))));
            });
    }

    // An Access list put where the list lives is converted at the next start;
    // a kill during that start leaves one list or the other, and the start
    // after it ends the work.
    void killedWhileConvertingAnAccessListLeavesOneOrTheOther()
    {
        const Jet::Fixture fixture = *Jet::fixture(QStringLiteral("jet4-films-5000"));
        QTemporaryDir made;
        QString error;
        const QString access = Jet::makeFixture(fixture, made.path(), &error);
        QVERIFY2(!access.isEmpty(), qPrintable(error));
        QVERIFY2(Jet::checkWithMdbtools(access, fixture.options.version, fixture.tables, &error),
                 qPrintable(error));
        const QByteArray original = contents(access);
        const qsizetype films = fixture.tables.first().rowCount();
        const int count = rounds(5);
        int convertedRounds = 0;
        for (int round = 0; round < count; ++round) {
            TestCatalogue catalogue;
            catalogue.registerHostDataSource();
            QVERIFY(QFile::remove(catalogue.databasePath()) && QFile::copy(access, catalogue.databasePath()));
            QProcess host;
            catalogue.prepareHost(host, {});
            host.start();
            QVERIFY(host.waitForStarted());
            QTest::qWait(static_cast<int>(m_random.bounded(200, 3000)));
            host.kill();
            host.waitForFinished(60000);
            bool converted = false;
            checkConversionState(catalogue.folder(), original, films, &converted);
            if (QTest::currentTestFailed())
                return;
            convertedRounds += converted ? 1 : 0;

            QProcess next;
            catalogue.prepareHost(next, {});
            next.start();
            QVERIFY(next.waitForFinished(120000));
            QVERIFY2(next.readAllStandardOutput().contains("films=" + QByteArray::number(films)),
                     "the next start opens the converted list");
            checkConversionState(catalogue.folder(), original, films, &converted);
            QVERIFY(converted);
        }
        qInfo("%d of %d kills came after the conversion", convertedRounds, count);
    }
};

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
