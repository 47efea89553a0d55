/*
 * Runs the started program on a small disk of its own, makes its writes fail in one of three ways,
 * and checks what the user is told, that the stored films survive and, where possible, that the
 * same action succeeds once the fault is gone. init() builds the FaultyCatalogue for the current
 * data row, and cleanup() destroys it. In between, a test prepares its dialog or selection, calls
 * inject() just before the action, and calls clear() before it examines the stored catalogue.
 * init() itself fetches the "fault" column, so every test here needs a _data function that calls
 * addFaultRows().
 */
#include "app/Liste.h"
#include "backup/CatalogueTransfer.h"
#include "columns/frmcol.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "store/CatalogueMaker.h"
#include "store/DataControl.h"
#include "store/FailureReason.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/TestCatalogue.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace
{

// The tests rely on these exact films: row 0 of the grid is Alien, and an untouched catalogue
// counts 3.
const QString threeFilms =
    TestCatalogue::settingsSql() +
    TestCatalogue::filmsSql(
        {QStringLiteral("Alien|1H57|2"), QStringLiteral("Brazil|2H12|1"), QStringLiteral("Casino|2H58|2")});

// How a write can fail under the program's feet.
enum class Fault { ReadOnly, DiskFull, Locked };

// A started program on a catalogue of its own, with a fault that can be
// switched on and off. A file system cannot become read-only under an open
// file, so that fault is there from the start: the catalogue on a read-only medium.
struct FaultyCatalogue {
    // The catalogue is created on the disk while it can still be written; only then does the
    // callback given to start() make the disk read-only, for that one fault.
    explicit FaultyCatalogue(Fault kind) : fault(kind), disk(256 * 1024), catalogue(threeFilms, disk.path())
    {
        liste = catalogue.start([this](Liste&) {
            if (fault == Fault::ReadOnly)
                disk.setReadOnly(true);
        });
    }

    // What the user is told about the fault, in French, before the driver's own text.
    QString reason() const
    {
        // Locked leaves the switch and takes the Busy sentence at the end, which also gives the
        // function a return value on every path.
        switch (fault) {
        case Fault::ReadOnly:
            return FailureReason::sentence(FailureReason::Kind::ReadOnly);
        case Fault::DiskFull:
            return FailureReason::sentence(FailureReason::Kind::DiskFull);
        case Fault::Locked:
            break;
        }
        return FailureReason::sentence(FailureReason::Kind::Busy);
    }

    // Whether the program can write again once the fault is gone, in the same run.
    bool recovers() const { return fault != Fault::ReadOnly; }

    // Returns whether the fault is really in force. Tests verify the result, since otherwise they
    // could pass with nothing having gone wrong. The read-only case has nothing left to do, as the
    // constructor already set it up.
    bool inject()
    {
        switch (fault) {
        case Fault::ReadOnly:
            return true;
        case Fault::DiskFull:
            return disk.fill();
        case Fault::Locked:
            lock = std::make_unique<WriteLockHolder>(catalogue.databasePath());
            return lock->isHolding();
        }
        return false;
    }

    // Undoes all three faults whichever one is in force, so callers need not know which it was.
    // Lifting the read-only state does not make recovers() true: the running program is still not
    // expected to write again.
    void clear()
    {
        disk.setReadOnly(false);
        disk.freeSpace();
        lock.reset();
    }

    QString backupOf(const QString& folder) const
    {
        return QDir(folder).filePath(QStringLiteral("copie.mdb"));
    }

    // Asks the database itself, not the program, so the answer is what was stored and not what the
    // grid shows.
    int storedFilms() const { return catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(); }
    bool intact() const
    {
        return catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
    }

    // The order of these members matters. The catalogue is built from the path of the disk, so the
    // disk comes first; destruction runs backwards, releasing the lock, then the program, then the
    // catalogue, and the disk last, when nothing above uses it any more.
    Fault fault;
    ScratchDisk disk;
    TestCatalogue catalogue;
    std::unique_ptr<Liste> liste;
    std::unique_ptr<WriteLockHolder> lock;
};

void addFaultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("lecture seule") << Fault::ReadOnly;
    QTest::newRow("disque plein") << Fault::DiskFull;
    QTest::newRow("verrouillé") << Fault::Locked;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<FaultyCatalogue> m_world;

private Q_SLOTS:
    // Every case runs a started program on a catalogue of its own, under each fault.
    void init()
    {
        // Qt Test selects the data row before it calls init(), so the fault can be fetched here as
        // in a test function.
        QFETCH(Fault, fault);
        m_world = std::make_unique<FaultyCatalogue>(fault);
        // Without the rights to mount the disk the faults cannot be produced, so the row is
        // skipped instead of failing.
        if (!m_world->disk.isMounted())
            QSKIP("monter un petit système de fichiers demande les droits d'administrateur");
        QVERIFY(m_world->liste);
    }

    // Ends the program and releases the disk before the next row. Left to the assignment in
    // init(), the new world would be built while the old one still existed.
    void cleanup() { m_world.reset(); }

    void failedDeletionKeepsTheFilm_data() { addFaultRows(); }
    void failedDeletionKeepsTheFilm()
    {
        FaultyCatalogue& world = *m_world;
        world.liste->DataGrid1().view()->selectRow(0);
        QVERIFY(world.inject());
        // The answer must be queued before the click, because the deletion asks for confirmation.
        // That question is the first of the two boxes expected below, and the error is the second.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        world.liste->Command3_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).title, QStringLiteral("Erreur lors de l'effacement"));
        QVERIFY(shown.at(1).text.startsWith(
            QStringLiteral("Impossible d'effacer cette ligne, vérifiez que\r\n")));
        // The order is fixed: the general sentence, a blank line, the reason in French, a blank
        // line, then the technical detail, whose text begins with a bracket.
        QVERIFY2(shown.at(1).text.contains(QStringLiteral("\r\n\r\n") + world.reason() +
                                           QStringLiteral("\r\n\r\nDétail technique : [")),
                 qPrintable(shown.at(1).text));
        QCOMPARE(world.liste->filmCountText(), QStringLiteral("3"));
        world.clear();
        QCOMPARE(world.storedFilms(), 3);
        QVERIFY(world.intact());

        // Still usable afterwards: the same deletion now goes through.
        if (!world.recovers())
            return;
        // The row is not selected again: the refused deletion must have left the selection as it
        // was. One box this time, the question alone.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        world.liste->Command3_Click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(world.storedFilms(), 2);
    }

    void refusedNewFilmKeepsTheDialogAndWhatWasTyped_data() { addFaultRows(); }
    void refusedNewFilmKeepsTheDialogAndWhatWasTyped()
    {
        FaultyCatalogue& world = *m_world;
        Nouv dialog(*world.liste);
        dialog.PrepareExtraRows();
        dialog.show();
        auto* titre = dialog.findChild<QLineEdit*>(QStringLiteral("titre"));
        // Typed before the fault is injected, so that only the save meets it.
        titre->setText(QStringLiteral("Le Mépris"));
        QVERIFY(world.inject());
        dialog.Command2_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le film n'a pas pu être enregistré :\r\n") +
                                               world.reason() +
                                               QStringLiteral("\r\n\r\nDétail technique : ")),
                 qPrintable(shown.first().text));
        QVERIFY(dialog.isVisible());
        QCOMPARE(titre->text(), QStringLiteral("Le Mépris"));
        // The refused film must not linger in the record set as an extra row: still 3, not 4.
        QCOMPARE(world.liste->catalogue().filmsControl().Recordset().RecordCount(), 3);
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.storedFilms(), 3);
        if (!world.recovers())
            return;
        // The same dialog is used again with nothing retyped, which shows that what it kept is
        // enough to store the film.
        dialog.Command2_Click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(world.storedFilms(), 4);
    }

    void refusedChangeKeepsTheDialogAndTheStoredFilm_data() { addFaultRows(); }
    void refusedChangeKeepsTheDialogAndTheStoredFilm()
    {
        FaultyCatalogue& world = *m_world;
        // fillFromCurrentFilm() takes the film selected here, and row 0 is Alien.
        world.liste->DataGrid1().view()->selectRow(0);
        Modif dialog(*world.liste);
        dialog.PrepareExtraRows();
        dialog.fillFromCurrentFilm();
        dialog.show();
        auto* titre = dialog.findChild<QLineEdit*>(QStringLiteral("titre"));
        QCOMPARE(titre->text(), QStringLiteral("Alien"));
        titre->setText(QStringLiteral("Aliens"));
        QVERIFY(world.inject());
        dialog.Command2_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY2(shown.first().text.contains(world.reason()), qPrintable(shown.first().text));
        QVERIFY(dialog.isVisible());
        QCOMPARE(titre->text(), QStringLiteral("Aliens"));
        // The dialog keeps the new title while the grid goes on showing the stored one, so the
        // list never presents a change that was refused.
        QCOMPARE(world.liste->DataGrid1().cellText(0, 1), QStringLiteral("Alien"));
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Alien'"))
                     .toInt(),
                 1);
        if (!world.recovers())
            return;
        dialog.Command2_Click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(world.catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Aliens'"))
                     .toInt(),
                 1);
    }

    void columnSettingsThatCannotBeStoredAreSaid_data() { addFaultRows(); }
    void columnSettingsThatCannotBeStoredAreSaid()
    {
        FaultyCatalogue& world = *m_world;
        frmcol dialog(*world.liste);
        dialog.show();
        dialog.findChild<QComboBox*>(QStringLiteral("Nom1"))->setEditText(QStringLiteral("Réalisatrice"));
        QVERIFY(world.inject());
        dialog.Command2_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY2(shown.first().text.contains(world.reason()), qPrintable(shown.first().text));
        // Unlike a refused film, a refused caption stays in use in the grid; only the stored value
        // is still the old "Col1". It is held as a pending setting, which storePendingSettings()
        // writes below.
        QCOMPARE(world.liste->DataGrid1().columnCaption(13), QStringLiteral("Réalisatrice"));
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.catalogue.scalar(QStringLiteral("SELECT nom1 FROM \"Données\"")).toString(),
                 QStringLiteral("Col1"));
        if (!world.recovers())
            return;
        // Not dropped: stored with the next save of the settings row.
        QVERIFY(world.liste->storePendingSettings());
        QCOMPARE(world.catalogue.scalar(QStringLiteral("SELECT nom1 FROM \"Données\"")).toString(),
                 QStringLiteral("Réalisatrice"));
    }

    void settingsThatCannotBeStoredAtExitAreSaid_data() { addFaultRows(); }
    void settingsThatCannotBeStoredAtExitAreSaid()
    {
        FaultyCatalogue& world = *m_world;
        // Changes a setting, so that closing has something to store; this is the "D" found in
        // column C at the end.
        world.liste->Command7_Click();
        QVERIFY(world.inject());
        world.liste->close();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(
            QStringLiteral("Les réglages de la liste n'ont pas pu être enregistrés")));
        QVERIFY2(shown.first().text.contains(world.reason()), qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.storedFilms(), 3);
        // The change is still pending, not dropped: the next attempt stores it.
        if (!world.recovers())
            return;
        // The list object outlives close(), so its pending settings can still be stored from here.
        QVERIFY(world.liste->storePendingSettings());
        QCOMPARE(world.catalogue.scalar(QStringLiteral("SELECT C FROM \"Données\"")).toString(),
                 QStringLiteral("D"));
    }

    // The backup goes to the faulty medium; a held write lock is on the catalogue.
    void backupUnderFaultsNeverLeavesAHalfCopy_data() { addFaultRows(); }
    void backupUnderFaultsNeverLeavesAHalfCopy()
    {
        FaultyCatalogue& world = *m_world;
        QTemporaryDir elsewhere;
        // Read-only and full disk strike the destination, so the copy goes to that disk. The lock
        // is held on the catalogue, so there the copy goes to an ordinary folder and the source is
        // what is under strain.
        const QString destination =
            world.backupOf(world.fault == Fault::Locked ? elsewhere.path() : world.disk.path());
        QVERIFY(world.inject());
        const int error =
            CatalogueTransfer::backUp(*world.liste, world.catalogue.databasePath(), destination, nullptr);
        const auto shown = MessageBox::takeShown();
        QVERIFY(!shown.isEmpty());
        // Either outcome is accepted under a fault, but nothing in between: a result of 0 needs a
        // sound copy with all 3 films, and an error needs no file at the destination.
        if (error == 0) {
            // Settings pending since start-up that the fault kept out are said to be missing.
            QCOMPARE(shown.first().text, QStringLiteral("Fichier copié avec succès"));
            QVERIFY(shown.size() == 1 ||
                    shown.last().text.contains(QStringLiteral("ne figurent pas dans cette copie")));
            // Made only to get a path and the query helpers. Its own file is removed first because
            // QFile::copy() refuses to overwrite an existing one.
            TestCatalogue copy(QStringLiteral("SELECT 1;"));
            QVERIFY(QFile::remove(copy.databasePath()));
            QVERIFY(QFile::copy(destination, copy.databasePath()));
            QCOMPARE(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 3);
        } else {
            // The last box carries the very number that was returned; other boxes may come before
            // it.
            QCOMPARE(shown.last().text, QStringLiteral("ERREUR N° %1").arg(error));
            QVERIFY(!QFile::exists(destination));
        }
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.storedFilms(), 3);
    }

    void restoreUnderFaultsNeverDestroysTheCatalogue_data() { addFaultRows(); }
    void restoreUnderFaultsNeverDestroysTheCatalogue()
    {
        FaultyCatalogue& world = *m_world;
        QTemporaryDir elsewhere;
        const QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("copie.mdb"));
        // A single film, so the two lists can be told apart by count: 1 would mean that the
        // restore went through, 3 that the catalogue was kept.
        QVERIFY(createCatalogue(backup, TestCatalogue::settingsSql() +
                                            TestCatalogue::filmsSql({QStringLiteral("Restauré|1H00|1")})));
        // Nothing pending: the restore itself must see the danger.
        QVERIFY(world.fault == Fault::ReadOnly || world.liste->storePendingSettings());
        QVERIFY(world.inject());
        const int error =
            CatalogueTransfer::restore(*world.liste, backup, world.catalogue.databasePath(), nullptr);
        // Empties the record of boxes so that these do not turn up in the next test; only the
        // returned error matters here.
        MessageBox::takeShown();
        QVERIFY2(error != 0, "a restore over a catalogue that cannot be replaced safely must be refused");
        world.clear();
        QVERIFY(world.intact());
        QCOMPARE(world.storedFilms(), 3);
        // The window must agree with the file: after the refusal it still shows the old list, not
        // an empty one or that of the backup.
        QCOMPARE(world.liste->filmCountText(), QStringLiteral("3"));
        QCOMPARE(world.catalogue.rows(QStringLiteral("SELECT Titre FROM Films ORDER BY rowid")).size(), 3);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
