/*
 * Drives the program's start from an empty or prepared database to the opened list, and checks
 * what the user would see at each outcome. A test builds a TestCatalogue, possibly from its own
 * SQL, then calls start, which yields a list on success and a false value on failure. Messages are
 * not clicked away but read back through MessageBox::takeShown, so a test can count them and check
 * their order. Callbacks passed to start run before the catalogue is read, which lets a test
 * attach probes or change the environment at that moment.
 */
#include "app/Intro.h"
#include "app/Liste.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "store/DataControl.h"
#include "store/ODBC.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <QtTest>

namespace
{

// Holds a real carriage return and line feed; the test that reads a child process's output expects
// the same break as visible backslash sequences instead.
const QString firstStartText =
    QStringLiteral("La configuration est établie,\r\nvous pouvez relancer le programme");

// True only for exactly one message whose title, text, icon and buttons all match. Reading empties
// the record: two calls in one test each need to find a single message, so call this once per
// start.
bool tookFirstStartPath()
{
    const auto shown = MessageBox::takeShown();
    return shown.size() == 1 && shown.first().title == QLatin1String("Premier lancement de Pelirex") &&
           shown.first().text == firstStartText && shown.first().icon == MessageBox::Icon::Question &&
           shown.first().buttons == MessageBox::Buttons::Ok;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same catalogue serves two separate processes. The first finds no registration, writes
    // the ODBC ini file and asks for a restart; the second finds that file and reaches the films.
    void firstStartAsksForARestartThenTheListOpens()
    {
        TestCatalogue catalogue;
        const auto start = [&catalogue] {
            QProcess process;
            catalogue.prepareHost(process);
            process.start();
            // Waits at most one minute. After a timeout only the output received so far is
            // compared, so a hanging child shows up as a text mismatch.
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(start(), QStringLiteral("message=Premier lancement de Pelirex|La configuration est établie,"
                                         "\\r\\nvous pouvez relancer le programme"));
        QVERIFY(QFile::exists(catalogue.odbcIniPath()));
        QCOMPARE(start(), QStringLiteral("films=5"));
    }

    void catalogueIsReadWhileTheSplashIsOnScreen()
    {
        TestCatalogue catalogue;
        Intro::setIntervalForTests(300);
        QStringList shownWhileReading;
        QElapsedTimer elapsed;
        const auto liste = catalogue.start([&](Liste& starting) {
            // The probe runs whenever the film record set is reset, that is, while start is still
            // working. The starting window is the context object, so the connection ends with it.
            connect(&starting.catalogue().filmsControl().Recordset(), &RecordSet::reset, &starting, [&] {
                const QWidget* modal = QApplication::activeModalWidget();
                // An empty entry records a reset that happened with no visible modal window, which
                // then fails the comparison with Intro below.
                shownWhileReading << (modal && modal->isVisible()
                                          ? QString::fromLatin1(modal->metaObject()->className())
                                          : QString());
            });
            // Started inside the callback so that time spent preparing the catalogue does not
            // count towards the 300 ms.
            elapsed.start();
        });
        QVERIFY(liste);
        QVERIFY(elapsed.elapsed() >= 300); // the splash still stays its whole interval
        // Without this check, a probe that never fired would let the loop below pass without
        // comparing anything.
        QVERIFY(!shownWhileReading.isEmpty());
        for (const QString& shown : shownWhileReading)
            QCOMPARE(shown, QStringLiteral("Intro"));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!liste->isVisible());
    }

    // The two intervals force both orders of events: at 0 the timer fires before the first paint,
    // at 50 the work is finished first. Either way the work has to run once and the splash has to
    // close.
    void splashWorkRunsOnceWhateverComesFirst_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("tick before the splash is drawn") << 0;
        QTest::newRow("tick after the work") << 50;
    }

