/*
 * Checks the dialog that edits an existing film: what it shows, what it writes, what it refuses,
 * and that it leaves the list and database alone when closed or when the database rejects the
 * write. Tests start the main window on their own catalogue, then open the dialog either through
 * the main window's button, with steps run by whenModal, or through openOn, which makes the same
 * preparations without blocking. Results are read from the database with storedFilm as well as
 * from the main window, so a change that reached only one of them shows up. The film must be
 * current before the dialog is filled, because filling reads the current film.
 */
#include "app/Liste.h"
#include "editing/Modif.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>

using namespace filmtest;

namespace
{

// Alien holds a director in col1 and a value in the inactive fourth column.
QString catalogueSql(const QString& b = QStringLiteral("i"))
{
    // The first list holds the visible settings of the extra columns, so "0" makes the fourth
    // inactive; b becomes field B, which decides whether the detail panel starts open. Extra
    // columns not named in the INSERT stay NULL, which lets tests tell an untouched field from a
    // stored blank.
    return TestCatalogue::settingsSql({"1", "1", "1", "0"}, {}, {}, b) +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Brazil|2H12|1")}) +
           QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\", col1, col4) "
                          "VALUES ('Alien', '1H57', '2', 'Ridley Scott', 'Vostfr');\n");
}

QString numberOf(const TestCatalogue& catalogue, const QString& titre)
{
    return catalogue.scalar(QStringLiteral("SELECT \"Numéro\" FROM Films WHERE Titre = ?"), {titre})
        .toString();
}

// Positions in the result: 0 title, 1 running time, 2 CD count, then 3 to 11 for col1 to col9, so
// position 6 is col4. With no film of that number the list is empty.
QStringList storedFilm(const TestCatalogue& catalogue, const QString& number)
{
    return catalogue
        .rows(QStringLiteral(
                  "SELECT Titre, \"Durée\", \"Nb CD\", col1, col2, col3, col4, col5, col6, col7, col8, "
                  "col9 FROM Films WHERE \"Numéro\" = ?"),
              {number})
        .value(0);
}

// Selects through the view, as a user would, so that the main window makes the film current
// itself. A failed comparison here marks the test as failed but returns only from this helper; the
// caller goes on.
void selectFilm(Liste& liste, const QString& titre)
{
    DataGrid& grid = liste.DataGrid1();
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row) {
        if (grid.cellText(row, 1) == titre)
            grid.view()->selectRow(row);
    }
    QCOMPARE(liste.catalogue().currentFilm().title, titre);
}

// A dialog opened on the given film as the main window opens it, but not modal.
std::unique_ptr<Modif> openOn(Liste& liste, const QString& titre)
{
    // Selection has to come first: fillFromCurrentFilm takes whatever film is current at that
    // moment.
    selectFilm(liste, titre);
    auto dialog = std::make_unique<Modif>(liste, &liste);
    dialog->PrepareExtraRows();
    dialog->fillFromCurrentFilm();
    // Shown without exec, so the test keeps control, and a later isVisible() tells whether a
    // button closed the dialog.
    dialog->show();
    return dialog;
}

} // namespace

