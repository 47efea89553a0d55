/*
 * Runs a Qt Test suite against a real PostgreSQL server, driving the film list, its edit dialog,
 * the server settings dialog and the command line as a user would. Typically a case builds a
 * catalogue, opens a list on it, changes the data behind that list's back with direct SQL or a
 * second program, then acts through the window. The outcome is checked three ways: the messages
 * shown, what the window now holds, and what a separate query finds in the database. Message texts
 * are compared in French, so rewording them in the program breaks cases here.
 */
#include "app/Liste.h"
#include "backup/CatalogueTransfer.h"
#include "backup/Save.h"
#include "backup/ServerSwitch.h"
#include "backup/frmserveur.h"
#include "editing/Modif.h"
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ProgramSettings.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueLock.h"
#include "store/CatalogueRows.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/ServerJoin.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestCatalogue.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

using namespace filmtest;

namespace
{

// The three films are deliberately out of alphabetical order, so a result reading Alien, Brazil,
// Zorro shows that sorting took place. Their number matters too: other cases tell this list from a
// new one (5 films) or a foreign one (6) by the count alone.
QString threeFilms()
{
    return TestCatalogue::settingsSql() +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Brazil|2H12|1"),
                                    QStringLiteral("Alien|1H57|2")});
}

// Searches the rows the list holds in memory, not the database, so a film renamed elsewhere is
// still found under its old title until the list is reread. An unknown title leaves the current
// position alone and fails the final comparison. That failure returns from this helper but not
// from its caller.
void select(Liste& liste, const QString& titre)
{
    RecordSet& films = liste.catalogue().filmsControl().Recordset();
    for (int position = 0; position < films.RecordCount(); ++position) {
        if (films.valueAt(position, films.fieldIndex(QStringLiteral("Titre"))) == titre)
            films.setCurrentPosition(position);
    }
    QCOMPARE(films.field(QStringLiteral("Titre")), titre);
}

// Gives back a dialog with the new title typed but nothing stored; the caller clicks Command2 to
// store it. The film must be selected before the dialog fills itself, since it copies the current
// one. Callers declare the dialog after the list, so it is destroyed while the list it refers to
// still exists.
std::unique_ptr<Modif> modify(Liste& liste, const QString& titre, const QString& newTitre)
{
    select(liste, titre);
    auto dialog = std::make_unique<Modif>(liste, &liste);
    dialog->PrepareExtraRows();
    dialog->fillFromCurrentFilm();
    dialog->show();
    box(dialog.get(), QStringLiteral("titre"))->setText(newTitre);
    return dialog;
}

// Reads the database itself rather than the list's rows and joins the sorted titles, so one
// comparison such as "Alien|Brazil|Zorro" checks number, names and absence of extras together.
QString titles(const TestCatalogue& catalogue)
{
    QStringList list;
    for (const QStringList& row : catalogue.rows(QStringLiteral("SELECT Titre FROM Films ORDER BY Titre")))
        list << row.first();
    return list.join(QLatin1Char('|'));
}

// Counts over a connection of its own, independent of any open list. Returns -1 when connecting or
// querying fails, so that a failure can't pass for an empty list, which gives 0.
int serverFilmCount(const QString& connectionText)
{
    OdbcApi::Connection connection;
    OdbcApi::Statement count(connection);
    // The short circuit keeps the order: nothing is executed unless the connection opened, and
    // nothing is read unless a row was fetched.
    if (!connection.open(connectionText) ||
        !count.execute(QStringLiteral("SELECT count(*) FROM \"Films\"")) || !count.fetch())
        return -1;
    return count.value(0).toInt();
}

bool runOnServer(const QString& connectionText, const QString& sql)
{
    OdbcApi::Connection connection;
    OdbcApi::Statement statement(connection);
    return connection.open(connectionText) && statement.execute(sql);
}

// Builds the arguments for joining a list, or for sending the local one when send is true. The
// password is not among them: ServerSwitch::commandLine gets it from its input stream.
QStringList hostCommand(const QString& socketFolder, const QString& database, bool send)
{
    QStringList arguments{QStringLiteral("--serveur"), socketFolder, QString::number(PostgresServer::port()),
                          database, PostgresServer::user()};
    if (send)
        arguments << QStringLiteral("--envoyer");
    return arguments;
}

