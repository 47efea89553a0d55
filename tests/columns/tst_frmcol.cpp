/*
 * Runs the column dialog frmcol against a real main window and checks the results in three places:
 * the settings row in the database file, the main window's own copy of that row, and the columns
 * of the grid. A test builds a TestCatalogue from SQL, starts a Liste on it, opens a frmcol on
 * that Liste and drives its boxes with simulated keys and clicks. The helpers read the three
 * places in one shared field order, so their lists can be compared directly. Messages are
 * collected through MessageBox::takeShown, which the tests read after the action that should, or
 * should not, have produced one.
 */
#include "app/Liste.h"
#include "columns/ColumnWidth.h"
#include "columns/frmcol.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "tests/support/Captions.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace
{

// The nine extra columns follow these, so extra column i sits at grid index designColumns + i - 1
// (13 to 21) and a complete grid has 22 columns.
constexpr int designColumns = 13;

// These must stay in grid order. "Durée" at index 2 is also the stored name of extra column 3, and
// several tests depend on that clash.
const QStringList designCaptions = {"Numéro", "Titre", "Durée", "Nb CD", "col1", "col2", "col3",
                                    "col4",   "col5",  "col6",  "col7",  "col8", "col9"};

QString settingsFields()
{
    // Grouped by row: visible1, nom1, taille1, visible2 and so on. storedSettings and heldSettings
    // both take their order from here, which is what makes their results comparable.
    QStringList fields;
    for (int i = 1; i <= 9; ++i)
        fields << QStringLiteral("visible%1").arg(i) << QStringLiteral("nom%1").arg(i)
               << QStringLiteral("taille%1").arg(i);
    return fields.join(QLatin1Char(','));
}

// The 27 extra-column fields as the file holds them.
QStringList storedSettings(const TestCatalogue& catalogue)
{
    const auto rows = catalogue.rows(QStringLiteral("SELECT %1 FROM \"Données\"").arg(settingsFields()));
    // Anything other than exactly one settings row gives an empty list, so a missing or duplicated
    // row shows up as a mismatch against the 27 expected values.
    return rows.size() == 1 ? rows.first() : QStringList();
}

// The same fields as the main window's settings record set reads them.
QStringList heldSettings(Liste& liste)
{
    QStringList values;
    for (const QString& field : settingsFields().split(QLatin1Char(',')))
        values << TestCatalogue::setting(liste, field);
    return values;
}

// Caption, bound field, visibility and width on screen of every grid column.
QStringList gridColumns(DataGrid& grid)
{
    QStringList columns;
    for (int column = 0; column < grid.columnCount(); ++column) {
        const bool visible = grid.isColumnVisible(column);
        // A hidden column gets -1 in place of its on-screen size, so only its caption, field and
        // hidden state count. Extra column 2 of the fixture reads "Genre|col2|0|-1".
        columns << QStringLiteral("%1|%2|%3|%4")
                       .arg(grid.columnCaption(column), grid.columnDataField(column))
                       .arg(visible)
                       .arg(visible ? grid.view()->horizontalHeader()->sectionSize(column) : -1);
    }
    return columns;
}

// Everything the column dialog may change: the settings row as the file holds it, and the grid's columns.
struct ColumnState {
    // Build this before the dialog opens, since both members are snapshots taken at construction
    // and do not follow later changes.
    ColumnState(const TestCatalogue& catalogue, Liste& liste)
        : stored(storedSettings(catalogue)), grid(gridColumns(liste.DataGrid1()))
    {
    }
    QStringList stored;
    QStringList grid;
};

// A dialog that was refused or closed leaves the file, the main window's copy
// of the settings row and the grid as they were before it opened.
void verifyNothingChanged(const ColumnState& before, const TestCatalogue& catalogue, Liste& liste)
{
    // A failing QCOMPARE returns from this helper only. The failure is recorded, but the calling
    // test goes on with its next line.
    QCOMPARE(storedSettings(catalogue), before.stored);
    // The main window's copy is compared with the file's earlier content, so this also requires
    // that the two agreed before the dialog opened.
    QCOMPARE(heldSettings(liste), before.stored);
    QCOMPARE(gridColumns(liste.DataGrid1()), before.grid);
}

// Passing 0 gives the whole grid and passing designColumns gives the extra columns only, in grid
// order.
QStringList captionsFrom(DataGrid& grid, int first)
{
    QStringList captions;
    for (int column = first; column < grid.columnCount(); ++column)
        captions << grid.columnCaption(column);
    return captions;
}

// Column 1 is "Titre" in designCaptions. The rows come in the order the view's model shows them,
// so the result also reveals the current sort.
QStringList titles(DataGrid& grid)
{
    QStringList values;
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row)
        values << grid.cellText(row, 1);
    return values;
}