class TestModif : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okWritesEveryFieldIntoTheSameFilm()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Taken before the title changes, so that the row can be found again afterwards and proved
        // to be the same film.
        const QString alien = numberOf(catalogue, QStringLiteral("Alien"));
        selectFilm(*liste, QStringLiteral("Alien"));
        whenModal<Modif>([](Modif& dialog) {
            QCOMPARE(dialog.focusWidget(), button(&dialog, QStringLiteral("Command2")));
            QCOMPARE(box(&dialog, QStringLiteral("titre"))->text(), QStringLiteral("Alien"));
            QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), QStringLiteral("1H57"));
            QCOMPARE(nombre(&dialog)->currentText(), QStringLiteral("2"));
            QCOMPARE(box(&dialog, QStringLiteral("Text1"))->text(), QStringLiteral("Ridley Scott"));
            QLineEdit* text4 = box(&dialog, QStringLiteral("Text4"));
            QCOMPARE(text4->text(), QStringLiteral("Vostfr"));
            // The value of an inactive column is displayed but cannot be edited. It must still
            // survive the save, as the stored row shows below.
            QVERIFY(!text4->isEnabled());
            QCOMPARE(box(&dialog, QStringLiteral("Text2"))->text(), QString());

            QLineEdit* titre = box(&dialog, QStringLiteral("titre"));
            titre->setText(QStringLiteral("Alien, le huitième passager"));
            box(&dialog, QStringLiteral("Text1"))->clear();
            button(&dialog, QStringLiteral("Command2"))->click();
            QVERIFY(!dialog.isVisible());
        });
        // Returns only once the dialog has closed, so the steps above have already run when the
        // checks below begin.
        liste->button(QStringLiteral("Command4"))->click();

        QVERIFY(MessageBox::takeShown().isEmpty());
        // Fields left empty in the dialog are stored as a single blank: col1, just cleared, and
        // also col2, which was NULL before. Only col4 keeps a value.
        QCOMPARE(storedFilm(catalogue, alien), (QStringList{"Alien, le huitième passager", "1H57", "2", " ",
                                                            " ", " ", "Vostfr", " ", " ", " ", " ", " "}));
        // Still three films: the save changed the row and did not add one.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 3);
        QCOMPARE(liste->DataGrid1().cellText(0, 1), QStringLiteral("Alien, le huitième passager"));

        // The emptied value comes back as the blank it was stored as.
        const auto again = openOn(*liste, QStringLiteral("Alien, le huitième passager"));
        QCOMPARE(box(again.get(), QStringLiteral("Text1"))->text(), QStringLiteral(" "));
    }

    // Numbers that say nothing of the row (another tool's table, with the
    // number as a plain column) and a title far longer than a box takes by
    // default: the film shown is the one written, and what was not edited
    // stays exactly as it was.
    void writesTheFilmItShowsAndOnlyWhatWasEdited()
    {
        if (TestCatalogue::onServer())
            QSKIP("films that share one number exist only in a file; a server keys films by it");
        // 40003 characters, more than the 32767 a QLineEdit takes by default. The ending "fin"
        // would be lost if the box cut the title.
        const QString longTitle = QString(40000, QLatin1Char('x')) + QStringLiteral("fin");
        // Order matters: the table is rebuilt without a key on the number, then filled, then all
        // films get number 7. With a primary key the shared number would be refused.
        TestCatalogue catalogue(
            QStringLiteral(
                "DROP TABLE Films;\n"
                "CREATE TABLE Films (\"Numéro\" INTEGER, Titre TEXT, \"Durée\" TEXT, \"Nb CD\" TEXT, "
                "col1 TEXT, col2 TEXT, col3 TEXT, col4 TEXT, col5 TEXT, col6 TEXT, col7 TEXT, col8 "
                "TEXT, col9 TEXT);\n") +
            catalogueSql() + QStringLiteral("UPDATE Films SET \"Numéro\" = 7;\n") +
            QStringLiteral("UPDATE Films SET Titre = '%1' WHERE Titre = 'Zorro';\n").arg(longTitle));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto brazil = openOn(*liste, QStringLiteral("Brazil"));
        // All three films bear number 7, so a write aimed by number would change Zorro and Alien
        // too; the rows read below show that it does not.
        box(brazil.get(), QStringLiteral("duree"))->setText(QStringLiteral("2H22"));
        button(brazil.get(), QStringLiteral("Command2"))->click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        // The row order of the file is the insertion order: 0 is Zorro, 1 is Brazil, 2 is Alien.
        const QString films = QStringLiteral("SELECT Titre, \"Durée\" FROM Films ORDER BY rowid");
        QCOMPARE(catalogue.rows(films).value(1), (QStringList{"Brazil", "2H22"}));
        QCOMPARE(catalogue.rows(films).value(2), (QStringList{"Alien", "1H57"}));

        const auto zorro = openOn(*liste, longTitle);
        QCOMPARE(box(zorro.get(), QStringLiteral("titre"))->text(), longTitle);
        box(zorro.get(), QStringLiteral("duree"))->setText(QStringLiteral("0H55"));
        button(zorro.get(), QStringLiteral("Command2"))->click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(catalogue.rows(films).value(0), (QStringList{longTitle, "0H55"}));
    }

    void refusedEntriesThenCorrectionWriteIntoTheOpenedFilm()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = openOn(*liste, QStringLiteral("Brazil"));
        QToolButton* ok = button(dialog.get(), QStringLiteral("Command2"));
        QLineEdit* titre = box(dialog.get(), QStringLiteral("titre"));
        QLineEdit* duree = box(dialog.get(), QStringLiteral("duree"));

        titre->clear();
        // The focus is put on the button first, to show that the refusal of an incomplete entry
        // leaves it there.
        ok->setFocus();
        ok->click();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Renseignez au moins le titre, la durée et le nombre de CD"));
        QCOMPARE(shown.first().title, QStringLiteral("Données incomplètes"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Question);
        QCOMPARE(dialog->focusWidget(), ok);

        titre->setText(QStringLiteral("Brazil (version longue)"));
        duree->setText(QStringLiteral("2H6"));
        ok->click();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Tapez la durée sous la forme 'heuresHminutes'   Exemple : 1H45"));
        QCOMPARE(shown.first().title, QStringLiteral("Format incompatible"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        // Unlike the incomplete entry, a bad running time moves the focus to its box. The text
        // "2H6" is kept for correction.
        QCOMPARE(dialog->focusWidget(), duree);
        QCOMPARE(duree->text(), QStringLiteral("2H6"));
        QVERIFY(dialog->isVisible());
        // The old title is still stored, so neither refused attempt has written anything.
        QCOMPARE(
            catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Brazil'")).toInt(), 1);

        // Whatever the list has done meanwhile, the film opened is the one written.
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        // Under the running time sort row 0 is Zorro at 0H50, so Brazil is no longer the current
        // film when OK is pressed.
        liste->DataGrid1().view()->selectRow(0);
        duree->setText(QStringLiteral("2H26"));
        ok->click();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(
            storedFilm(catalogue, numberOf(catalogue, QStringLiteral("Brazil (version longue)"))).mid(0, 3),
            (QStringList{"Brazil (version longue)", "2H26", "1"}));
        // Zorro was current during the save. Its col1 is still empty; had the dialog written into
        // it, the field would hold a blank.
        QCOMPARE(storedFilm(catalogue, numberOf(catalogue, QStringLiteral("Zorro"))).mid(0, 4),
                 (QStringList{"Zorro", "0H50", "1", QString()}));
        // The save keeps the sort chosen while the dialog was open.
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
    }

    void closingWritesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Échap") << "Échap";
        QTest::newRow("Annuler") << "Annuler";
        QTest::newRow("case de fermeture") << "case";
    }

    void closingWritesNothing()
    {
        QFETCH(QString, way);
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = openOn(*liste, QStringLiteral("Alien"));
        const int current = liste->catalogue().films().currentRow();
        box(dialog.get(), QStringLiteral("titre"))->setText(QStringLiteral("Aliens"));
        box(dialog.get(), QStringLiteral("Text1"))->clear();
        // Escape is sent to the title box, where a user would be typing, so it has to travel from
        // there to the dialog.
        if (way == QLatin1String("Échap"))
            QTest::keyClick(box(dialog.get(), QStringLiteral("titre")), Qt::Key_Escape);
        else if (way == QLatin1String("Annuler"))
            button(dialog.get(), QStringLiteral("Command1"))->click();
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        // Looking the film up by its old title already fails if the new title was written;
        // position 3 is col1, which the dialog had cleared.
        QCOMPARE(storedFilm(catalogue, numberOf(catalogue, QStringLiteral("Alien"))).value(3),
                 QStringLiteral("Ridley Scott"));
        QCOMPARE(liste->catalogue().currentFilm().title, QStringLiteral("Alien"));
        QCOMPARE(liste->catalogue().films().currentRow(), current);
        QVERIFY(!liste->catalogue().hasPendingFilmChanges());
    }

    void refusedSaveIsExplainedAndKeepsTheEntry()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // From here an UPDATE on the film table fails with this text, while reading still works,
        // so the dialog can be opened and filled.
        QVERIFY(catalogue.refuseWrites(QStringLiteral("Films"), QStringLiteral("UPDATE"),
                                       QStringLiteral("modification interdite")));
        const auto dialog = openOn(*liste, QStringLiteral("Alien"));
        box(dialog.get(), QStringLiteral("titre"))->setText(QStringLiteral("Aliens"));
        button(dialog.get(), QStringLiteral("Command2"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le film n'a pas pu être enregistré :\r\n")),
                 qPrintable(shown.first().text));
        QVERIFY(shown.first().text.contains(QStringLiteral("modification interdite")));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY(dialog->isVisible());
        QCOMPARE(box(dialog.get(), QStringLiteral("titre"))->text(), QStringLiteral("Aliens"));
        // A refused write must leave nothing behind in the list held in memory, or a later save
        // could carry it along.
        QVERIFY(!liste->catalogue().hasPendingFilmChanges());
        const Film held = liste->catalogue().currentFilm();
        QCOMPARE(held.title, QStringLiteral("Alien"));
        // A save turns an empty field into a blank, so a null here proves that the refused values
        // were withdrawn from the film as a whole, not just its title.
        QVERIFY(held.extras[1].isNull());

        QVERIFY(catalogue.allowWrites(QStringLiteral("Films")));
        // The same dialog and the same entry, pressed again without retyping: the refusal must not
        // have spoilt its link to the film.
        button(dialog.get(), QStringLiteral("Command2"))->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(storedFilm(catalogue, numberOf(catalogue, QStringLiteral("Aliens"))).value(6),
                 QStringLiteral("Vostfr"));
    }

    void fillLeavesUnreadableValuesAsLoaded()
    {
        TestCatalogue catalogue(TestCatalogue::settingsSql() +
                                QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\", col1, col2) "
                                               "VALUES (NULL, NULL, NULL, '', 'Drame');\n"));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Neither shown nor given its extra rows, so the values below come from construction and
        // the fill alone.
        Modif dialog(*liste, liste.get());
        dialog.fillFromCurrentFilm();
        QCOMPARE(box(&dialog, QStringLiteral("titre"))->text(), QString());
        QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), QString());
        // A NULL count leaves the "1" that the box was built with, while the NULL title and
        // running time leave their boxes empty.
        QCOMPARE(nombre(&dialog)->currentText(), QStringLiteral("1"));
        QCOMPARE(box(&dialog, QStringLiteral("Text1"))->text(), QString());
        QCOMPARE(box(&dialog, QStringLiteral("Text2"))->text(), QStringLiteral("Drame"));
    }

    void withoutACurrentFilmTheDialogDoesNotOpen()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // A server keeps one film itself: this list lost that rule, as a list
        // emptied by hand in the database would have.
        if (TestCatalogue::onServer())
            QVERIFY(catalogue.exec(QStringLiteral("DROP TRIGGER \"Un film reste\" ON \"Versions\"")));
        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films")));
        QVERIFY(liste->catalogue().refreshFilms());
        // Starts as true, so it can become false only if the queued check ran and found no such
        // dialog.
        bool opened = true;
        whenModal<Modif>([](Modif&) {}, &opened);
        liste->Command4_Click();
        // With no dialog opened, no event loop has run yet. This wait gives the queued check its
        // turn before opened is read.
        QTest::qWait(0);
        QVERIFY(!opened);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Information);
    }

    void captionsAreAsDesigned_data()
    {
        Captions::addColumns();
        Captions::row("Modif", QStringLiteral("Modifier"));
        sharedCaptionRows();
        Captions::row("Command2", QStringLiteral("&OK"));
        Captions::toolTipRow("Command2", QStringLiteral("Valide et enregistre les modifications"));
        Captions::row("Command1", QStringLiteral("An&nuler"));
        Captions::toolTipRow("Command1",
                             QStringLiteral("Ferme la fenêtre sans enregistrer les modifications"));
    }

    void captionsAreAsDesigned()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Captions::verifyRow(Modif(*liste, liste.get()));
    }

    void buttonsPanelAndFocusOrderAsDesigned()
    {
        // Field B set to "v" opens the dialog with the detail panel shown; the extra boxes must be
        // visible to take the focus by Tab.
        TestCatalogue catalogue(catalogueSql(QStringLiteral("v")));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto dialog = openOn(*liste, QStringLiteral("Alien"));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

        QStringList order;
        // Each step notes the focused widget before pressing Tab, so the first name is where the
        // dialog opens.
        for (int step = 0; step < 11; ++step) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Text4 belongs to an inactive column and takes no focus.
        QCOMPARE(order, (QStringList{"Command2", "titre", "duree", "Command1", "nombre", "Text9", "Text8",
                                     "Text7", "Text6", "Text5", "Text3"}));
        // The focus passed through this box on the way and left the film's running time alone; the
        // dialog for a new film empties the box instead.
        QCOMPARE(box(dialog.get(), QStringLiteral("duree"))->text(), QStringLiteral("1H57"));

        // The panel was open, so this press closes it: the dialog shrinks to 2835 twips, the
        // buttons move up to 1920 and field B becomes "i".
        button(dialog.get(), QStringLiteral("Command4"))->click();
        QCOMPARE(dialog->height(), Twips::toPixelsY(2835));
        for (const char* name : {"Command1", "Command2", "Command4"})
            QCOMPARE(button(dialog.get(), QLatin1String(name))->y(), Twips::toPixelsY(1920));
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("B")), QStringLiteral("i"));
    }
};

QTEST_MAIN(TestModif)
#include "tst_modif.moc"
