/*
 * Exercises copying a film catalogue to a backup and restoring one, through the frmcopie dialog
 * and through direct calls to CatalogueTransfer. A typical case builds a catalogue from SQL,
 * starts a Liste on it, runs the operation, then takes the recorded message boxes and compares
 * files, settings and displayed titles. Answers to message boxes and file dialogs must be queued
 * before the call that asks for them. Results on disk are read through separate SQLite
 * connections, so they show what another program would find and not what the running Liste holds
 * in memory. Backups lie in a temporary folder apart from the catalogue, and that folder is
 * renewed for each case.
 */
#include "app/Liste.h"
#include "backup/CatalogueTransfer.h"
#include "backup/frmcopie.h"
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "services/SaveErrors.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueMaker.h"
#include "tests/support/Captions.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace
{

// The films are not in alphabetical order here, while the cases that read titles() expect Alien,
// Brazil, Ran, Zorro. Those comparisons therefore also check the order in which the grid presents
// the list.
const QString fourFilms =
    TestCatalogue::settingsSql() +
    TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Alien|1H57|2"),
                             QStringLiteral("Brazil|1H57|1"), QStringLiteral("Ran|2H40|2")});

// A backup holding one film.
const QString metropolisOnly =
    TestCatalogue::settingsSql() + TestCatalogue::filmsSql({QStringLiteral("Metropolis|2H33|2")});

// The first value of the first row that sql reads from any SQLite file.
QString sqliteValue(const QString& path, const QString& sql)
{
    // Returns a null QString when the file cannot be opened, the SQL does not compile, no row
    // comes back or the value is NULL. A missing file is an error here, because a read-only open
    // does not create one.
    sqlite3* db = nullptr;
    QString value;
    sqlite3_stmt* statement = nullptr;
    // Each step needs the one before it, so the chain stops at the first failure. The text belongs
    // to the statement and is copied into the QString before the statement is finalized.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_count(statement) > 0)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // The statement goes first because sqlite3_close refuses a connection that still has one. Both
    // calls accept null, so this cleanup also serves the paths where opening or preparing failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Runs one or more statements on a plain SQLite connection, without the schema that
// createCatalogue provides. An absent file is created, which lets a case build a bare database;
// execution stops at the first failing statement and gives false.
bool runSqlite(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Even a failed open can leave a handle behind, so the close is not conditional on success.
    sqlite3_close(db);
    return done;
}

// Reads column 1 of the grid row by row, so the result is what the user sees, in display order,
// and not what the database contains.
QStringList titles(Liste& liste)
{
    QStringList values;
    for (int row = 0; row < liste.DataGrid1().view()->model()->rowCount(); ++row)
        values << liste.DataGrid1().cellText(row, 1);
    return values;
}

// Save codes appear in the message as plain numbers, so a case can compare the whole text from the
// code it expects.
QString errorText(int error)
{
    return QStringLiteral("ERREUR N° %1").arg(error);
}

// Checks the box that closes a backup or a restore; success and failure share title, icon and
// button and differ in text alone. A failing QCOMPARE here leaves this helper, not its caller: the
// case is marked as failed but continues with its next line.
void verifyOutcome(const MessageBox::Shown& shown, const QString& text)
{
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.title, QStringLiteral("Pelirex"));
    QCOMPARE(shown.icon, MessageBox::Icon::Information);
    QCOMPARE(shown.buttons, MessageBox::Buttons::Ok);
}

// Staged copies are hidden files beside their destination.
QStringList leftovers(const QString& folder)
{
    // The pattern wants a leading dot and exactly six characters after a later dot:
    // ".copie.mdb.Ab12Cd" matches, while "copie.mdb" and ".copie.mdb" do not. Without QDir::Hidden
    // the listing would skip dot files and the result would be empty whatever lay there.
    return QDir(folder).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden);
}

// Gives the test an account of its own (home, desktop folders) while it lives.
class HomeForTest
{
public:
    // XDG_CONFIG_HOME is cleared as well as HOME being replaced, because the desktop's folder
    // settings are looked up there first and could still lead to the real account's documents
    // folder.
    explicit HomeForTest(const QString& home)
    {
        for (const char* variable : variables) {
            // An unset variable is saved as nullopt, which differs from one set to an empty value;
            // the destructor needs the distinction to put back the exact state.
            m_saved.push_back(qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable))
                                                                  : std::nullopt);
            qunsetenv(variable);
        }
        qputenv("HOME", home.toLocal8Bit());
    }
    // Entry i of m_saved belongs to entry i of variables, since the constructor pushes one entry
    // per variable in that order.
    ~HomeForTest()
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                qputenv(variables[i], *m_saved[i]);
            else
                qunsetenv(variables[i]);
        }
    }
    // A copy would put the environment back a second time, possibly while another instance still
    // relies on its own values.
    HomeForTest(const HomeForTest&) = delete;
    HomeForTest& operator=(const HomeForTest&) = delete;