// Rows are numbered from 1 to 9, as in the object names, while the fixture lists start at 0. An
// unknown number gives a null pointer, which the callers do not test for.
QCheckBox* check(frmcol& dialog, int i)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i));
}

QComboBox* nom(frmcol& dialog, int i)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("Nom%1").arg(i));
}

QComboBox* taille(frmcol& dialog, int i)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("Taille%1").arg(i));
}

// The click is handled before this returns, so the tests can look at the messages, the file and
// the grid straight away.
void valider(frmcol& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
}

// One key press per character, accented letters included.
void type(QWidget* widget, const QString& text)
{
    // The character travels as the event's text with an unknown key code, because letters such as
    // "é" or "٣" have no plain key to press.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Replaces a box's text the way the user does: select all, then type.
void retype(QComboBox* box, const QString& text)
{
    box->lineEdit()->selectAll();
    // Backspace removes the selection by itself, so an empty text leaves the box empty. The tests
    // for missing names and widths rely on this.
    QTest::keyClick(box, Qt::Key_Backspace);
    type(box, text);
}

// Rows 2, 5 and 8 are inactive. Tests that edit one of them must check it first, because its boxes
// are disabled.
const QStringList visibleFlags = {"1", "0", "1", "1", "0", "1", "1", "0", "1"};
const QStringList storedWidths = {"1500", "2500", "500", "1000", "3000", "750", "1200", "900", "2000"};
// Two repeats matter here: "Genre" names rows 2 and 7, and "Durée" names row 3 as well as a design
// column. Changing them would empty the tests about columns that share a name.
const QStringList storedNames = {"Réalisateur", "Genre", "Durée",  "En prêt",    "Date",
                                 "Qualité",     "Genre", "Auteur", "Codec audio"};

QString catalogueSql()
{
    // The films are inserted in an order that matches neither sort: by title it is Alien, Brazil,
    // Zorro, and by duration Zorro, Brazil, Alien. Only Alien gets a col1 value, which lets a test
    // prove that a rebuilt column is still bound to its data.
    return TestCatalogue::settingsSql(visibleFlags, storedWidths, storedNames) +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Alien|1H57|2"),
                                    QStringLiteral("Brazil|1H05|1")}) +
           QStringLiteral("UPDATE Films SET col1 = 'Ridley Scott' WHERE Titre = 'Alien';");
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Every test makes its own catalogue, so none depends on what another stored. The
// dialog is declared after the Liste it refers to, and is therefore destroyed before it.
class TestFrmcol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widthConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<float>("twips");
        QTest::newRow("liste") << "1500" << true << 1500.0F;
        QTest::newRow("zéro") << "0" << true << 0.0F;
        QTest::newRow("zéros en tête") << "0007" << true << 7.0F;
        // 16777216 is 2 to the power 24, the end of the range in which a float holds every whole
        // number exactly. The next one, 16777217, would round back to 16777216, so it is expected
        // to be refused rather than changed.
        QTest::newRow("plus grand entier exact") << "16777216" << true << 16777216.0F;
        QTest::newRow("blancs autour") << " 1500 " << true << 1500.0F;
        QTest::newRow("décimale avec un point") << "1500.5" << true << 1500.5F;
        QTest::newRow("exposant") << "1e3" << true << 1000.0F;
        // In the refused rows the last value is only a filler, since the test compares the number
        // just for accepted texts.
        QTest::newRow("au-delà") << "16777217" << false << 0.0F;
        QTest::newRow("très long") << "99999999999999999999999" << false << 0.0F;
        QTest::newRow("vide") << "" << false << 0.0F;
        QTest::newRow("blancs seuls") << "   " << false << 0.0F;
        QTest::newRow("lettres") << "12abc" << false << 0.0F;
        QTest::newRow("signe") << "-5" << false << 0.0F;
        QTest::newRow("virgule") << "1,5" << false << 0.0F;
        QTest::newRow("infini") << "inf" << false << 0.0F;
        QTest::newRow("pas un nombre") << "nan" << false << 0.0F;
        // These characters are digits to Unicode but not ASCII digits, so a check based on
        // QChar::isDigit alone would let them through.
        QTest::newRow("chiffres arabes") << "١٥٠٠" << false << 0.0F;
        QTest::newRow("chiffres pleine chasse") << "１５" << false << 0.0F;
    }

    void widthConversion()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(float, twips);
        const std::optional<float> width = ColumnWidth::toTwips(text);
        QCOMPARE(width.has_value(), accepted);
        // A refused text leaves the optional empty, and reading its value would then be undefined.
        if (accepted)
            QCOMPARE(*width, twips);

        // One rule for both: start-up opens the list exactly when the width passes,
        // and the dialog then stores it again, in an inactive row too, without a word.
        QStringList widths = storedWidths;
        // Index 1 is row 2, which is inactive, so the width is checked at start-up and by Valider
        // even though its column is hidden.
        widths[1] = text;
        TestCatalogue catalogue(TestCatalogue::settingsSql(visibleFlags, widths, storedNames) +
                                TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2")}));
        const auto liste = catalogue.start();
        QCOMPARE(liste != nullptr, accepted);
        // Discards whatever start-up reported, so that the check after Valider sees the dialog's
        // messages only.
        MessageBox::takeShown();
        if (!accepted)
            return;
        frmcol dialog(*liste);
        dialog.show();
        QVERIFY(!taille(dialog, 2)->isEnabled());
        valider(dialog);
        QVERIFY(MessageBox::takeShown().isEmpty());
        // The text itself is expected back, not the number read from it: " 1500 " keeps its blanks
        // and "1e3" is not turned into 1000.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT taille2 FROM \"Données\"")).toString(), text);
    }

    void captionsAreAsDesigned_data()
    {
        Captions::addColumns();
        Captions::row("frmcol", QStringLiteral("Ajout / Suppression de colonnes"));
        Captions::row("Frame1", QStringLiteral("Paramètres des colonnes supplémentaires"));
        Captions::row("Label12", QStringLiteral("N°"));
        Captions::row("Label13", QStringLiteral("Active"));
        Captions::row("Label10", QStringLiteral("Titre de la colonne"));
        Captions::row("Label11", QStringLiteral("Largueur"));
        Captions::row("Label9", QStringLiteral("9"));
        Captions::row("Check9", QStringLiteral("Active"));
        Captions::toolTipRow("Nom9", QStringLiteral("Tapez ou sélectionnez un nom pour la colonne"));
        Captions::toolTipRow("Taille9", QStringLiteral("Tapez ou sélectionnez la largueur de la colonne"));
        // The ampersand belongs to the expected text. Qt takes the letter after it as the button's
        // Alt shortcut.
        Captions::row("Command2", QStringLiteral("&Valider"));
        Captions::row("Command1", QStringLiteral("&Fermer"));
    }

    void captionsAreAsDesigned()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Captions::verifyRow(frmcol(*liste));
    }

    void openingFillsTheRowsFromTheSettingsRow()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // A flag that is not a number, written but not yet saved, is read back as the settings row holds it.
        TestCatalogue::setSetting(*liste, QStringLiteral("visible4"), QStringLiteral("x"));
        // With the shared entries emptied, the names and widths checked below can only have been
        // filled in by opening the dialog.
        liste->extraColumns() = {};
        frmcol dialog(*liste);
        dialog.show();
        for (int i = 1; i <= 9; ++i) {
            // Row 4 is "1" in the fixture but now holds "x" in the main window's record, so it
            // must come up unchecked. The other rows follow their flag, as row 2 with "0" gives
            // false.
            const bool active = visibleFlags.at(i - 1) == QLatin1String("1") && i != 4;
            QCOMPARE(check(dialog, i)->isChecked(), active);
            QCOMPARE(nom(dialog, i)->isEnabled(), active);
            QCOMPARE(taille(dialog, i)->isEnabled(), active);
            QCOMPARE(nom(dialog, i)->currentText(), storedNames.at(i - 1));
            QCOMPARE(taille(dialog, i)->currentText(), storedWidths.at(i - 1));
            const ExtraColumnSetting& entry = liste->extraColumns()[static_cast<size_t>(i - 1)];
            QCOMPARE(entry.nom, storedNames.at(i - 1));
            QCOMPARE(entry.taille, storedWidths.at(i - 1));
        }
        // The entry keeps the raw text of the flag, although the check box treats it as inactive.
        QCOMPARE(liste->extraColumns()[3].visible, QStringLiteral("x"));
        QCOMPARE(nom(dialog, 1)->count(), 12);
        QCOMPARE(nom(dialog, 1)->itemText(7), QStringLiteral("Durée"));
        QCOMPARE(nom(dialog, 9)->itemText(11), QStringLiteral("Acteur principal"));
        QCOMPARE(taille(dialog, 5)->count(), 8);
        QCOMPARE(taille(dialog, 5)->itemText(7), QStringLiteral("15000"));

        // A disabled row keeps its texts; checking it enables both boxes again.
        check(dialog, 2)->click();
        QVERIFY(nom(dialog, 2)->isEnabled() && taille(dialog, 2)->isEnabled());
        check(dialog, 2)->click();
        QVERIFY(!nom(dialog, 2)->isEnabled() && !taille(dialog, 2)->isEnabled());
        QCOMPARE(nom(dialog, 2)->currentText(), QStringLiteral("Genre"));
    }

    void menuEntryOpensTheDialogModally()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QString shownName;
        bool modal = false;
        // The timer is set before the menu entry is triggered because a modal dialog runs its own
        // event loop and the trigger returns only once it closes. The callback runs inside that
        // loop, notes what it sees and presses Escape to end it. If no frmcol is active it leaves
        // modal false, and the check below fails.
        QTimer::singleShot(0, liste.get(), [&] {
            auto* dialog = qobject_cast<frmcol*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            modal = dialog->isModal() && dialog->parentWidget() == liste.get();
            shownName = nom(*dialog, 3)->currentText();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        liste->menuAction(QStringLiteral("personal"))->trigger();
        QVERIFY(modal);
        QCOMPARE(shownName, QStringLiteral("Durée"));
        QCOMPARE(liste->DataGrid1().columnCount(), 22);
    }

    void validerNeedsEveryNameAndWidth_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("isName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("nom vide, ligne inactive") << 2 << true << "" << true;
        QTest::newRow("largeur vide, ligne inactive") << 5 << false << "" << true;
        QTest::newRow("nom vide, ligne active") << 1 << true << "" << true;
        // Blanks count as a name: only a truly empty text is refused, and the blanks are stored as
        // typed.
        QTest::newRow("nom fait de blancs") << 2 << true << "   " << false;
    }

    void validerNeedsEveryNameAndWidth()
    {
        QFETCH(int, row);
        QFETCH(bool, isName);
        QFETCH(QString, text);
        QFETCH(bool, blocked);
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Taken before the dialog exists, so the row being checked and unchecked again must leave
        // no trace either.
        const ColumnState before(catalogue, *liste);
        frmcol dialog(*liste);
        dialog.show();
        // The user checks the row to edit it, then may uncheck it again.
        const bool wasActive = check(dialog, row)->isChecked();
        if (!wasActive)
            check(dialog, row)->click();
        // A disabled box ignores key presses, which is why an inactive row had to be checked
        // first. Unchecking it afterwards shows that inactive rows need their texts too.
        retype(isName ? nom(dialog, row) : taille(dialog, row), text);
        if (!wasActive)
            check(dialog, row)->click();

        valider(dialog);
        const auto shown = MessageBox::takeShown();
        if (!blocked) {
            QVERIFY(shown.isEmpty());
            QVERIFY(!dialog.isVisible());
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT nom%1 FROM \"Données\"").arg(row)).toString(),
                     text);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Toutes les colonnes doivent comporter un Titre et une largueur"));
        QCOMPARE(shown.first().title, QStringLiteral("Données incomplètes"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QCOMPARE(shown.first().buttons, MessageBox::Buttons::Ok);
        QVERIFY(dialog.isVisible());
        verifyNothingChanged(before, catalogue, *liste);
    }

    void inactiveColumnIsStoredWithZeroAndAddedHidden()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        {
            frmcol dialog(*liste);
            dialog.show();
            // Picks an entry from the list instead of typing it. This comes before the click on
            // the check box, while row 1 is still active.
            taille(dialog, 1)->setCurrentIndex(taille(dialog, 1)->findText(QStringLiteral("3000")));
            check(dialog, 1)->click();
            valider(dialog);
            QVERIFY(MessageBox::takeShown().isEmpty());
        }
        // typeof makes SQLite report how the flag is stored, so a text "0" would fail here
        // although it looks the same when read as a string.
        QCOMPARE(
            catalogue.rows(QStringLiteral("SELECT visible1, typeof(visible1), taille1 FROM \"Données\"")),
            (QList<QStringList>{{"0", "integer", "3000"}}));
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(grid.columnCaption(designColumns), QStringLiteral("Réalisateur"));
        QVERIFY(!grid.isColumnVisible(designColumns));
        // The hidden column already carries its width in twips, so it has the right size once
        // shown. The second dialog below confirms this in pixels.
        QCOMPARE(grid.columnWidth(designColumns), 3000.0);

        frmcol again(*liste);
        again.show();
        QVERIFY(!check(again, 1)->isChecked());
        check(again, 1)->click();
        valider(again);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT visible1 FROM \"Données\"")).toString(),
                 QStringLiteral("1"));
        QVERIFY(grid.isColumnVisible(designColumns));
        QCOMPARE(grid.view()->horizontalHeader()->sectionSize(designColumns), Twips::toPixelsX(3000));
    }

    void unchangedValiderRebuildsTheNineColumns()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        const QStringList stored = storedSettings(catalogue);
        const QStringList before = gridColumns(grid);
        QHeaderView* header = grid.view()->horizontalHeader();
        // Drags the first and last extra columns to widths that do not match the settings.
        // Otherwise a Valider that did nothing would pass the comparison with the earlier grid.
        header->resizeSection(designColumns, 17);
        header->resizeSection(designColumns + 8, 400);
        QVERIFY(gridColumns(grid) != before);

        frmcol dialog(*liste);
        dialog.show();
        valider(dialog);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!dialog.isVisible());
        // result() returns an int, and QCOMPARE needs both sides to have the same type.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        QCOMPARE(gridColumns(grid), before);
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(captionsFrom(grid, 0).mid(0, designColumns), designCaptions);
        QCOMPARE(captionsFrom(grid, designColumns), storedNames);
        for (int i = 1; i <= 9; ++i) {
            // Row 1 is grid column 13 and row 9 is column 21.
            const int column = designColumns + i - 1;
            QCOMPARE(grid.columnDataField(column), QStringLiteral("col%1").arg(i));
            QCOMPARE(grid.isColumnVisible(column), visibleFlags.at(i - 1) == QLatin1String("1"));
            // Hidden columns are skipped because the header reports a size of 0 for a hidden
            // section, whatever width was stored.
            if (grid.isColumnVisible(column))
                QCOMPARE(header->sectionSize(column), Twips::toPixelsX(storedWidths.at(i - 1).toDouble()));
        }
        // The film's row is looked up by title because it depends on the sort in force.
        QCOMPARE(grid.cellText(titles(grid).indexOf(QStringLiteral("Alien")), designColumns),
                 QStringLiteral("Ridley Scott"));
        QCOMPARE(storedSettings(catalogue), stored);
    }

    void removalSparesTheDesignDurationColumn()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        {
            // Extra column 3 is named "Durée", like the design column 3.
            frmcol dialog(*liste);
            dialog.show();
            // The old extra column "Durée" has to go while the design column with the same
            // caption, at index 2, stays. The checks below tell the two apart by position and
            // bound field.
            retype(nom(dialog, 3), QStringLiteral("Codec vidéo"));
            valider(dialog);
        }
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(captionsFrom(grid, 0).mid(0, designColumns), designCaptions);
        QCOMPARE(grid.columnDataField(2), QStringLiteral("Durée"));
        QVERIFY(grid.isColumnVisible(2));
        QCOMPARE(grid.columnCaption(designColumns + 2), QStringLiteral("Codec vidéo"));

        // An extra column that is missing from the grid takes no design column with it.
        {
            frmcol dialog(*liste);
            dialog.show();
            nom(dialog, 3)->setCurrentIndex(nom(dialog, 3)->findText(QStringLiteral("Durée")));
            valider(dialog);
        }
        QCOMPARE(grid.columnCaption(designColumns + 2), QStringLiteral("Durée"));
        // Takes the extra "Durée" away behind the dialog's back, leaving 21 columns. The next
        // Valider then finds eight extra columns to remove and adds nine: 21 - 8 + 9 = 22. Had a
        // design column gone instead, the caption check that follows would fail.
        QVERIFY(grid.removeColumn(QStringLiteral("Durée")));
        QCOMPARE(grid.columnCount(), 21);
        frmcol dialog(*liste);
        dialog.show();
        valider(dialog);
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(captionsFrom(grid, 0).mid(0, designColumns), designCaptions);
        QCOMPARE(captionsFrom(grid, designColumns).at(2), QStringLiteral("Durée"));
    }

    void twoRowsWithTheSameNameEachLoseTheirColumn()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        QCOMPARE(captionsFrom(grid, designColumns).count(QStringLiteral("Genre")), 2);
        frmcol dialog(*liste);
        dialog.show();
        // Row 2 is inactive, so it must be checked before its name can be typed over.
        check(dialog, 2)->click();
        retype(nom(dialog, 2), QStringLiteral("Acteur principal"));
        retype(nom(dialog, 7), QStringLiteral("Acteur principal"));
        valider(dialog);
        QStringList expected = storedNames;
        // Indexes 1 and 6 are rows 2 and 7. If one old "Genre" column survived, the grid would
        // have 23 columns instead of 22.
        expected[1] = expected[6] = QStringLiteral("Acteur principal");
        QCOMPARE(grid.columnCount(), 22);
        QCOMPARE(captionsFrom(grid, designColumns), expected);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT nom7 FROM \"Données\"")).toString(),
                 QStringLiteral("Acteur principal"));
    }

    void widthBoxesKeepDigitsAndBackspaceOnly()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        frmcol dialog(*liste);
        dialog.show();
        QComboBox* box = taille(dialog, 1);
        box->lineEdit()->selectAll();
        // Only the ASCII digits get through. The blank, signs, separators, letters and the Arabic
        // digit at the end are all dropped, which leaves 1234.
        type(box, QStringLiteral("1a2 -3é.4+B,٣"));
        QCOMPARE(box->currentText(), QStringLiteral("1234"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), QStringLiteral("123"));
        // These keys go straight to the inner line edit instead of the combo box, so the filter
        // must work on both paths. It looks at characters and not at size: fourteen digits are
        // accepted here, and a width that is too large is left for Valider to refuse.
        type(box->lineEdit(), QStringLiteral("x45678901234"));
        QCOMPARE(box->currentText(), QStringLiteral("12345678901234"));
        // The names take any text.
        retype(nom(dialog, 1), QStringLiteral("N° 2 - bis"));
        QCOMPARE(nom(dialog, 1)->currentText(), QStringLiteral("N° 2 - bis"));
    }

    void badPastedWidthIsRefusedWithNothingStored_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("lettres") << "12abc";
        QTest::newRow("trop de chiffres") << "123456789012";
        QTest::newRow("au-delà d'un réel simple") << "16777217";
        QTest::newRow("signe") << "-800";
        // QString::arg would treat these as place markers, so the message must show the pasted
        // text exactly and not fill it in.
        QTest::newRow("marque de texte") << "%1%2";
    }

    void badPastedWidthIsRefusedWithNothingStored()
    {
        QFETCH(QString, pasted);
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const ColumnState before(catalogue, *liste);
        frmcol dialog(*liste);
        dialog.show();
        // A valid change in an earlier row. If Valider stored rows one by one as it checked them,
        // this name would already be written when row 3 is refused.
        retype(nom(dialog, 1), QStringLiteral("Genre"));
        QComboBox* box = taille(dialog, 3);
        box->lineEdit()->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        // Pasting gets past the filter on typed keys, so this is how a text that is not a number
        // reaches Valider.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->currentText(), pasted);

        valider(dialog);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Largeur incorrecte"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        // The row and the text as pasted, in centimetres rather than twips.
        QVERIFY(shown.first().text.startsWith(QStringLiteral("La largeur de la colonne n° 3 (« ") + pasted +
                                              QStringLiteral(" »)")));
        QVERIFY(shown.first().text.contains(QStringLiteral("cm")));
        QVERIFY(!shown.first().text.contains(QStringLiteral("twips")));
        QVERIFY(dialog.isVisible());
        verifyNothingChanged(before, catalogue, *liste);

        // Once corrected, the same dialog stores it.
        retype(box, QStringLiteral("16777216"));
        valider(dialog);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT taille3 FROM \"Données\"")).toString(),
                 QStringLiteral("16777216"));
    }

    void validerSortsAsTheCheckedEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("order");
        // The sort lists a second field to settle ties. The fixture's durations are 0H50, 1H05 and
        // 1H57, hence Zorro, Brazil, Alien in the second row.
        QTest::newRow("par titres") << "trietitre"
                                    << "Titre, Durée" << QStringList{"Alien", "Brazil", "Zorro"};
        QTest::newRow("par durées") << "trieduree"
                                    << "Durée, Titre" << QStringList{"Zorro", "Brazil", "Alien"};
    }

    void validerSortsAsTheCheckedEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, sort);
        QFETCH(QStringList, order);
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The menu entry is chosen before the dialog opens, and Valider must leave the films
        // sorted by that choice after rebuilding the columns.
        liste->menuAction(entry)->trigger();
        frmcol dialog(*liste);
        dialog.show();
        valider(dialog);
        QCOMPARE(liste->catalogue().films().sort(), sort);
        QCOMPARE(titles(liste->DataGrid1()), order);
    }

    void closingChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        // For this row the value is also the object name of the button to click. The other two are
        // only labels for the branches in the test.
        QTest::newRow("Fermer") << "Command1";
        QTest::newRow("Échap") << "Escape";
        QTest::newRow("case de fermeture") << "close";
    }

    void closingChangesNothing()
    {
        QFETCH(QString, how);
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const ColumnState before(catalogue, *liste);
        frmcol dialog(*liste);
        dialog.show();
        retype(nom(dialog, 1), QStringLiteral("Autre"));
        retype(taille(dialog, 3), QStringLiteral("9000"));
        // With this, a name, a width and a flag are all pending when the dialog closes, one of
        // each kind of setting.
        check(dialog, 2)->click();
        if (how == QLatin1String("Command1"))
            dialog.findChild<QPushButton*>(how)->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(nom(dialog, 1), Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(MessageBox::takeShown().isEmpty());
        verifyNothingChanged(before, catalogue, *liste);
    }

    void enterPressesNoButtonButTheFocusedOne()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const ColumnState before(catalogue, *liste);
        frmcol dialog(*liste);
        dialog.show();
        retype(nom(dialog, 1), QStringLiteral("Autre"));
        QTest::keyClick(nom(dialog, 1), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // An editable combo box adds the typed text to its list on Return by default. The count
        // staying at 12 shows that this does not happen here.
        QCOMPARE(nom(dialog, 1)->count(), 12);
        verifyNothingChanged(before, catalogue, *liste);
        dialog.activateWindow();
        // A widget gets the keyboard focus only in an active window, so the test waits for
        // activation before giving the focus to the button.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* fermer = dialog.findChild<QPushButton*>(QStringLiteral("Command1"));
        fermer->setFocus();
        QTest::keyClick(fermer, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void failedSettingsSaveIsReported()
    {
        TestCatalogue catalogue(catalogueSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Makes updates of the settings table fail while reading still works, so the stored row
        // can be compared before and after.
        QVERIFY(catalogue.refuseWrites(QStringLiteral("Données"), QStringLiteral("UPDATE"),
                                       QStringLiteral("lecture seule")));
        const QStringList stored = storedSettings(catalogue);
        frmcol dialog(*liste);
        dialog.show();
        retype(nom(dialog, 1), QStringLiteral("Autre"));
        valider(dialog);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Enregistrement impossible"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY(
            shown.first().text.startsWith(QStringLiteral("Les colonnes de la liste ont été modifiées, mais "
                                                         "leurs réglages n'ont pas pu être enregistrés")));
        // The dialog closes in spite of the error, because the grid already has the new columns.
        // Only the file keeps the old settings, as the next checks confirm.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storedSettings(catalogue), stored);
        QCOMPARE(liste->DataGrid1().columnCaption(designColumns), QStringLiteral("Autre"));
        QCOMPARE(liste->DataGrid1().columnCount(), 22);
    }
};

// The tests create widgets, so the main function made here must set up a QApplication. As the
// class with Q_OBJECT is declared in a source file, the code that moc generates for it has to be
// included after the class.
QTEST_MAIN(TestFrmcol)
#include "tst_frmcol.moc"