    void splashWorkRunsOnceWhateverComesFirst()
    {
        QFETCH(int, interval);
        Intro::setIntervalForTests(interval);
        int runs = 0;
        // The count is read straight after this call, so the test also requires showModal not to
        // return before the work has run.
        Intro::showModal(nullptr, [&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(!QApplication::activeModalWidget());
        // The interval outlives this test, so a short one is put back for the starts that follow.
        Intro::setIntervalForTests(1);
    }

    void startupShowsTheListSortedByTitles()
    {
        TestCatalogue catalogue;
        const auto started = catalogue.start();
        QVERIFY(started);
        Liste& second = *started;
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(second.filmCountText(), QStringLiteral("5"));
        QVERIFY(second.menuAction(QStringLiteral("trietitre"))->isChecked());
        QVERIFY(!second.menuAction(QStringLiteral("trieduree"))->isChecked());
        QCOMPARE(second.catalogue().settingsControl().Recordset().field(QStringLiteral("C")),
                 QStringLiteral("T"));
        // Ê has a higher code point than L, so a plain code point sort would put La Haine first;
        // this order shows that accented letters are sorted with their base letter.
        QCOMPARE(second.DataGrid1().cellText(0, 1), QStringLiteral("Être et avoir"));
        QCOMPARE(second.DataGrid1().cellText(1, 1), QStringLiteral("La Haine"));
    }

    // Columns 0 to 12 have fixed captions, and 13 to 21 repeat col1 to col9 with caption, width
    // and visibility from the settings row. Setting n therefore lands in column 12 + n: the third
    // flag 1, width 3000 and name Durée appear in column 15, whose cells come from col3.
    void gridHasTwentyTwoColumnsFromTheSettingsRow()
    {
        TestCatalogue catalogue(TestCatalogue::settingsSql(
                                    {"1", "0", "1", "0", "0", "0", "0", "0", "1"},
                                    {"1500", "500", "3000", "1000", "1000", "1000", "1000", "1000", "2500"},
                                    {"Réalisateur", "Genre", "Durée"}) +
                                TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2")}) +
                                QStringLiteral("UPDATE Films SET col1='Ridley Scott', col3='long';"));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        QCOMPARE(grid.columnCount(), 22);
        const QStringList design = {"Numéro", "Titre", "Durée", "Nb CD", "col1", "col2", "col3",
                                    "col4",   "col5",  "col6",  "col7",  "col8", "col9"};
        for (int c = 0; c < design.size(); ++c) {
            QCOMPARE(grid.columnCaption(c), design.at(c));
            QCOMPARE(grid.isColumnVisible(c), c >= 1 && c <= 3);
        }
        QCOMPARE(grid.columnCaption(13), QStringLiteral("Réalisateur"));
        QCOMPARE(grid.columnDataField(13), QStringLiteral("col1"));
        QVERIFY(grid.isColumnVisible(13));
        // Widths come back only close to the stored value, so a difference below 16 is accepted.
        QVERIFY(qAbs(grid.columnWidth(13) - 1500) < 16);
        QVERIFY(!grid.isColumnVisible(14));
        QCOMPARE(grid.columnCaption(15), QStringLiteral("Durée"));
        QVERIFY(qAbs(grid.columnWidth(15) - 3000) < 16);
        QCOMPARE(grid.cellText(0, 13), QStringLiteral("Ridley Scott"));
        QCOMPARE(grid.cellText(0, 15), QStringLiteral("long"));
        // Only three names were supplied, so the ninth keeps the helper's default caption.
        QCOMPARE(grid.columnCaption(21), QStringLiteral("Col9"));
    }

    // Each row spoils one thing and leaves the rest usable, so a failure points at a single cause.
    // Null, empty and non-numeric values have separate rows because they can fail at different
    // steps of reading the settings.
    void startupFailuresTakeTheFirstStartPath_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("removeFile");
        const QString film = TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2")});
        QTest::newRow("pas de ligne de réglages") << film << false;
        QTest::newRow("nom nul") << TestCatalogue::settingsSql({}, {}, {"A", "B", QString()}) + film << false;
        QTest::newRow("largeur nulle") << TestCatalogue::settingsSql({}, {"1", QString()}) + film << false;
        QTest::newRow("indicateur nul") << TestCatalogue::settingsSql({"1", QString()}) + film << false;
        QTest::newRow("largeur abc") << TestCatalogue::settingsSql({}, {"abc"}) + film << false;
        QTest::newRow("largeur vide") << TestCatalogue::settingsSql({}, {"1500", ""}) + film << false;
        QTest::newRow("indicateur non numérique") << TestCatalogue::settingsSql({"x"}) + film << false;
        QTest::newRow("fichier absent") << TestCatalogue::settingsSql() + film << true;
    }

    void startupFailuresTakeTheFirstStartPath()
    {
        QFETCH(QString, sql);
        QFETCH(bool, removeFile);
        TestCatalogue catalogue(sql);
        if (removeFile)
            QVERIFY(QFile::remove(catalogue.databasePath()));
        QVERIFY(!catalogue.start());
        QVERIFY(tookFirstStartPath());
        // A failed start must leave the disk as it was: a missing database is not created, and an
        // existing one is not deleted.
        QCOMPARE(QFile::exists(catalogue.databasePath()), !removeFile);
    }

    void fileThatIsNotACatalogueTakesTheFirstStartPath()
    {
        TestCatalogue catalogue;
        // The file is still a valid database here, but a column the program expects has another
        // name. The second half replaces the content with bytes that are no database at all.
        QVERIFY(catalogue.exec(QStringLiteral("ALTER TABLE Films RENAME COLUMN col9 TO autre")));
        QVERIFY(!catalogue.start());
        QVERIFY(tookFirstStartPath());

        QFile garbage(catalogue.databasePath());
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write(QByteArray(4096, 'x'));
        // Closing flushes the bytes to disk before the next start opens the file.
        garbage.close();
        QVERIFY(!catalogue.start());
        QVERIFY(tookFirstStartPath());
    }

    void failedRegistrationShowsItsMessageAndGoesOn()
    {
        TestCatalogue catalogue;
        // No file can be created under this /proc path, so writing the registration fails. The
        // variable is changed in the callback, after the catalogue's own preparation and before
        // the registration.
        QVERIFY(!catalogue.start([](Liste&) { qputenv("ODBCINI", "/proc/pelirex/impossible/odbc.ini"); }));
        const auto shown = MessageBox::takeShown();
        // Start goes on after the registration error, then fails to open the data, hence a second
        // message. Their order matters to the checks below.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(
            shown.at(0).text,
            QStringLiteral("Une erreur s'est produite lors de la connexion à la base de données Access.  "
                           "Veuillez vérifier si le chemin est correct et retenter une connexion. Si le "
                           "problème persiste, veuillez contacter votre administrateur"));
        QCOMPARE(shown.at(0).title, QStringLiteral("Pelirex"));
        QCOMPARE(shown.at(0).icon, MessageBox::Icon::None);
        QCOMPARE(shown.at(1).title, QStringLiteral("Premier lancement de Pelirex"));
    }

