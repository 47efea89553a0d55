// The conversion of catalogues kept in the Access format, over the fixture
// table of the Jet writer: each file is first read back by mdbtools' own
// tools, so that the writer and the conversion cannot agree on a mistake.
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "store/AccessConversion.h"
#include "store/Catalogue.h"
#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"
#include "store/SettingsRow.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace
{

// SHA-256 of the whole file, by which the tests tell that a file kept its bytes. A file that
// cannot be opened gives an empty array, which differs from the 32 bytes of a real digest.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The text a value of the fixture must become in the converted list: text as
// stored (an empty text is no value), numbers with a decimal comma, dates as
// dd/mm/yyyy with the time only when there is one, Yes/No as Oui/Non.
QString expectedText(Jet::Type type, const QVariant& value)
{
    // Yes/No comes before the null test because a null one still has a text: toBool() on a null
    // value is false, so it becomes "Non" and not an absent value.
    if (type == Jet::Type::Boolean)
        return value.toBool() ? u"Oui"_s : u"Non"_s;
    if (value.isNull())
        return {};
    switch (type) {
    case Jet::Type::Text:
    case Jet::Type::Memo:
        // An empty text is returned as a null QString, since expectedSettings() asks isNull() to
        // decide whether a default stays.
        return value.toString().isEmpty() ? QString() : value.toString();
    case Jet::Type::Long:
    case Jet::Type::Integer:
        return QString::number(value.toLongLong());
    case Jet::Type::Double:
        // QString::number writes a point whatever the locale, hence the replacement: 12.5 becomes
        // "12,5". Fifteen significant digits keep the noise of binary fractions out, so 0.1 gives
        // "0,1".
        return QString::number(value.toDouble(), 'g', 15).replace(u'.', u',');
    case Jet::Type::DateTime: {
        const QDateTime when = value.toDateTime();
        // 30 December 1899 is day zero of Access dates, so a value on that day is a time alone.
        // This test must precede the one for midnight: day zero at midnight gives "00:00:00", not
        // "30/12/1899".
        if (when.date() == QDate(1899, 12, 30))
            return when.time().toString(u"HH:mm:ss"_s);
        // Midnight counts as no time: 5 March 2004 at 00:00 gives "05/03/2004", one second later
        // "05/03/2004 00:00:01".
        if (when.time() == QTime(0, 0))
            return when.date().toString(u"dd/MM/yyyy"_s);
        return when.toString(u"dd/MM/yyyy HH:mm:ss"_s);
    }
    // Yes/No has already returned above the switch, so this case is not reached; it only names the
    // type.
    case Jet::Type::Boolean:
        break;
    }
    return {};
}

// Each film of the fixture as a row of the converted list (CatalogueRows::filmColumns order).
// Where a field of the fixture goes, by name without regard to case; -1 for nowhere.
qsizetype placeOf(const QStringList& fields, const QString& name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Builds the expected rows without the conversion's help. Each row starts with one null text per
// column of the list, then each column of the fixture fills the place that bears its name. The
// order of the fixture's columns therefore does not matter, a column the list does not know is
// dropped, and one the fixture lacks stays null.
std::vector<QStringList> expectedFilms(const Jet::Table& films)
{
    const QStringList fields = CatalogueRows::filmColumns();
    std::vector<QStringList> rows;
    for (qsizetype r = 0; r < films.rowCount(); ++r) {
        const Jet::Row row = films.row(r);
        QStringList expected(fields.size(), QString());
        for (qsizetype c = 0; c < films.columns.size(); ++c) {
            const qsizetype at = placeOf(fields, films.columns.at(c).name);
            if (at >= 0)
                expected[at] = expectedText(films.columns.at(c).type, row.value(c));
        }
        rows.push_back(expected);
    }
    return rows;
}

// A width or visibility the list cannot start with keeps its default.
bool startable(const QString& field, const QString& text)
{
    // taille10 is let through unchecked, as visible10 is below: for these two any text of the file
    // replaces the default. The other widths and visibilities must be ones that SettingsRow can
    // read.
    if (field.startsWith(u"taille"_s) && field != u"taille10"_s)
        return bool(SettingsRow::gridWidth(text));
    if (field.startsWith(u"visible"_s) && field != u"visible10"_s)
        return bool(SettingsRow::shownInGrid(text));
    return true;
}

// The settings row: the file's values over the new list's defaults.
QStringList expectedSettings(const Jet::Table* settings, const QStringList& defaults)
{
    // Starts from the defaults, so that a file without a settings table, or with an empty one, is
    // expected to give exactly those.
    QStringList expected = defaults;
    if (!settings || settings->rows.isEmpty())
        return expected;
    const QStringList fields = CatalogueRows::settingsColumns();
    for (qsizetype c = 0; c < settings->columns.size(); ++c) {
        const qsizetype at = placeOf(fields, settings->columns.at(c).name);
        const QString text = expectedText(settings->columns.at(c).type, settings->rows.first().value(c));
        // Three things leave a default in place: a column the list does not have, a value without
        // text, and a text that startable() refuses. A null Yes/No is not among them, as
        // expectedText() makes it "Non".
        if (at >= 0 && !text.isNull() && startable(fields.at(at), text))
            expected[at] = text;
    }
    return expected;
}

// Reads the defaults from a list newly made by the program rather than repeating them here, so the
// test follows the starter catalogue when it changes. The file is made on the first call for a
// folder and read again by later ones.
QStringList starterSettings(const QString& folder)
{
    const QString path = QDir(folder).filePath(u"defaults.mdb"_s);
    CatalogueRows rows;
    if (!QFile::exists(path))
        createCatalogue(path, starterCatalogueSql());
    readCatalogueFile(path, rows);
    return rows.settings.empty() ? QStringList() : rows.settings.front();
}

// Adds a film to the list at this path and returns the number SQLite gave it. The file is changed,
// so call this after the rows have been compared. If the insert fails the result is 0, because
// this connection has inserted nothing; the caller expects at least 1 and so notices.
qint64 numberOfNextFilm(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "INSERT INTO Films (Titre) VALUES ('suivant')", nullptr, nullptr, nullptr);
    const qint64 number = sqlite3_last_insert_rowid(db);
    sqlite3_close(db);
    return number;
}

} // namespace