private:
    // A name added here is saved, cleared and put back without further change, but the constructor
    // gives a new value to HOME alone.
    static constexpr const char* variables[] = {"HOME", "XDG_CONFIG_HOME"};
    std::vector<std::optional<QByteArray>> m_saved;
};

} // namespace

// Qt Test runs the private slots as cases. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row, with init() before each run.
class TestBackup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_elsewhere; // a folder away from the catalogue, new for each case

    // Forms a path without creating anything. An empty name gives the folder itself, which the row
    // "un dossier" relies on.
    QString elsewhere(const QString& name) const { return m_elsewhere->filePath(name); }

private Q_SLOTS:
    void init()
    {
        // With recording on, a case can queue the answer of a file dialog and read its title and
        // filter afterwards, so no dialog waits for a user.
        FileDialog::setRecording(true);
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder and
        // files. Names such as copie.mdb can thus be reused from case to case without meeting an
        // old file.
        m_elsewhere = std::make_unique<QTemporaryDir>();
    }

    void backupGoesToTheTrimmedPathAndTheTypedTextIsStored_data()
    {
        // These names are legal on the file system but would be altered or misread if the path
        // passed through a command line or was pasted into SQL text: a leading dash, both kinds of
        // quote, a newline, a substitution and a wildcard.
        QTest::addColumn<QString>("name");
        QTest::newRow("blancs") << "Ma sauvegarde du soir.mdb";
        QTest::newRow("tiret en tête") << "-rf sauvegarde.mdb";
        QTest::newRow("guillemets") << "l'\"ancienne\" liste.mdb";
        QTest::newRow("retour à la ligne") << "ligne\nsuivante.mdb";
        QTest::newRow("caractères du shell") << "$(touch x); *.mdb";
    }

    void backupGoesToTheTrimmedPathAndTheTypedTextIsStored()
    {
        QFETCH(QString, name);
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        frmcopie dialog(*liste);
        dialog.show();
        // Three blanks before and two after: the copy must land at the path without them, while
        // setting A must keep them.
        const QString typed = QStringLiteral("   ") + elsewhere(name) + QStringLiteral("  ");
        dialog.Text2()->setText(typed);
        // Return in the path field must start the copy just as a click on the copy button does.
        QTest::keyClick(dialog.Text2(), Qt::Key_Return);

        const auto shown = MessageBox::takeShown();
        // The destination is new, so no question about replacing precedes the outcome box.
        QCOMPARE(shown.size(), 1);
        verifyOutcome(shown.first(), QStringLiteral("Fichier copié avec succès"));
        QVERIFY(!dialog.isVisible());
        // A copy made through SQLite: the same content, page for page, though
        // the file's change counter may differ.
        const QString films = QStringLiteral("SELECT group_concat(Titre, '|') FROM Films");
        QCOMPARE(sqliteValue(elsewhere(name), films), sqliteValue(catalogue.databasePath(), films));
        QCOMPARE(QFileInfo(elsewhere(name)).size(), QFileInfo(catalogue.databasePath()).size());
        // The listing includes hidden files and must hold the backup alone, so a staged copy or an
        // SQLite journal left beside it fails the case.
        QCOMPARE(QDir(m_elsewhere->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), typed);
        // The typed path is first seen through the Liste; after this call it must also be found in
        // the catalogue file itself.
        QVERIFY(liste->storePendingSettings());
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT A FROM \"Données\"")).toString(), typed);
    }

    void failedBackupIsReportedAndStillStoresThePath_data()
    {
        // The typed values are partly codes that the test translates: an empty one becomes the
        // folder itself, "*" the catalogue's own path, and three blanks stay blanks and so name no
        // destination.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("error");
        QTest::newRow("dossier absent") << "dossier absent/copie.mdb" << int(Save::DestinationFolderMissing);
        QTest::newRow("un dossier") << "" << int(Save::DestinationIsFolder);
        QTest::newRow("rien que des blancs") << "   " << int(Save::NoDestination);
        QTest::newRow("la liste elle-même") << "*" << int(Save::SameFile);
    }

    void failedBackupIsReportedAndStillStoresThePath()
    {
        QFETCH(QString, typed);
        QFETCH(int, error);
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // "*" stands for the catalogue itself; blanks stay as they are; other names go elsewhere.
        if (typed == QLatin1String("*"))
            typed = catalogue.databasePath();
        else if (!typed.trimmed().isEmpty() || typed.isEmpty())
            typed = elsewhere(typed);
        // Taken after start(), so that anything written while opening the list does not count as a
        // change made by the failed backup.
        const QByteArray before = bytesOf(catalogue.databasePath());
        frmcopie dialog(*liste);
        dialog.show();
        dialog.Text2()->setText(typed);
        dialog.button(QStringLiteral("Command1"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // Zero is the value for success elsewhere in these tests, so a row with a zero code would
        // not describe a failure.
        QVERIFY(error != 0);
        verifyOutcome(shown.first(), errorText(error));
        QVERIFY(!dialog.isVisible());
        // The file is unchanged byte for byte although setting A already has the new value: the
        // path is held as a pending setting and has not been written yet.
        QCOMPARE(bytesOf(catalogue.databasePath()), before);
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), typed);
        // Both folders are searched, since a staged copy could be left beside the refused
        // destination or beside the catalogue.
        QVERIFY(leftovers(m_elsewhere->path()).isEmpty());
        QVERIFY(leftovers(catalogue.folder()).isEmpty());
    }

    void replacingAnExistingBackupIsAskedFirst()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString target = elsewhere(QStringLiteral("sauvegarde.mdb"));
        QVERIFY(writeFile(target, "ancienne sauvegarde"));

        // A refusal gives two boxes: the question, which names the file at risk, and then the
        // outcome with its own error code. The old file must survive and its path is still stored.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        frmcopie declined(*liste);
        declined.Text2()->setText(target);
        declined.Command1_Click();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).text.contains(target));
        QCOMPARE(shown.at(0).buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown.at(0).icon, MessageBox::Icon::Question);
        verifyOutcome(shown.at(1), errorText(Save::ReplaceDeclined));
        QCOMPARE(bytesOf(target), QByteArray("ancienne sauvegarde"));
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), target);

        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        // Text2 is not filled in this time: the new dialog opens with the path that the declined
        // attempt stored in A, so it offers the same target.
        frmcopie accepted(*liste);
        accepted.Command1_Click();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        verifyOutcome(shown.at(1), QStringLiteral("Fichier copié avec succès"));
        // The target held plain text before, so counting four films in it proves that it was
        // really replaced.
        QCOMPARE(sqliteValue(target, QStringLiteral("SELECT count(*) FROM Films")), QStringLiteral("4"));
    }

    void backupContainsThePendingSettings()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The case does not store this setting itself. Finding it in the copy shows that a backup
        // writes the pending settings into the catalogue before copying.
        QVERIFY(TestCatalogue::setSetting(*liste, QStringLiteral("nom2"), QStringLiteral("Pays")));
        frmcopie dialog(*liste);
        dialog.Text2()->setText(elsewhere(QStringLiteral("copie.mdb")));
        dialog.Command1_Click();
        MessageBox::takeShown();
        QCOMPARE(sqliteValue(elsewhere(QStringLiteral("copie.mdb")),
                             QStringLiteral("SELECT nom2 FROM \"Données\"")),
                 QStringLiteral("Pays"));
    }

    void holdForReplacementKeepsWritersOutWhileHeld()
    {
        TestCatalogue catalogue(fourFilms);
        // Uses a connection of its own and sets no busy timeout, so a lock is reported at once as
        // SQLITE_BUSY instead of being waited for.
        const auto write = [&catalogue] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(QFile::encodeName(catalogue.databasePath()).constData(), &db,
                            SQLITE_OPEN_READWRITE, nullptr);
            const int rc = sqlite3_exec(db, "UPDATE \"Données\" SET B = 'v'", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return rc;
        };
        {
            // The inner block sets the life of the hold. Its end releases the catalogue, and the
            // same write that was refused must then succeed.
            const CatalogueCopy::FileHold hold(catalogue.databasePath());
            QVERIFY(hold.isHeld());
            QCOMPARE(write(), SQLITE_BUSY);
        }
        QCOMPARE(write(), SQLITE_OK);
    }

    // Another tool may put the catalogue in write-ahead-log mode: the latest
    // films then live in its -wal file until a checkpoint. Backups and restores
    // still carry every film, and the restored catalogue has no stale log.
    void backupAndRestoreOfAFileInWalModeAreWhole()
    {
        TestCatalogue catalogue(fourFilms);
        sqlite3* other = nullptr;
        // This connection has to stay open: when the last connection to a database closes, SQLite
        // moves the log into the main file and deletes it, and there would be nothing left to
        // test.
        QCOMPARE(sqlite3_open(QFile::encodeName(catalogue.databasePath()).constData(), &other), SQLITE_OK);
        // The guard captures the pointer by reference, so it closes whatever the variable holds at
        // the end, and null does no harm.
        const auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
        // With automatic checkpoints off, the inserted film stays in the log and is absent from
        // the main file. A copy of the main file's bytes alone would lose it.
        QCOMPARE(sqlite3_exec(other,
                              "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                              "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES ('Dans le journal', "
                              "'1H00', '1')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Checks the premise of the case: the log is not empty, so the fifth film counted below
        // does come from it.
        QVERIFY(QFileInfo(catalogue.databasePath() + QStringLiteral("-wal")).size() > 0);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));

        const QString copy = elsewhere(QStringLiteral("copie.mdb"));
        QCOMPARE(CatalogueTransfer::backUp(*liste, catalogue.databasePath(), copy, nullptr), 0);
        MessageBox::takeShown();
        // The copy must be complete as a single file, so that it can be moved elsewhere without a
        // companion. The journal mode checked below belongs to the same rule.
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
        QCOMPARE(
            sqliteValue(copy, QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Dans le journal'")),
            QStringLiteral("1"));
        QCOMPARE(sqliteValue(copy, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));

        // A backup in write-ahead-log mode whose latest film is still in its log.
        const QString walBackup = elsewhere(QStringLiteral("journal.mdb"));
        QVERIFY(createCatalogue(walBackup, metropolisOnly));
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(walBackup).constData(), &writer), SQLITE_OK);
        const auto closeWriter = qScopeGuard([&writer] { sqlite3_close(writer); });
        // The writer stays connected during the restore, so Nosferatu is found in the backup's log
        // alone and must be read from there.
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                              "INSERT INTO Films (Titre) VALUES ('Nosferatu')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The other program leaves the catalogue before it is replaced. The pointer is then
        // cleared, because the scope guard would otherwise close the same connection twice.
        sqlite3_close(other);
        other = nullptr;
        QCOMPARE(CatalogueTransfer::restore(*liste, walBackup, catalogue.databasePath(), nullptr), 0);
        MessageBox::takeShown();
        QCOMPARE(titles(*liste), (QStringList{"Metropolis", "Nosferatu"}));
        // SQLite could take a log left by the replaced file for that of the new database, which is
        // why the integrity check follows.
        QVERIFY(!QFile::exists(catalogue.databasePath() + QStringLiteral("-wal")));
        QCOMPARE(sqliteValue(catalogue.databasePath(), QStringLiteral("PRAGMA integrity_check")),
                 QStringLiteral("ok"));
    }

    void captionsAreAsDesigned_data()
    {
        // Rows pair a control's name with its expected caption or tooltip, and each row is checked
        // on a newly built dialog.
        Captions::addColumns();
        Captions::row("frmcopie", QStringLiteral("Copie de sauvegarde et restauration de la liste"));
        Captions::row("Frame2", QStringLiteral("Chemin de la copie de sauvegarde"));
        Captions::toolTipRow("Text2",
                             QStringLiteral("Chemin de la sauvegarde Ex : Mes Documents, Disquette..."));
        // The five leading blanks are part of the caption and are compared too. In these captions
        // an ampersand marks the keyboard shortcut letter.
        Captions::row("Command4", QStringLiteral("     &Parcourir..."));
        Captions::toolTipRow("Command4", QStringLiteral("Cliquez ici pour rechercher le fichier"));
        Captions::row("Command1", QStringLiteral("&Copier"));
        Captions::toolTipRow("Command1",
                             QStringLiteral("Crée une copie de sauvegarde de la base de données des films"));
        Captions::row("Command3", QStringLiteral("&Restaurer"));
        Captions::toolTipRow("Command3",
                             QStringLiteral("Remplace la liste des films existante par votre sauvegarde"));
        Captions::row("Command2", QStringLiteral("&Annuler"));
        Captions::toolTipRow("Command2", QStringLiteral("Ferme la fenêtre"));
    }

    void captionsAreAsDesigned()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Captions::verifyRow(frmcopie(*liste));
    }

    void openingShowsTheLastPathAndTheFileDialogKeepsTheEarlierChoice()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(frmcopie(*liste).Text1()->text(), catalogue.databasePath());

        // Setting A fills Text2 when the dialog is built, so it must be set before the constructor
        // runs.
        TestCatalogue::setSetting(*liste, QStringLiteral("A"), QStringLiteral("/média/clé/liste.mdb"));
        frmcopie dialog(*liste);
        QCOMPARE(dialog.Text2()->text(), QStringLiteral("/média/clé/liste.mdb"));
        // The first cancel comes before any file was chosen in this dialog, and it empties the
        // field even though a stored path was showing.
        FileDialog::queueCancel();
        dialog.button(QStringLiteral("Command4"))->click();
        QCOMPARE(dialog.Text2()->text(), QString());
        const auto shown = FileDialog::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Copie / Restauration du fichier..."));
        QCOMPARE(shown.first().filter, QStringLiteral("Base de données (*.mdb)"));

        // Queued answers are used in order: the first click gets the file name and the second the
        // cancel. Once a file has been chosen, cancelling keeps it.
        FileDialog::queueFileName(QStringLiteral("/tmp/choisie.mdb"));
        FileDialog::queueCancel();
        dialog.Command4_Click();
        QCOMPARE(dialog.Text2()->text(), QStringLiteral("/tmp/choisie.mdb"));
        dialog.Command4_Click();
        QCOMPARE(dialog.Text2()->text(), QStringLiteral("/tmp/choisie.mdb"));
    }

    // Before any backup the path offered is in a folder that exists: the
    // documents folder, or home on an account without one.
    void firstPathIsInTheDocumentsFolderOrElseHome()
    {
        // Declared before HomeForTest so that it is destroyed after it: the environment is put
        // back before the temporary home disappears.
        QTemporaryDir home;
        const HomeForTest homeForTest(home.path());
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(frmcopie(*liste).Text2()->text(), home.filePath(QStringLiteral("Sauvegarde DivX.mdb")));
        // Creating the folder must change the path offered by the next dialog, so the location has
        // to be looked up at each opening and not remembered from the first.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        QCOMPARE(frmcopie(*liste).Text2()->text(),
                 home.filePath(QStringLiteral("Documents/Sauvegarde DivX.mdb")));
    }

    void escapeAndAnnulerCloseWithoutStoring()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        TestCatalogue::setSetting(*liste, QStringLiteral("A"), QStringLiteral("/avant.mdb"));
        // Both ways of leaving run against the same catalogue, each with a dialog of its own. The
        // checks after the loop cover the two together.
        for (const bool escape : {true, false}) {
            frmcopie dialog(*liste);
            dialog.show();
            dialog.Text2()->setText(elsewhere(QStringLiteral("jamais.mdb")));
            if (escape)
                QTest::keyClick(dialog.Text2(), Qt::Key_Escape);
            else
                dialog.button(QStringLiteral("Command2"))->click();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QVERIFY(MessageBox::takeShown().isEmpty());
        // The text typed into the field must not reach setting A, in contrast to a failed or
        // declined copy, which does store it.
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), QStringLiteral("/avant.mdb"));
        QVERIFY(!QFile::exists(elsewhere(QStringLiteral("jamais.mdb"))));
    }

    void restoreAnsweredNoChangesNothing()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("sauvegarde.mdb"));
        QVERIFY(createCatalogue(backup, metropolisOnly));
        const QByteArray before = bytesOf(catalogue.databasePath());
        // Remembered because answering No to the restore question must leave A as it was, although
        // Text2 held another path at the time.
        const QString lastPath = TestCatalogue::setting(*liste, QStringLiteral("A"));
        frmcopie dialog(*liste);
        dialog.show();
        dialog.Text2()->setText(backup);
        MessageBox::queueAnswer(MessageBox::Answer::No);
        dialog.button(QStringLiteral("Command3"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Votre sauvegarde remplacera la liste actuelle, continuer ?"));
        QCOMPARE(shown.first().title, QStringLiteral("Attention"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::None);
        QCOMPARE(shown.first().buttons, MessageBox::Buttons::YesNo);
        // The dialog stays open after a No, whereas it closes once a copy or a restore has been
        // attempted, even without success.
        QVERIFY(dialog.isVisible());
        QCOMPARE(bytesOf(catalogue.databasePath()), before);
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), lastPath);
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
    }

    void restoreRefusesWhatIsNoCatalogue_data()
    {
        QTest::addColumn<QString>("kind"); // bytes, sqlite (bare file), catalogue (schema too) or none
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("error");
        const QString films = TestCatalogue::filmsSql({QStringLiteral("Metropolis|2H33|2")});
        const QString settings = TestCatalogue::settingsSql();
        QTest::newRow("texte") << "bytes"
                               << "Liste de films\nAlien 1H57\n"
                               << int(Save::NotACatalogue);
        // SQLite opens a file of zero bytes as a database without tables, so opening alone cannot
        // turn this one away; the contents have to be examined.
        QTest::newRow("fichier vide") << "bytes"
                                      << "" << int(Save::NotACatalogue);
        // No file is created for this row. It is the one row that expects SourceUnreadable; the
        // others exist but do not hold an acceptable catalogue.
        QTest::newRow("fichier absent") << "none"
                                        << "" << int(Save::SourceUnreadable);
        QTest::newRow("sans table Données")
            << "sqlite"
            << "CREATE TABLE Films (Titre TEXT, \"Durée\" TEXT, \"Nb CD\" TEXT);" << int(Save::NotACatalogue);
        // Applying the settings SQL twice gives the settings table two rows, and a catalogue with
        // more than one is refused.
        QTest::newRow("deux lignes de réglages")
            << "catalogue" << settings + settings + films << int(Save::NotACatalogue);
        QTest::newRow("aucun film") << "catalogue" << settings << int(Save::NotACatalogue);
        // A complete catalogue with a film, less one extra column: the refusal must come from the
        // check of the columns.
        QTest::newRow("colonne manquante")
            << "catalogue" << settings + films + QStringLiteral("ALTER TABLE Films DROP COLUMN col9;")
            << int(Save::NotACatalogue);
    }

    void restoreRefusesWhatIsNoCatalogue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, content);
        QFETCH(int, error);
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("pas une liste.mdb"));
        if (kind == QLatin1String("bytes"))
            QVERIFY(writeFile(backup, content.toUtf8()));
        else if (kind == QLatin1String("sqlite"))
            QVERIFY(runSqlite(backup, content));
        else if (kind == QLatin1String("catalogue"))
            QVERIFY(createCatalogue(backup, content));
        const QByteArray before = bytesOf(catalogue.databasePath());

        frmcopie dialog(*liste);
        dialog.show();
        // The blank after the name must be ignored when the file is looked for, yet kept when the
        // path is stored.
        dialog.Text2()->setText(backup + QStringLiteral(" "));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        dialog.Command3_Click();

        const auto shown = MessageBox::takeShown();
        // The question comes first and is answered Yes; the outcome with the error code is the
        // second box.
        QCOMPARE(shown.size(), 2);
        verifyOutcome(shown.at(1), errorText(error));
        QVERIFY(!dialog.isVisible());
        // A refused backup must leave nothing behind: same bytes, no staged file, and a list that
        // is still open with its films in order.
        QCOMPARE(bytesOf(catalogue.databasePath()), before);
        QVERIFY(leftovers(catalogue.folder()).isEmpty());
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
        QCOMPARE(titles(*liste), (QStringList{"Alien", "Brazil", "Ran", "Zorro"}));
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("A")), backup + QStringLiteral(" "));
    }

    // A backup kept by the earlier program, in the Access format: converted
    // whole, then restored as any backup; a file that cannot be converted
    // replaces nothing. Each fixture is read back by mdbtools first.
    void restoreConvertsAnAccessBackup_data()
    {
        // The column told holds a fragment of the second message; when it is empty, the outcome
        // box is expected to stand alone.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("told");
        QTest::newRow("Jet 3") << "jet3" << int(Save::NoError) << "9 films repris du fichier Access";
        QTest::newRow("Jet 4, no settings")
            << "jet4-no-settings" << int(Save::NoError) << "réglages par défaut";
        QTest::newRow("password") << "bad-password" << int(Save::AccessNotConverted) << "mot de passe";
        QTest::newRow("no title") << "jet4-no-title" << int(Save::AccessNotConverted) << "colonne « Titre »";
        // This file converts, but the result holds no film and is refused with the same code as an
        // SQLite backup without films.
        QTest::newRow("no film") << "jet4-empty-films" << int(Save::NotACatalogue) << "";
    }

    void restoreConvertsAnAccessBackup()
    {
        QFETCH(QString, fixture);
        QFETCH(int, error);
        QFETCH(QString, told);
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The result is dereferenced directly, so the names in the rows must be ones that
        // Jet::fixture knows.
        const Jet::Fixture made = *Jet::fixture(fixture);
        QString reason;
        const QString backup = Jet::makeFixture(made, m_elsewhere->path(), &reason);
        QVERIFY2(!backup.isEmpty(), qPrintable(reason));
        QVERIFY2(Jet::checkWithMdbtools(backup, made.options.version, made.tables, &reason),
                 qPrintable(reason));
        // Compared again after the restore, because conversion has to work from the backup without
        // altering it.
        const QByteArray access = bytesOf(backup);
        const QByteArray before = bytesOf(catalogue.databasePath());

        QCOMPARE(CatalogueTransfer::restore(*liste, backup, catalogue.databasePath(), nullptr), error);
        const auto shown = MessageBox::takeShown();
        // The direct call asks for no confirmation, unlike the dialog's button, so the outcome is
        // the first box and the conversion message, if any, the second.
        QCOMPARE(shown.size(), told.isEmpty() ? 1 : 2);
        verifyOutcome(shown.first(), error == Save::NoError ? QStringLiteral("Fichier copié avec succès")
                                                            : errorText(error));
        if (!told.isEmpty())
            QVERIFY2(shown.last().text.contains(told), qPrintable(shown.last().text));
        QCOMPARE(bytesOf(backup), access);
        QVERIFY(leftovers(catalogue.folder()).isEmpty());
        if (error != Save::NoError) {
            QCOMPARE(bytesOf(catalogue.databasePath()), before);
            QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
            return;
        }
        // The expected count comes from the fixture's definition, so the check follows the fixture
        // if films are added to it.
        const qsizetype films = made.table(QStringLiteral("Films"))->rowCount();
        QCOMPARE(liste->filmCountText(), QString::number(films));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), films);
        // The ligatures and the long dash lie outside Latin-1, so this title shows whether the
        // Access text was decoded properly as well as whether the rows arrived.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT Titre FROM Films WHERE \"Numéro\" = 2")).toString(),
                 QStringLiteral("Cœur de pirate — Œuvre complète"));
    }

    void restoreReplacesTheListShownByTheMainWindow()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("sauvegarde du 1er mai.mdb"));
        // The backup shows the first of its nine extra columns and names it Réalisateur, which
        // differs from the running list. The grid must take its layout from the backup and not
        // keep the old one.
        QVERIFY(createCatalogue(backup,
                                TestCatalogue::settingsSql({"1", "0", "0", "0", "0", "0", "0", "0", "0"}, {},
                                                           {QStringLiteral("Réalisateur")}) +
                                    TestCatalogue::filmsSql({QStringLiteral("Metropolis|2H33|2"),
                                                             QStringLiteral("Nosferatu|1H34|1"),
                                                             QStringLiteral("Les Temps modernes|1H27|1")})));
        // A change still pending on the old list. It must not be written into the restored
        // catalogue, where nom3 is expected to read Col3 at the end.
        TestCatalogue::setSetting(*liste, QStringLiteral("nom3"), QStringLiteral("avant la restauration"));

        frmcopie dialog(*liste);
        dialog.Text2()->setText(backup);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        dialog.Command3_Click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        verifyOutcome(shown.at(1), QStringLiteral("Fichier copié avec succès"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
        QCOMPARE(titles(*liste), (QStringList{"Les Temps modernes", "Metropolis", "Nosferatu"}));
        QCOMPARE(liste->extraColumns()[0].nom, QStringLiteral("Réalisateur"));
        DataGrid& grid = liste->DataGrid1();
        // Indexes run from 0 to 21. The nine extra columns take 13 to 21, since 13 + 8 = 21 is
        // Col9; the first flag is 1, so 13 is visible, and the second is 0, so 14 is hidden.
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(grid.columnCaption(21), QStringLiteral("Col9"));
        QVERIFY(grid.isColumnVisible(13) && !grid.isColumnVisible(14));
        QCOMPARE(grid.columnCaption(13), QStringLiteral("Réalisateur"));
        QVERIFY(leftovers(catalogue.folder()).isEmpty());

        QVERIFY(liste->storePendingSettings());
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 3);
        // The path used for the restore is stored in the restored catalogue, not in the one it
        // replaced.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT A FROM \"Données\"")).toString(), backup);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT nom3 FROM \"Données\"")).toString(),
                 QStringLiteral("Col3"));
    }

    // Record locks end with any descriptor of the file: another program trying
    // to write in the moment before the replacement must still find it held.
    void restoreHoldsTheCatalogueUntilItIsReplaced()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("copie.mdb"));
        QVERIFY(createCatalogue(backup, metropolisOnly));
        QString intruder;
        // The hook runs inside restore(), just before the replacement. The write comes from a
        // separate process because record locks belong to a process and would not stop another
        // attempt from this one.
        CatalogueTransfer::setBeforeReplaceForTests([&catalogue, &intruder] {
            QProcess sqlite;
            sqlite.setProcessChannelMode(QProcess::MergedChannels);
            sqlite.start(
                QStringLiteral("sqlite3"),
                {catalogue.databasePath(), QStringLiteral("INSERT INTO Films (Titre) VALUES ('intrus')")});
            sqlite.waitForFinished(60000);
            // Standard error is merged into the output, so the text contains SQLite's message that
            // the database is locked, along with the exit code.
            intruder = QString::number(sqlite.exitCode()) + QLatin1Char(' ') +
                       QString::fromUtf8(sqlite.readAll()).trimmed();
        });
        const int error = CatalogueTransfer::restore(*liste, backup, catalogue.databasePath(), nullptr);
        // The hook outlives this case and refers to its local variables, so it is removed before
        // the first comparison, which would leave the function on failure.
        CatalogueTransfer::setBeforeReplaceForTests({});
        MessageBox::takeShown();
        QCOMPARE(error, 0);
        QVERIFY2(intruder.contains(QStringLiteral("locked")), qPrintable(intruder));
        QCOMPARE(titles(*liste), QStringList{QStringLiteral("Metropolis")});
    }

    // From the closing of the list until the restored one is open, another
    // Pelirex is turned away, and so is an earlier version, which locks the
    // file alone; the program's next film then goes into the file at the path.
    void restoreKeepsTheListToItselfUntilItIsOpenAgain()
    {
        TestCatalogue catalogue(fourFilms);
        catalogue.registerHostDataSource();
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("copie.mdb"));
        QVERIFY(createCatalogue(backup, metropolisOnly));
        QStringList intruders;
        // Adds a line when an intruder gets in, so an empty list means that all were turned away.
        // The moment's name tells which attempt succeeded.
        const auto tryToOpen = [&catalogue, &intruders](const QString& moment) {
            QProcess other;
            catalogue.prepareHost(other);
            other.start();
            other.waitForFinished(60000);
            // Exit code 3 is the one that counts as turned away; any other is recorded together
            // with what the process printed.
            if (other.exitCode() != 3)
                intruders << moment + QStringLiteral(" : un autre Pelirex (") +
                                 QString::fromUtf8(other.readAllStandardOutput()).trimmed() +
                                 QLatin1Char(')');
            // LOCK_NB makes the attempt return at once. Obtaining the lock means that the file was
            // free, and closing the descriptor gives the lock up again.
            const int file = ::open(QFile::encodeName(catalogue.databasePath()).constData(), O_RDONLY);
            if (::flock(file, LOCK_EX | LOCK_NB) == 0)
                intruders << moment + QStringLiteral(" : une version antérieure");
            ::close(file);
        };
        // The two hooks surround the replacement: the first attempt meets the old file and the
        // second the new one, before the list is open again.
        CatalogueTransfer::setBeforeReplaceForTests([&tryToOpen] { tryToOpen(QStringLiteral("avant")); });
        CatalogueTransfer::setBeforeReopenForTests([&tryToOpen] { tryToOpen(QStringLiteral("après")); });
        const int error = CatalogueTransfer::restore(*liste, backup, catalogue.databasePath(), nullptr);
        CatalogueTransfer::setBeforeReplaceForTests({});
        CatalogueTransfer::setBeforeReopenForTests({});
        MessageBox::takeShown();
        QCOMPARE(error, 0);
        QVERIFY2(intruders.isEmpty(), qPrintable(intruders.join(QLatin1Char('\n'))));
        // A third attempt after restore() has returned: the reopened list must hold its file just
        // as it did before.
        tryToOpen(QStringLiteral("ensuite"));
        QVERIFY2(intruders.isEmpty(), qPrintable(intruders.join(QLatin1Char('\n'))));

        // The film goes in through the running list and is read back through the path. A list
        // still attached to the replaced file would keep it out of the file found there.
        Film film{0, QStringLiteral("Nosferatu"), QStringLiteral("1H34"), QStringLiteral("1"), {}, {}};
        QVERIFY(liste->catalogue().addFilm(film));
        QCOMPARE(
            sqliteValue(catalogue.databasePath(), QStringLiteral("SELECT group_concat(Titre) FROM Films")),
            QStringLiteral("Metropolis,Nosferatu"));
    }

    // A catalogue of an earlier version comes back as an ordinary SQLite file;
    // settings that cannot be stored neither stop a backup nor a restore.
    void restoreConvertsAnEarlierCatalogueAndNeitherCopyWaitsForSettings()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The trigger makes every update of a settings row fail, so pending settings cannot be
        // stored from here on.
        QVERIFY(catalogue.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Données\" "
                                              "BEGIN SELECT RAISE(ABORT, 'réglages refusés'); END")));
        liste->Command7_Click();
        const QString copy = elsewhere(QStringLiteral("copie.mdb"));
        QCOMPARE(CatalogueTransfer::backUp(*liste, catalogue.databasePath(), copy, nullptr), 0);
        auto shown = MessageBox::takeShown();
        // The backup still succeeds, and a second box says that the settings are missing from the
        // copy. The copy therefore holds the value stored earlier, T in column C.
        QCOMPARE(shown.size(), 2);
        verifyOutcome(shown.at(0), QStringLiteral("Fichier copié avec succès"));
        QVERIFY2(shown.at(1).text.contains(QStringLiteral("ne figurent pas dans cette copie")),
                 qPrintable(shown.at(1).text));
        QCOMPARE(sqliteValue(copy, QStringLiteral("SELECT count(*) FROM Films")), QStringLiteral("4"));
        QCOMPARE(sqliteValue(copy, QStringLiteral("SELECT C FROM \"Données\"")), QStringLiteral("T"));

        const QString earlier = elsewhere(QStringLiteral("ancienne.mdb"));
        QVERIFY(createCatalogue(earlier, metropolisOnly));
        // The schema text is edited in place because runSqlite registers no collation called
        // FRENCH, which a CREATE TABLE naming it would require. The column "Titre TEXT" becomes
        // "Titre TEXT COLLATE FRENCH".
        QVERIFY(
            runSqlite(earlier, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                              "replace(sql, 'Titre TEXT', 'Titre TEXT COLLATE FRENCH') "
                                              "WHERE name = 'Films'")));
        // Confirms that the replacement matched the schema text; otherwise the check for a missing
        // COLLATE after the restore would prove nothing.
        QVERIFY(sqliteValue(earlier, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Films'"))
                    .contains(QStringLiteral("COLLATE FRENCH")));
        QCOMPARE(CatalogueTransfer::restore(*liste, earlier, catalogue.databasePath(), nullptr), 0);
        MessageBox::takeShown();
        QCOMPARE(titles(*liste), QStringList{QStringLiteral("Metropolis")});
        QVERIFY(!sqliteValue(catalogue.databasePath(),
                             QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Films'"))
                     .contains(QStringLiteral("COLLATE")));
        QCOMPARE(sqliteValue(catalogue.databasePath(), QStringLiteral("PRAGMA integrity_check")),
                 QStringLiteral("ok"));
    }

    void restoredListThatCannotOpenIsTakenBack()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString backup = elsewhere(QStringLiteral("abîmée.mdb"));
        // The first extra column has a null name. This passes the checks made before the
        // replacement, so the failure appears when the restored list is opened.
        QVERIFY(createCatalogue(backup, TestCatalogue::settingsSql({}, {}, {QString()}) +
                                            TestCatalogue::filmsSql({QStringLiteral("Metropolis|2H33|2")})));
        frmcopie dialog(*liste);
        dialog.Text2()->setText(backup);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        dialog.Command3_Click();

        const auto shown = MessageBox::takeShown();
        // Three boxes: the question, the outcome with its error code, and a critical notice that
        // the former list has been put back.
        QCOMPARE(shown.size(), 3);
        verifyOutcome(shown.at(1), errorText(Save::RestoredListUnreadable));
        QCOMPARE(shown.at(2).icon, MessageBox::Icon::Critical);
        QVERIFY(shown.at(2).text.contains(QStringLiteral("remise en place")));
        // The return must be complete: film count, displayed titles, all 22 grid columns and the
        // file on disk belong to the former catalogue, and no staged or set-aside file remains.
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
        QCOMPARE(titles(*liste), (QStringList{"Alien", "Brazil", "Ran", "Zorro"}));
        QCOMPARE(liste->DataGrid1().columnCount(), 22);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 4);
        QVERIFY(leftovers(catalogue.folder()).isEmpty());
    }
};

// The dialogs need a QApplication, which this macro creates before running the cases. The
// generated moc code is included below because the Q_OBJECT class is defined in a source file and
// has no header.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
