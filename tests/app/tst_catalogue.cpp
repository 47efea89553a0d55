#include "app/Liste.h"
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/DataControl.h"
#include "store/ODBC.h"
#include "tests/support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// A catalogue as earlier versions made it: the program's collation named in
// the schema. A film was deleted, so the counter of numbers is past the last one.
QString earlierCatalogueSql()
{
    return QStringLiteral(
               "DROP TABLE Films;\n"
               "CREATE TABLE Films (\"Numéro\" INTEGER PRIMARY KEY AUTOINCREMENT, Titre TEXT COLLATE "
               "FRENCH, \"Durée\" TEXT, \"Nb CD\" TEXT, col1 TEXT, col2 TEXT, col3 TEXT, col4 TEXT, "
               "col5 TEXT, col6 TEXT, col7 TEXT, col8 TEXT, col9 TEXT);\n"
               "CREATE INDEX films_par_titre ON Films (Titre);\n") +
           TestCatalogue::settingsSql() +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1"), QStringLiteral("Été|2H00|2"),
                                    QStringLiteral("eclipse|0H45|1"), QStringLiteral("Supprimé|1H00|1")}) +
           QStringLiteral("UPDATE Films SET col4 = 'Vostfr' WHERE Titre = 'Zorro';\n"
                          "DELETE FROM Films WHERE Titre = 'Supprimé';\n");
}

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments, const QString& input = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

QList<QStringList> allFilms(const TestCatalogue& catalogue)
{
    return catalogue.rows(QStringLiteral("SELECT rowid, * FROM Films ORDER BY rowid"));
}

} // namespace

class TestCatalogueFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Any SQLite tool, and any ODBC program on the data source, sorts and
    // compares titles; a catalogue of an earlier version is converted at start-up.
    void catalogueIsAnOrdinarySqliteFile()
    {
        TestCatalogue catalogue(earlierCatalogueSql());
        const auto before = allFilms(catalogue);
        QVERIFY(catalogue.start());
        QCOMPARE(allFilms(catalogue), before);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Films'")),
                 QVariant(QStringLiteral("4")));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                                 "'films_par_titre'")),
                 QVariant(QStringLiteral("1")));
        QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")), QVariant(QStringLiteral("ok")));

        const QString query = QStringLiteral("SELECT Titre FROM Films WHERE Titre = 'Été' OR Titre > 'Y' "
                                             "ORDER BY Titre;");
        const Run shell = run(QStringLiteral("sqlite3"), {catalogue.databasePath(), query});
        QCOMPARE(shell.exitCode, 0);
        QCOMPARE(shell.output, QStringLiteral("Zorro\neclipse\nÉté\n"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ODBCINI"), catalogue.odbcIniPath());
        const Run isql = run(QStringLiteral("isql"), {ODBC::dataSourceName(), QStringLiteral("-b")},
                             query + QLatin1Char('\n'), environment);
        QCOMPARE(isql.exitCode, 0);
        QVERIFY2(isql.output.contains(QStringLiteral("Zorro")) &&
                     isql.output.contains(QStringLiteral("Été")) &&
                     !isql.output.contains(QStringLiteral("ERROR")),
                 qPrintable(isql.output));
    }

    // A folder whose path the connection text cannot carry relies on the data
    // source alone: when that still names another folder's list, the list is
    // not opened (nor locked in the other's place), and the next start opens its own.
    void aFolderWithASemicolonNeverOpensAnotherFoldersList()
    {
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("Films; séries"));
        QVERIFY(QDir().mkpath(folder));
        TestCatalogue other(TestCatalogue::settingsSql() +
                            TestCatalogue::filmsSql({QStringLiteral("Autre|1H00|1")}));
        const QString othersList = other.databasePath();
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() + TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1")}), folder);
        const auto liste = catalogue.start(
            [&](Liste&) { QVERIFY(ODBC::RegisterDataSource(othersList, ODBC::dataSourceName())); });
        QVERIFY(!liste);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("et non la liste de ce programme")),
                 qPrintable(shown.first().text));
        const auto again = catalogue.start();
        QVERIFY(again);
        QCOMPARE(again->filmCountText(), QStringLiteral("1"));
        QCOMPARE(again->catalogue().currentFilm().title, QStringLiteral("Zorro"));
    }

    // The driver cut the module's path at commas: a folder such as this one
    // once lost the French order and the accented search.
    void searchAndPrintingWorkWhateverTheFolderName()
    {
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("Films, séries"));
        QVERIFY(QDir().mkpath(folder));
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
                TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1"), QStringLiteral("Été indien|2H00|2"),
                                         QStringLiteral("été 85|0H45|1")}),
            folder);
        catalogue.registerHostDataSource();
        // The program itself runs from that folder.
        const QString host = QDir(catalogue.folder()).filePath(QStringLiteral("pelirex-testhost"));
        QVERIFY(
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/pelirex-testhost"), host));
        QProcess process;
        catalogue.prepareHost(process, {QStringLiteral("--search"), QStringLiteral("été")});
        process.setProgram(host);
        process.start();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 QStringLiteral("films=3\nfound été 85\nfound Été indien\nreport=3\n"));
    }

    // Two copies of the program: the data source names the first one's
    // catalogue when the second starts, yet the second works on its own.
    void eachProgramFolderOpensItsOwnCatalogue()
    {
        TestCatalogue first(TestCatalogue::settingsSql() +
                            TestCatalogue::filmsSql({QStringLiteral("Premier|1H00|1")}));
        TestCatalogue second;
        QVERIFY(ODBC::RegisterDataSource(first.databasePath(), ODBC::dataSourceName()));
        Liste liste;
        QVERIFY(liste.Form_Load());
        QCOMPARE(liste.filmCountText(), QStringLiteral("5"));
        RecordSet& films = liste.catalogue().filmsControl().Recordset();
        QVERIFY(films.AddNew());
        QVERIFY(films.setField(QStringLiteral("Titre"), QStringLiteral("Ajouté ici")));
        QVERIFY(films.Update());
        QCOMPARE(second.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Ajouté ici'")),
                 QVariant(QStringLiteral("1")));
        QCOMPARE(first.scalar(QStringLiteral("SELECT count(*) FROM Films")), QVariant(QStringLiteral("1")));
        // The registration follows the folder that started last, as before.
        QCOMPARE(QSettings(second.odbcIniPath(), QSettings::IniFormat)
                     .value(ODBC::dataSourceName() + QStringLiteral("/Database"))
                     .toString(),
                 second.databasePath());
    }

    // A list kept by the earlier program, put where the list lives: converted
    // at the next start, said once, the original kept beside it, the list
    // opened with its films and settings (widths the grid cannot take replaced).
    void anAccessListIsConvertedAtStartup()
    {
        TestCatalogue catalogue;
        const Jet::Fixture fixture = *Jet::fixture(QStringLiteral("jet4-settings-odd"));
        const QTemporaryDir elsewhere;
        QString error;
        const QString made = Jet::makeFixture(fixture, elsewhere.path(), &error);
        QVERIFY2(!made.isEmpty(), qPrintable(error));
        QVERIFY2(Jet::checkWithMdbtools(made, fixture.options.version, fixture.tables, &error),
                 qPrintable(error));
        QVERIFY(QFile::remove(catalogue.databasePath()) && QFile::copy(made, catalogue.databasePath()));
        QFile access(catalogue.databasePath());
        QVERIFY(access.open(QIODevice::ReadOnly));
        const QByteArray original = access.readAll();
        access.close();

        auto liste = catalogue.start();
        QVERIFY(liste);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        const QString kept = QDir(catalogue.folder()).filePath(QStringLiteral("DIVX (Access).mdb"));
        QVERIFY2(shown.first().text.contains(QStringLiteral("10 films repris")),
                 qPrintable(shown.first().text));
        QVERIFY2(shown.first().text.contains(QStringLiteral("« %1 »").arg(kept)),
                 qPrintable(shown.first().text));
        QVERIFY2(shown.first().text.contains(QStringLiteral("colonnes 3, 4, 6, 8")),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Information);
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), original);

        QCOMPARE(liste->filmCountText(), QStringLiteral("10"));
        // The extra columns follow the design's thirteen, as the settings show or hide them.
        const QList<bool> shownColumns{false, true, false, false, true, false, false, false, true};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(liste->DataGrid1().isColumnVisible(13 + i), shownColumns.at(i));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT nom2 FROM \"Données\"")),
                 QVariant(QStringLiteral("Genre, sous-genre")));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT Titre FROM Films WHERE \"Numéro\" = 12")),
                 QVariant(QStringLiteral("Ça, c'est Paris ! 100 € … ‰ ™")));

        liste.reset();
        QVERIFY(catalogue.start());
        QVERIFY2(MessageBox::takeShown().isEmpty(), "the conversion is told once");
    }

    // Too short to be one: the Access conversion refuses it, and nothing changes.
    void accessDatabaseIsToldAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("Jet") << QByteArray("Standard Jet DB");
        QTest::newRow("ACE") << QByteArray("Standard ACE DB");
    }

    void accessDatabaseIsToldAndLeftUntouched()
    {
        QFETCH(QByteArray, signature);
        TestCatalogue catalogue;
        QByteArray bytes = QByteArray("\x00\x01\x00\x00", 4) + signature + QByteArray(4096, '\x7f');
        QFile file(catalogue.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        catalogue.registerDataSource();
        QVERIFY(!catalogue.start());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Le fichier Access « %1 » n'a pas pu être converti : il est incomplet")
                         .arg(catalogue.databasePath())),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(QDir(catalogue.folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("DIVX.mdb")});
    }

    // Last: it takes the program's functions away from every later connection.
    void functionsThatCannotBeAddedAreToldAtStartup()
    {
        TestCatalogue catalogue;
        sqlite3_reset_auto_extension();
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(
                     QStringLiteral("la recherche et l'impression de la liste ne fonctionneront pas")),
                 qPrintable(shown.first().text));
    }
};

QTEST_MAIN(TestCatalogueFile)
#include "tst_catalogue.moc"