// Each test makes its Access file through checkedFixture(), runs the conversion on it, then looks
// at the result, the message and the bytes of the source. The functions ending in _data supply the
// rows for the test of the same name.
class TestAccessConversion : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and their data rows, and removed with the test object. Files made here
    // outlive the row that made them, so each output needs a name of its own; the table-driven
    // tests build it from the fixture's name.
    QTemporaryDir m_folder;

    // The fixture made and read back by mdbtools, or an empty path.
    QString checkedFixture(const Jet::Fixture& fixture, const QString& folder)
    {
        // Problems are printed as warnings and returned as an empty path, because the QVERIFY
        // macros are meant for the test function itself. Callers check the path before they use
        // it.
        QString error;
        const QString path = Jet::makeFixture(fixture, folder, &error);
        if (path.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        if (fixture.damage == Jet::Damage::Truncated || fixture.damage == Jet::Damage::GarbagePage)
            return path; // mdbtools is not expected to read them back
        // The file is compared with the same version and tables it was made from. Fixtures with
        // other kinds of damage than the two above pass through here too.
        if (!Jet::checkWithMdbtools(path, fixture.options.version, fixture.tables, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. The overrides are cleared here and
    // not at the end of aReaderThatFailsIsTold(), because a failed check returns at once and would
    // leave its script in force for the tests that follow.
    void init()
    {
        AccessConversion::setReaderForTests({});
        AccessConversion::setSilenceLimitForTests(0);
    }

    void everyFilmAndTheSettingsComeAcross_data()
    {
        QTest::addColumn<QString>("name");
        for (const Jet::Fixture& fixture : Jet::fixtures()) {
            // jet4-no-title has a Films table and no damage, yet the conversion must refuse it; it
            // is tested among the bad files.
            if (fixture.damage == Jet::Damage::None && fixture.table(u"Films"_s) &&
                fixture.name != u"jet4-no-title"_s)
                QTest::newRow(fixture.name.toUtf8().constData()) << fixture.name;
        }
    }

    // Takes one fixture through the conversion and reads the new list back with the program's own
    // reader. Films, settings, summary and numbering are then compared with what the fixture says.
    void everyFilmAndTheSettingsComeAcross()
    {
        QFETCH(QString, name);
        const Jet::Fixture fixture = *Jet::fixture(name);
        const QString access = checkedFixture(fixture, m_folder.path());
        QVERIFY(!access.isEmpty());
        const QByteArray before = digest(access);
        const QString converted = m_folder.filePath(name + u"-converti.mdb"_s);

        AccessConversion::Summary summary;
        QString error;
        QVERIFY2(AccessConversion::convert(access, converted, &summary, &error), qPrintable(error));
        QCOMPARE(digest(access), before);

        CatalogueRows rows;
        QVERIFY2(readCatalogueFile(converted, rows, &error), qPrintable(error));
        const std::vector<QStringList> films = expectedFilms(*fixture.table(u"Films"_s));
        // The counts are compared first: a failure returns here, so the loop below cannot index
        // past the end of the converted rows.
        QCOMPARE(qsizetype(rows.films.size()), qsizetype(films.size()));
        for (size_t i = 0; i < films.size(); ++i)
            QCOMPARE(rows.films[i], films[i]);
        QCOMPARE(summary.films, qint64(films.size()));

        const Jet::Table* settings = fixture.table(u"Données"_s);
        QCOMPARE(summary.settingsFound, settings != nullptr);
        QCOMPARE(qsizetype(rows.settings.size()), 1);
        QCOMPARE(rows.settings.front(), expectedSettings(settings, starterSettings(m_folder.path())));

        // Only this fixture is expected to report repaired columns; for the others the list must
        // be empty, so a needless repair fails as well.
        const QList<int> repaired = name == u"jet4-settings-odd"_s ? QList<int>{3, 4, 6, 8} : QList<int>{};
        QCOMPARE(summary.repairedColumns, repaired);

        // Collected in the fixture's own order, which the summary must keep, since QCOMPARE on
        // lists compares them place by place.
        QStringList others;
        for (const Jet::Table& table : fixture.tables) {
            if (table.name != u"Films"_s && table.name != u"Données"_s)
                others << table.name;
        }
        QCOMPARE(summary.otherTables, others);
        const QString told = AccessConversion::summaryText(summary);
        for (const QString& other : others)
            QVERIFY2(told.contains(u"« %1 »"_s.arg(other)), qPrintable(told));
        QVERIFY2(told.contains(settings ? u"avec les réglages"_s : u"réglages par défaut"_s),
                 qPrintable(told));

        // A new film must be numbered after the highest converted number, not after the count:
        // numbers 1, 2 and 7 must lead to 8. With no films the highest stays 0 and the next is 1.
        // The first column holds the number.
        qint64 highest = 0;
        for (const QStringList& film : rows.films)
            highest = std::max(highest, film.first().toLongLong());
        QCOMPARE(numberOfNextFilm(converted), highest + 1);
    }

    // The names are those of fixtures, except no-films and not-access, which the test builds
    // itself. Each reason is a fragment of the French message, looked for anywhere in it.
    void badFilesAreRefusedAndLeftAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << u"bad-truncated"_s << u"il est incomplet (tronqué)"_s;
        QTest::newRow("password") << u"bad-password"_s << u"protégé par un mot de passe"_s;
        QTest::newRow("encrypted") << u"bad-encoded"_s << u"il est chiffré"_s;
        QTest::newRow("no title") << u"jet4-no-title"_s
                                  << u"sa table « Films » n'a pas de colonne « Titre »"_s;
        QTest::newRow("no Films table") << u"no-films"_s << u"il ne contient pas de table « Films »"_s;
        QTest::newRow("not Access") << u"not-access"_s << u"ce n'est pas une base de données Access"_s;
    }

    void badFilesAreRefusedAndLeftAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString access;
        if (name == u"no-films"_s) {
            // A copy is edited, so the shared fixture keeps its tables for the other tests.
            Jet::Fixture other = *Jet::fixture(u"jet4-other-tables"_s);
            other.name = name;
            other.tables.removeFirst();
            other.tables.removeFirst(); // Films, then the borrowers: Données and the copy of Films stay
            // Stops here if the order of the fixture's tables ever changes, since the two removals
            // go by position.
            QCOMPARE(other.tables.first().name, u"Données"_s);
            access = checkedFixture(other, m_folder.path());
        } else if (name == u"not-access"_s) {
            access = m_folder.filePath(u"not-access.mdb"_s);
            QFile file(access);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, so its 8192 bytes are on disk before the
            // digest and the conversion read them.
            file.write(QByteArray(8192, 'x'));
        } else {
            access = checkedFixture(*Jet::fixture(name), m_folder.path());
        }
        QVERIFY(!access.isEmpty());
        const QByteArray before = digest(access);
        const QString converted = m_folder.filePath(name + u"-converti.mdb"_s);
        QString error;
        QVERIFY(!AccessConversion::convert(access, converted, nullptr, &error));
        QVERIFY2(error.startsWith(u"Le fichier Access « %1 » n'a pas pu être converti : "_s.arg(access)),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!QFile::exists(converted));
        QCOMPARE(digest(access), before);
    }

    // A page of random bytes: mdbtools may read past it or stop; either way a
    // whole list or a French reason, and never a half-written file.
    void aGarbagePageGivesAListOrAReason()
    {
        const QString access = checkedFixture(*Jet::fixture(u"bad-garbage-page"_s), m_folder.path());
        const QString converted = m_folder.filePath(u"garbage-converti.mdb"_s);
        AccessConversion::Summary summary;
        QString error;
        // Which branch runs depends on what mdbtools makes of the page, so each has its own rule:
        // a list must be readable and hold as many films as the summary says, a refusal must leave
        // no file.
        if (AccessConversion::convert(access, converted, &summary, &error)) {
            CatalogueRows rows;
            QVERIFY(readCatalogueFile(converted, rows, &error));
            QCOMPARE(qint64(rows.films.size()), summary.films);
        } else {
            QVERIFY2(error.contains(u"n'a pas pu être converti"_s), qPrintable(error));
            QVERIFY(!QFile::exists(converted));
        }
    }

    // Whatever the reader does, the program judges it: a crash, silence,
    // bytes that are no frames, an output cut short.
    void aReaderThatFailsIsTold_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        // $$ is the shell's own process number, so the script ends itself by signal 11, the number
        // the message must give.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << u"s'est arrêté en le lisant (signal 11)"_s;
        QTest::newRow("silent") << QByteArray("sleep 20\n") << u"n'avançait plus"_s;
        QTest::newRow("garbage") << QByteArray("head -c 100000 /dev/urandom\n") << u"s'est arrêté"_s;
        // After the opening line come two complete frames, each a letter, a length in four bytes
        // with the lowest first, and the content: V with 1 byte, "1", and N with 5 bytes, "Films".
        // Then the output simply ends.
        QTest::newRow("cut short")
            << QByteArray("printf 'PLXACCES1\\nV\\001\\000\\000\\0001N\\005\\000\\000\\000Films'\n")
            << u"s'est arrêté"_s;
        // The four length bytes, lowest first, make 0x7FFFFFFF, or 2147483647. The reader then
        // sleeps, yet the expected reason is not the one for silence: the length itself must be
        // refused, without waiting for the content.
        QTest::newRow("huge frame") << QByteArray("printf 'PLXACCES1\\nR\\377\\377\\377\\177'; sleep 20\n")
                                    << u"s'est arrêté"_s;
        // An empty script means that no file is written, so the reader's path leads nowhere.
        QTest::newRow("missing") << QByteArray() << u"est introuvable"_s;
    }

    void aReaderThatFailsIsTold()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        const QString access = checkedFixture(*Jet::fixture(u"jet4-plain"_s), m_folder.path());
        const QString reader = m_folder.filePath(u"lecteur.sh"_s);
        // The script of the row before is still in the shared folder; the "missing" row needs it
        // gone.
        QFile::remove(reader);
        if (!script.isEmpty()) {
            // The inner scope closes the script before it is run; Linux refuses to execute a file
            // still open for writing.
            QFile file(reader);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script);
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        AccessConversion::setReaderForTests(reader);
        AccessConversion::setSilenceLimitForTests(500);
        const QString converted = m_folder.filePath(u"lecteur-converti.mdb"_s);
        QString error;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!AccessConversion::convert(access, converted, nullptr, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!QFile::exists(converted));
        // 15 seconds is below the 20 that the sleeping scripts take, so a conversion that waited
        // for their end would fail here.
        QVERIFY(timer.elapsed() < 15000); // the reader was not waited for
    }

    // In place: the original keeps its bytes under a name of its own, never
    // over a file already there; the converted list takes the list's name.
    void theOriginalIsKeptBeside()
    {
        // A folder of its own, because the test ends by counting the files in it.
        const QTemporaryDir folder;
        const QString list = QDir(folder.path()).filePath(u"DIVX.mdb"_s);
        const QString made = checkedFixture(*Jet::fixture(u"jet3"_s), folder.path());
        QVERIFY(QFile::rename(made, list));
        const QByteArray original = digest(list);
        // The first name the original would take is occupied on purpose, so the conversion must go
        // on to "DIVX (Access) 2.mdb".
        const QString taken = QDir(folder.path()).filePath(u"DIVX (Access).mdb"_s);
        QFile occupied(taken);
        QVERIFY(occupied.open(QIODevice::WriteOnly));
        occupied.write("déjà là");
        occupied.close();

        AccessConversion::Summary summary;
        QString kept;
        QString error;
        QVERIFY2(AccessConversion::convertInPlace(list, &summary, &kept, &error), qPrintable(error));
        QCOMPARE(kept, QDir(folder.path()).filePath(u"DIVX (Access) 2.mdb"_s));
        QCOMPARE(digest(kept), original);
        QCOMPARE(digest(taken), QCryptographicHash::hash("déjà là", QCryptographicHash::Sha256));
        QVERIFY(!AccessConversion::isAccessFile(list));
        CatalogueRows rows;
        QVERIFY(readCatalogueFile(list, rows, &error));
        QCOMPARE(qint64(rows.films.size()), summary.films);
        // The converted list, the kept original and the file that was in the way. Hidden files are
        // counted too, so a forgotten temporary file would show.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void aNewFileIsNeverWrittenOverAnother()
    {
        const QString access = checkedFixture(*Jet::fixture(u"jet4-compressed"_s), m_folder.path());
        const QString target = m_folder.filePath(u"existe.mdb"_s);
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("à garder");
        existing.close();
        QString error;
        QVERIFY(!AccessConversion::convertToNewFile(access, target, nullptr, &error));
        QVERIFY2(error.contains(u"existe déjà"_s), qPrintable(error));
        // Besides the refusal, the bytes already there must be untouched: an attempt that emptied
        // the file before failing would be caught here.
        QCOMPARE(digest(target), QCryptographicHash::hash("à garder", QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TestAccessConversion)
#include "tst_accessconversion.moc"