// The result of kill is ignored, so a process that has ended in the meantime doesn't stop the
// others from being signalled.
void signalAll(const QList<pid_t>& processes, int signal)
{
    for (const pid_t process : processes)
        ::kill(process, signal);
}

} // namespace

// What only a list shared on a server does: several users at once, the
// server's own failures, and moving a list between the file and a server. The
// cases that behave alike on both engines run in the other suites, once per engine.
class TestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first case, so the variable is set before any case
    // constructs a TestCatalogue.
    void initTestCase() { qputenv("PELIREX_TEST_ENGINE", "serveur"); }
    // Runs after each case and each data row, even a failed one. Without it, messages left by a
    // case that stopped early would be counted by the next one, many of which expect exactly one
    // message or none.
    void cleanup() { MessageBox::takeShown(); }

    // Someone renamed the film and changed its running time; this user changed
    // the title only. Nothing is written blindly, the fields this user did not
    // edit take the other's values, and a new « OK » keeps them.
    void filmChangedElsewhereIsNotOverwrittenBlindly()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = modify(*liste, QStringLiteral("Alien"), QStringLiteral("Aliens"));
        // The dialog has already copied the film, so from here its values are out of date: it
        // still believes in the title Alien and the running time 1H57.
        QVERIFY(
            catalogue.exec(QStringLiteral("UPDATE Films SET Titre = 'Alien, le retour', \"Durée\" = '2H00' "
                                          "WHERE Titre = 'Alien'")));
        button(dialog.get(), QStringLiteral("Command2"))->click();

        // Taking the messages also empties the record, which is why each later check counts just
        // what was shown since the previous one.
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("modifié par une autre personne")),
                 qPrintable(shown.first().text));
        // The message names the title, which both people changed, but not the running time, which
        // this user left alone and so has nothing to decide about.
        QVERIFY(shown.first().text.contains(QStringLiteral("Titre : « Alien, le retour »")));
        QVERIFY(!shown.first().text.contains(QStringLiteral("Durée :")));
        QVERIFY(dialog->isVisible());
        // The two boxes are treated differently: the typed title stays, while the untouched
        // running time goes from 1H57 to the other person's 2H00.
        QCOMPARE(box(dialog.get(), QStringLiteral("titre"))->text(), QStringLiteral("Aliens"));
        QCOMPARE(box(dialog.get(), QStringLiteral("duree"))->text(), QStringLiteral("2H00"));
        // The first click must have stored nothing, so the table still has the other person's
        // title.
        QCOMPARE(titles(catalogue), QStringLiteral("Alien, le retour|Brazil|Zorro"));

        // Told, the user may confirm: the typed title replaces the other's, the running time stays theirs.
        button(dialog.get(), QStringLiteral("Command2"))->click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(titles(catalogue), QStringLiteral("Aliens|Brazil|Zorro"));
        QCOMPARE(
            catalogue.scalar(QStringLiteral("SELECT \"Durée\" FROM Films WHERE Titre = 'Aliens'")).toString(),
            QStringLiteral("2H00"));
    }

    // The other person renamed the film, this user changed its running time only:
    // confirming after the warning never writes the old title back.
    void aConflictKeepsWhatTheUserDidNotEdit()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The title is set to the value it already had. It must therefore count as unedited,
        // leaving the running time as this user's sole change.
        const auto dialog = modify(*liste, QStringLiteral("Alien"), QStringLiteral("Alien"));
        box(dialog.get(), QStringLiteral("duree"))->setText(QStringLiteral("1H58"));
        QVERIFY(
            catalogue.exec(QStringLiteral("UPDATE Films SET Titre = 'Alien (1979)' WHERE Titre = 'Alien'")));
        button(dialog.get(), QStringLiteral("Command2"))->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // Here the two edits don't overlap, and the message says so instead of listing a disputed
        // value.
        QVERIFY2(shown.first().text.contains(QStringLiteral("ne touchent pas les mêmes champs")),
                 qPrintable(shown.first().text));
        // The box has taken the new title before the second click. If it still held Alien,
        // confirming would undo the other person's renaming.
        QCOMPARE(box(dialog.get(), QStringLiteral("titre"))->text(), QStringLiteral("Alien (1979)"));
        button(dialog.get(), QStringLiteral("Command2"))->click();
        QVERIFY(!dialog->isVisible());
        // Selecting by the new running time proves both halves in one row: this user's 1H58 was
        // stored, and it sits beside the other person's title.
        QCOMPARE(
            catalogue.rows(QStringLiteral("SELECT Titre, \"Durée\" FROM Films WHERE \"Durée\" = '1H58'")),
            (QList<QStringList>{{QStringLiteral("Alien (1979)"), QStringLiteral("1H58")}}));
    }

    // With the row gone there is nothing to merge or confirm. The dialog must stay open with the
    // typed title, and the film must not be recreated by the attempt to store it.
    void filmDeletedElsewhereIsSaidSoAndTheEntryKept()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = modify(*liste, QStringLiteral("Alien"), QStringLiteral("Aliens"));
        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films WHERE Titre = 'Alien'")));
        button(dialog.get(), QStringLiteral("Command2"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("supprimé par une autre personne")),
                 qPrintable(shown.first().text));
        QVERIFY(dialog->isVisible());
        QCOMPARE(box(dialog.get(), QStringLiteral("titre"))->text(), QStringLiteral("Aliens"));
        QCOMPARE(titles(catalogue), QStringLiteral("Brazil|Zorro"));
    }

    // Deletion takes two tries when the film has changed: the first shows the new values and
    // deletes nothing, the second goes ahead because the user has now seen them.
    void deletingAFilmChangedElsewhereShowsItFirst()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        select(*liste, QStringLiteral("Alien"));
        QVERIFY(catalogue.exec(QStringLiteral("UPDATE Films SET \"Nb CD\" = '3' WHERE Titre = 'Alien'")));
        // The answer is queued before the click because Command3_Click asks its question while it
        // runs; the Yes is waiting when the question comes.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->Command3_Click();
        auto shown = MessageBox::takeShown();
        // Two messages although the user said Yes: the last one reports the other person's change,
        // here Nb CD going from 2 to 3.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.last().text.contains(QStringLiteral("Nb CD : 3")), qPrintable(shown.last().text));
        QCOMPARE(titles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));
        // The list must have taken in the 3 by now. The second attempt compares against what the
        // list holds, so an old value here would make it warn again instead of deleting.
        QCOMPARE(liste->catalogue().filmsControl().Recordset().field(QStringLiteral("Nb CD")),
                 QStringLiteral("3"));

        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->Command3_Click();
        // A single message this time: the film matches what the list holds, so no warning follows
        // the question.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(titles(catalogue), QStringLiteral("Brazil|Zorro"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("2"));
    }

    // Follows the list's mark of the table through a whole round: equal after loading, different
    // after a foreign insertion, equal again once the window has reread the rows.
    void othersChangesShowWhenTheWindowIsActivated()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        RecordSet& films = liste->catalogue().filmsControl().Recordset();
        // The mark worked out from the rows read is the one the table gives.
        QVERIFY(!films.changedElsewhere());
        QVERIFY(catalogue.exec(QStringLiteral(
            "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES ('Amélie', '2H02', '1')")));
        QVERIFY(films.changedElsewhere());
        // Noticing the change doesn't reread anything: the count stays at 3 until the window is
        // activated.
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
        liste->show();
        QApplication::setActiveWindow(liste.get());
        // Activation is handled through the event loop, so the count is polled until it becomes 4
        // or the macro's time runs out.
        QTRY_COMPARE(liste->filmCountText(), QStringLiteral("4"));
        // Positions start at 0, so the new film stands second, after Alien and before Brazil: the
        // reread list is in title order, not in order of insertion.
        QCOMPARE(films.valueAt(1, films.fieldIndex(QStringLiteral("Titre"))), QStringLiteral("Amélie"));
        QVERIFY(!films.changedElsewhere());
    }

    // Same conflict as in the cases above, but the rival change comes from a separate process
    // going through the program's own way of writing instead of from SQL typed here.
    void anotherProgramsChangeIsNeverLost()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The data source is registered before the second program is prepared and started, as that
        // program has to reach the same list.
        catalogue.registerHostDataSource();
        QProcess other;
        catalogue.prepareHost(
            other, {QStringLiteral("--rename"), QStringLiteral("Brazil"), QStringLiteral("Brasil")});
        other.start();
        // Waiting for the program to end puts its renaming firmly before this user's edit. The two
        // minutes are an upper limit, not a delay.
        QVERIFY(other.waitForFinished(120000));
        QVERIFY2(other.readAllStandardOutput().contains("renamed"), other.readAllStandardError().constData());

        // Brazil can still be selected although the database now says Brasil, because the open
        // list hasn't been reread. That outdated row is what sets up the conflict.
        const auto dialog = modify(*liste, QStringLiteral("Brazil"), QStringLiteral("Brazil (1985)"));
        button(dialog.get(), QStringLiteral("Command2"))->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("Titre : « Brasil »")),
                 qPrintable(shown.first().text));
        QCOMPARE(titles(catalogue), QStringLiteral("Alien|Brasil|Zorro"));
    }

    // A write that cannot have reached the server (its connection was found
    // dead before it was sent) goes through on a new connection at once.
    void aWriteAfterALostConnectionGoesThrough()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = modify(*liste, QStringLiteral("Alien"), QStringLiteral("Aliens"));
        // Ends every session on this database except the one running the query, which cuts the
        // open list's connection while its dialog is waiting.
        QVERIFY(
            catalogue.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
        button(dialog.get(), QStringLiteral("Command2"))->click();
        // No message at all is expected: the reconnection happens within the click and the user
        // has nothing to decide.
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(titles(catalogue), QStringLiteral("Aliens|Brazil|Zorro"));
    }

    // Another program turned a column on: a program open since before is told
    // when it stores its columns, and never turns the other's column back off.
    void settingsChangedElsewhereAreNotOverwrittenBlindly()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Changes the stored row after the list has read its own copy, so what the list does next
        // starts from outdated settings.
        QVERIFY(catalogue.exec(QStringLiteral("UPDATE \"Données\" SET visible2 = 1, nom2 = 'Genre'")));
        SettingsRow settings = liste->settingsRow();
        // Alters the settings held in memory; nothing reaches the database before storeSettings is
        // called.
        settings.writeExtraColumn(1, true, QStringLiteral("Réalisateur"), QStringLiteral("1500"));
        QString error;
        QVERIFY(!liste->catalogue().storeSettings(&error));
        QVERIFY2(error.contains(QStringLiteral("modifiés par une autre personne")), qPrintable(error));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT nom2 FROM \"Données\"")).toString(),
                 QStringLiteral("Genre"));
        // A refused store also brings the grid up to date: the other program's heading appears at
        // once, in place of the one this user had just tried to write.
        QCOMPARE(liste->DataGrid1().columnCaption(Catalogue::designColumnCount + 1), QStringLiteral("Genre"));

        // The list's order is this user's own choice: it is stored over the other's columns.
        liste->Command7_Click();
        // Another foreign change, made after the list last read the settings, so the store below
        // again starts from an outdated row. This time it must succeed, since the user changed the
        // order and no column.
        QVERIFY(catalogue.exec(QStringLiteral("UPDATE \"Données\" SET nom3 = 'Pays'")));
        QVERIFY(liste->catalogue().storeSettings());
        // Genre and Pays survive next to the newly stored order, which shows that the outdated
        // column names were not written along with it.
        QCOMPARE(
            catalogue.rows(QStringLiteral("SELECT nom2, nom3, \"C\" FROM \"Données\"")),
            (QList<QStringList>{{QStringLiteral("Genre"), QStringLiteral("Pays"), QStringLiteral("D")}}));
    }

    // Each row pairs a key, which decides what the case breaks, with a fragment of the message the
    // user must then be told.
    void startupFailuresAreExplainedInFrench_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("told");
        QTest::newRow("mauvais mot de passe") << "password"
                                              << "Le nom d'utilisateur ou le mot de passe a été refusé";
        QTest::newRow("serveur injoignable") << "host"
                                             << "Le serveur est injoignable";
        QTest::newRow("pas une liste") << "tables"
                                       << "ne contient pas une liste de films Pelirex";
    }

    // The catalogue is set up in working order first and broken afterwards, so the one fault named
    // by the row is what start meets.
    void startupFailuresAreExplainedInFrench()
    {
        QFETCH(QString, failure);
        QFETCH(QString, told);
        TestCatalogue catalogue(threeFilms());
        if (failure == QLatin1String("password"))
            EngineChoice::setServerPassword(QStringLiteral("faux"));
        if (failure == QLatin1String("host")) {
            ServerAddress address = EngineChoice::serverAddress();
            // A folder is accepted as a host and taken as the place of the server's socket. The
            // catalogue's own folder holds none, so the connection fails without depending on the
            // network.
            address.host = catalogue.folder();
            EngineChoice::chooseServer(address);
        }
        if (failure == QLatin1String("tables"))
            QVERIFY(catalogue.exec(QStringLiteral("DROP TABLE \"Données\"")));
        // No means staying with the server: start still gives back no list, but the choice of
        // engine must remain as it was.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        QVERIFY(!catalogue.start());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(told), qPrintable(shown.first().text));
        // The text may quote details of the failed connection, so this checks that the server's
        // password isn't among them.
        QVERIFY(!shown.first().text.contains(PostgresServer::password()));
        QVERIFY(EngineChoice::usesServer());

        // Yes goes back to the list on this computer.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        // Yes changes the stored choice but doesn't rescue the start under way, which again gives
        // no list. The next start, below, opens the file.
        QVERIFY(!catalogue.start());
        MessageBox::takeShown();
        QVERIFY(!EngineChoice::usesServer());
        QVERIFY(catalogue.start());
    }

    // Takes one list from file to server and back through the settings dialog, with a wrong
    // password and a second sending on the way. The steps build on each other, so their order
    // matters.
    void theListIsSentToAnEmptyDatabase()
    {
        TestCatalogue catalogue(threeFilms());
        // Has to come before start, which opens whichever engine is chosen at that moment.
        EngineChoice::chooseFile();
        const auto liste = catalogue.start();
        QVERIFY(liste);
        PostgresServer* server = PostgresServer::instance();
        const QString database = server->createDatabase();
        QVERIFY(!database.isEmpty());

        frmserveur dialog(*liste);
        dialog.optServeur()->setChecked(true);
        dialog.txtServeur()->setText(server->socketFolder());
        dialog.txtPort()->setValue(PostgresServer::port());
        dialog.txtBase()->setText(database);
        dialog.txtUtilisateur()->setText(PostgresServer::user());
        // The wrong password comes first, to show that a failed sending leaves both the choice of
        // engine and the open list untouched. The same dialog is then used again with the right
        // one.
        dialog.txtMotDePasse()->setText(QStringLiteral("faux"));
        dialog.cmdEnvoyer_Click();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("mot de passe")), qPrintable(shown.first().text));
        QVERIFY(!EngineChoice::usesServer());
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));

        dialog.txtMotDePasse()->setText(PostgresServer::password());
        dialog.cmdEnvoyer_Click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(EngineChoice::usesServer());
        QCOMPARE(EngineChoice::serverAddress().database, database);
        QCOMPARE(ProgramSettings::serverPassword(), PostgresServer::password());
        // Counted over a separate connection: the films are really in the new database and not
        // just displayed by the window.
        QCOMPARE(serverFilmCount(server->connectionText(database)), 3);
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
        // The list that was already open now works on the server; it was not restarted.
        QCOMPARE(liste->catalogue().filmsControl().engine(), OdbcApi::Engine::Server);

        // Films added now get numbers after the ones sent.
        QVERIFY(liste->catalogue().filmsControl().Recordset().AddNew());
        QVERIFY(liste->catalogue().filmsControl().Recordset().setField(QStringLiteral("Titre"),
                                                                       QStringLiteral("Delicatessen")));
        QVERIFY(liste->catalogue().filmsControl().Recordset().Update());
        QCOMPARE(serverFilmCount(server->connectionText(database)), 4);

        // A database that already holds a list receives nothing.
        frmserveur again(*liste);
        // No field is filled in: the new dialog starts from the stored address, which is the
        // database that has just received the list.
        again.cmdEnvoyer_Click();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.contains(QStringLiteral("contient déjà une liste")));
        QCOMPARE(serverFilmCount(server->connectionText(database)), 4);

        // And back to the file, which kept its own films.
        frmserveur back(*liste);
        back.optFichier()->setChecked(true);
        back.cmdOK_Click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!EngineChoice::usesServer());
        QCOMPARE(liste->catalogue().filmsControl().engine(), OdbcApi::Engine::File);
        // Three and not four: Delicatessen was added after the move, so it exists on the server
        // alone.
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
    }

    // Covers the same set-up from the command line, without a window. The exit code carries the
    // result: 0 for success, 2 for an address that is not complete.
    void emptyDatabaseBecomesANewList()
    {
        TestCatalogue catalogue(threeFilms());
        PostgresServer* server = PostgresServer::instance();
        const QString database = server->createDatabase();
        // The command reads the password as a line of input, hence the line break at the end.
        QTextStream input(QByteArray(PostgresServer::password().toUtf8() + '\n'));
        QString said;
        QTextStream output(&said);
        QCOMPARE(ServerSwitch::commandLine({QStringLiteral("--serveur"), server->socketFolder(),
                                            QString::number(PostgresServer::port()), database,
                                            PostgresServer::user()},
                                           input, output),
                 0);
        QVERIFY2(said.contains(database), qPrintable(said));
        QCOMPARE(EngineChoice::serverAddress().database, database);
        // Five, although the local catalogue has three films: without --envoyer an empty database
        // gets the films of a new list, not the local ones.
        QCOMPARE(serverFilmCount(server->connectionText(database)), 5);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));

        // An empty line stands in for the password, and the arguments stop after the host, leaving
        // out port, database and user.
        QTextStream none(QByteArray("\n"));
        QCOMPARE(
            ServerSwitch::commandLine({QStringLiteral("--serveur"), server->socketFolder()}, none, output),
            2);
        QCOMPARE(ServerSwitch::commandLine({QStringLiteral("--fichier")}, none, output), 0);
        QVERIFY(!EngineChoice::usesServer());
    }

    // A household member whose login has a schema of its own: the search path
    // finds that schema first, and the shared list lives in public.
    void joiningNeverEmptiesAListOutsideTheUsersSchema()
    {
        TestCatalogue catalogue(threeFilms());
        PostgresServer* server = PostgresServer::instance();
        const QString database = server->createDatabase();
        const QString direct = server->connectionText(database);
        // Used just for its file, as the source of the shared list. Six films differ from the
        // local 3 and a new list's 5, so the count tells at once whether the shared list was kept,
        // replaced or refilled.
        TestCatalogue sixFilms(TestCatalogue::settingsSql() +
                               TestCatalogue::filmsSql(
                                   {"A|1H00|1", "B|1H00|1", "C|1H00|1", "D|1H00|1", "E|1H00|1", "F|1H00|1"}));
        CatalogueRows rows;
        QVERIFY(readCatalogueFile(sixFilms.databasePath(), rows));
        {
            OdbcApi::Connection connection;
            QVERIFY(connection.open(direct));
            QVERIFY(replaceServerCatalogue(connection, rows));
        }
        // PostgreSQL's default search path puts a schema named after the user ahead of public, so
        // creating it changes where unqualified names are looked up first.
        QVERIFY(runOnServer(direct, QStringLiteral("CREATE SCHEMA \"%1\"").arg(PostgresServer::user())));
        // Names the public schema outright. A plain "Films" could be answered by a table in the
        // user's own schema and hide the loss of the shared one.
        const auto publicFilms = [&direct] {
            OdbcApi::Connection connection;
            OdbcApi::Statement count(connection);
            return connection.open(direct) &&
                           count.execute(QStringLiteral("SELECT count(*) FROM public.\"Films\"")) &&
                           count.fetch()
                       ? count.value(0).toInt()
                       : -1;
        };

        QString said;
        QTextStream output(&said);
        // Joining first, then sending: joining succeeds with 0, sending is refused with 1, and
        // after both the shared list must still have its six films.
        for (const bool send : {false, true}) {
            // A new stream for each round, because the previous command has already read the
            // password line.
            QTextStream input(QByteArray(PostgresServer::password().toUtf8() + '\n'));
            const int code =
                ServerSwitch::commandLine(hostCommand(server->socketFolder(), database, send), input, output);
            QCOMPARE(code, send ? 1 : 0);
            QCOMPARE(publicFilms(), 6);
        }
        QVERIFY2(said.contains(QStringLiteral("contient déjà une liste")), qPrintable(said));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(liste->filmCountText(), QStringLiteral("6"));
    }

    // Two computers setting up one empty database at once: one makes the list,
    // the other joins it.
    void settingUpAtOnceFillsTheListOnce()
    {
        PostgresServer* server = PostgresServer::instance();
        const QString database = server->createDatabase();
        const ServerAddress address{server->socketFolder(), PostgresServer::port(), database,
                                    PostgresServer::user()};
        // The hook runs on both threads, so the flag is atomic. The exchange lets the first caller
        // alone start the second set-up; when that one reaches the hook it finds true and returns,
        // instead of starting a third.
        std::atomic<bool> secondStarted = false;
        ServerJoin::Result second;
        std::thread other;
        ServerJoin::setAfterJudgementForTests([&] {
            if (secondStarted.exchange(true))
                return;
            // The thread writes to second and reads address by reference, so it has to be joined
            // before this function returns and before second is examined.
            other = std::thread(
                [&] { second = ServerJoin::join(address, PostgresServer::password(), false, QString()); });
            // Time for the other set-up to reach its own judgement.
            QThread::msleep(500);
        });
        const ServerJoin::Result first =
            ServerJoin::join(address, PostgresServer::password(), false, QString());
        // The hook refers to local variables of this function and must not remain for a later case
        // to call.
        ServerJoin::setAfterJudgementForTests({});
        // Joined ahead of any check, because a failing check returns at once and destroying a
        // running thread ends the whole program. The test for joinable covers a hook that was
        // never called.
        if (other.joinable())
            other.join();
        // Without this, the case could pass the next check though no second set-up had ever
        // competed with the first.
        QVERIFY(secondStarted);
        QCOMPARE(int(first.outcome), int(ServerJoin::Outcome::Created));
        QVERIFY2(second.outcome == ServerJoin::Outcome::Joined, qPrintable(second.detail));
        // Five films are one new list's worth, so the second set-up added nothing of its own.
        QCOMPARE(serverFilmCount(server->connectionText(database)), 5);
    }

    // Back to the file while another program holds it: the list on the server stays open.
    void backToAFileHeldElsewhereSaysItIsAlreadyOpen()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The lock is taken on the catalogue's file under a separate object, which plays the part
        // of the other program.
        CatalogueLock elsewhere(catalogue.databasePath());
        QVERIFY(elsewhere.tryLock());
        frmserveur back(*liste);
        back.optFichier()->setChecked(true);
        back.cmdOK_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(CatalogueLock::alreadyOpenText()),
                 qPrintable(shown.first().text));
        // The refusal leaves everything as it was: the server is still the stored choice and still
        // the engine behind the open list.
        QVERIFY(EngineChoice::usesServer());
        QCOMPARE(liste->catalogue().target().engine, OdbcApi::Engine::Server);
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));

        // With the file released, the same dialog succeeds on a second click, so the refusal left
        // it usable.
        elsewhere.unlock();
        back.cmdOK_Click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(liste->catalogue().target().engine, OdbcApi::Engine::File);
    }

    // A stalled server holds the program inside the driver; a request to stop
    // still ends it, saying what was not stored.
    void terminationEndsTheProgramWhileTheServerIsStalled()
    {
        TestCatalogue catalogue(threeFilms());
        QProcess host;
        catalogue.prepareHost(host, {QStringLiteral("--wait")});
        host.start();
        QVERIFY(host.waitForStarted());
        QVERIFY(host.waitForReadyRead(60000));
        // Reads until the program reports that it is ready. The loop also ends when a whole minute
        // passes without output, so a program that hangs can't block the suite for good.
        while (!host.readAllStandardOutput().contains("ready") && host.waitForReadyRead(60000)) {
        }
        const QList<pid_t> processes = PostgresServer::instance()->processes();
        // PostgreSQL serves each connection from a process of its own, so the main process alone
        // would mean that the ones to be stalled were not found.
        QVERIFY(processes.size() > 1);
        // SIGSTOP can't be caught or ignored: the connections stay open but nothing answers,
        // unlike a server that has shut down and gives an error at once.
        signalAll(processes, SIGSTOP);
        // Wakes the server on every way out, a failed check included. Left stopped, it would hang
        // the cases that follow.
        const auto resume = qScopeGuard([&processes] { signalAll(processes, SIGCONT); });
        host.terminate();
        // The README promises an end within two seconds, whatever the server does.
        const bool ended = host.waitForFinished(2000);
        // The program is killed before the check below, since a failing check leaves the function
        // straight away.
        if (!ended)
            host.kill();
        QVERIFY(ended);
        const QString said = QString::fromUtf8(host.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("Aucun film n'a été perdu")), qPrintable(said));
    }

    // Sends the server's list out to a file and back, then tries four sources in turn: a good
    // backup, a text file, an unreadable Access file and a readable one. The refused ones come
    // before the last success, so the three titles can show that nothing was touched.
    void backupIsACatalogueFileAndRestoreReplacesTheServersList()
    {
        TestCatalogue catalogue(threeFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QTemporaryDir elsewhere;
        const QString backup = elsewhere.filePath(QStringLiteral("Sauvegarde.mdb"));
        QCOMPARE(CatalogueTransfer::backUp(*liste, catalogue.databasePath(), backup, nullptr), 0);
        QVERIFY(CatalogueCopy::isCatalogue(backup));
        CatalogueRows rows;
        QVERIFY(readCatalogueFile(backup, rows));
        QCOMPARE(rows.films.size(), size_t(3));

        // Cuts the server's list down to Zorro, so that three films after the restore can only
        // have come from the backup.
        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films WHERE Titre <> 'Zorro'")));
        QCOMPARE(CatalogueTransfer::restore(*liste, backup, catalogue.databasePath(), nullptr), 0);
        QCOMPARE(titles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));

        // A file that is not a catalogue leaves the server's list as it is.
        const QString other = elsewhere.filePath(QStringLiteral("autre.mdb"));
        QFile text(other);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("pas une liste") > 0);
        // Closing writes the buffered text to disk; otherwise restore might find an empty file
        // instead of one with the wrong content.
        text.close();
        QVERIFY(CatalogueTransfer::restore(*liste, other, catalogue.databasePath(), nullptr) != 0);
        QCOMPARE(titles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));

        // A backup kept by the earlier program, in the Access format, replaces
        // the shared list as a backup of this program does; a bad one does not.
        const Jet::Fixture fixture = *Jet::fixture(QStringLiteral("jet3"));
        QString error;
        const QString access = Jet::makeFixture(fixture, elsewhere.path(), &error);
        // An independent tool reads the generated file first, so that a failure further down
        // points to the restore and not to a badly made fixture.
        QVERIFY2(!access.isEmpty() &&
                     Jet::checkWithMdbtools(access, fixture.options.version, fixture.tables, &error),
                 qPrintable(error));
        const Jet::Fixture locked = *Jet::fixture(QStringLiteral("bad-password"));
        const QString password = Jet::makeFixture(locked, elsewhere.path(), &error);
        QVERIFY2(!password.isEmpty(), qPrintable(error));
        // The exact code is compared here, not just a value other than 0, to tell a failed
        // conversion from other reasons for refusing.
        QCOMPARE(CatalogueTransfer::restore(*liste, password, catalogue.databasePath(), nullptr),
                 int(Save::AccessNotConverted));
        QCOMPARE(titles(catalogue), QStringLiteral("Alien|Brazil|Zorro"));
        QCOMPARE(CatalogueTransfer::restore(*liste, access, catalogue.databasePath(), nullptr), 0);
        QCOMPARE(liste->filmCountText(), QStringLiteral("9"));
        // Œ, œ and the long dash lie outside Latin-1, so this title shows that text comes through
        // the conversion and the server intact.
        QVERIFY(titles(catalogue).contains(QStringLiteral("Cœur de pirate — Œuvre complète")));
    }
};

// Supplies main with the application object that the windows need. The .moc file is included after
// it because a class with Q_OBJECT is defined in this source file instead of in a header.
QTEST_MAIN(TestServer)
#include "tst_server.moc"