    // The record sets open through the registration of an earlier start (here
    // still known to the driver manager): a registration that fails afterwards
    // is said, and the list opens all the same.
    void failedRegistrationThenTheListOpens()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start([](Liste&) {
            // Opening once while the ini file is still reachable makes the driver manager know the
            // source; swapping these two lines would turn this into the preceding failure case.
            QVERIFY(DataControl(*connectionText(ODBC::chosenTarget()), QStringLiteral("Films")).open());
            qputenv("ODBCINI", "/proc/pelirex/impossible/odbc.ini");
        });
        QVERIFY(liste);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, ODBC::registrationFailureText());
        QCOMPARE(liste->filmCountText(),
                 catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toString());
        QVERIFY(liste->catalogue().filmsControl().Recordset().RecordCount() > 0);
        QCOMPARE(liste->DataGrid1().columnCount(), 22);
    }

    void pendingSettingsAreStoredWhenTheWindowCloses()
    {
        TestCatalogue catalogue;
        {
            const auto liste = catalogue.start();
            QVERIFY(liste);
            // The click changes the sort setting only in memory: the database still holds T until
            // close writes D. Both values are read from the database, not from the window.
            liste->Command7_Click();
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                     QStringLiteral("T"));
            liste->close();
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                     QStringLiteral("D"));
        }
    }
};

// Generates main with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
