/*
 * Checks the dialog that adds films: its proposed values, key filters, refusals, the two ways of
 * adding, the extra fields and the detail panel that folds in and out. The tests start the main
 * window on a two-film catalogue and drive the dialog with key presses and clicks, then compare
 * three things that have to agree: the database, the main window's list and its film count. Most
 * create the dialog directly and show it active, since focus checks need an active window; one
 * goes through the main window's button. An SQLite hook imitates a database that stores a film but
 * then cannot be read.
 */
#include "app/Liste.h"
#include "editing/Nouv.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <sqlite3.h>

using namespace filmtest;

namespace
{

const QString incompleteText = QStringLiteral("Renseignez au moins le titre,\r\nla durée et le nombre de CD");
const QString badRunningTimeText =
    QStringLiteral("Tapez la durée sous la forme 'heuresHminutes'   Exemple : 1H45");

QString twoFilms(const QString& b = QStringLiteral("i"))
{
    return TestCatalogue::settingsSql({}, {}, {}, b) +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Brazil|2H12|1")});
}

// Values of one column from top to bottom as the grid shows them, so a comparison checks the sort
// order as well as the content.
QStringList column(DataGrid& grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row)
        values << grid.cellText(row, column);
    return values;
}

// Goes through key events, so the text passes the key filters, unlike setText. Running time and
// count are emptied first because the dialog proposes "0H00" and "1"; the title is not, so the box
// must be empty beforehand.
void typeFilm(QWidget* dialog, const QString& titre, const QString& duree, const QString& nombreText)
{
    QTest::keyClicks(box(dialog, QStringLiteral("titre")), titre);
    box(dialog, QStringLiteral("duree"))->clear();
    QTest::keyClicks(box(dialog, QStringLiteral("duree")), duree);
    nombre(dialog)->setEditText(QString());
    QTest::keyClicks(nombre(dialog), nombreText);
}

int filmCount(const TestCatalogue& catalogue)
{
    return catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();
}

// Titre, Durée, Nb CD and the nine extra fields of the films bearing a title.
QList<QStringList> stored(const TestCatalogue& catalogue, const QString& titre)
{
    return catalogue.rows(
        QStringLiteral("SELECT Titre, \"Durée\", \"Nb CD\", col1, col2, col3, col4, col5, col6, "
                       "col7, col8, col9 FROM Films WHERE Titre = ?"),
        {titre});
}

// Counts the extra fields, from position 3 on, that are NULL in the database. A stored blank is
// not counted, and a full row gives at most 9.
int nullExtras(const QStringList& row)
{
    int count = 0;
    for (qsizetype i = 3; i < row.size(); ++i)
        count += row.at(i).isNull() ? 1 : 0;
    return count;
}

// From the moment a film is added, every connection of the process is refused
// the reading of the film table: the film is stored but cannot be read back,
// as when another program holds the file past the time-out.
struct UnreadableAfterInsert {
    // Set by the test just before it adds a film. Without it, earlier inserts into the film table
    // would set off the refusal too soon.
    static inline bool armed = false;
    // Turned on by the first insert seen while armed, and stays on until reset, so later reads
    // fail as well.
    static inline bool refusing = false;

    // SQLite calls this for a changed row. It only records the insert, which itself goes through;
    // the refusal is left to authorize.
    static void onChange(void*, int operation, const char*, const char* table, sqlite3_int64)
    {
        refusing = refusing || (armed && operation == SQLITE_INSERT && qstrcmp(table, "Films") == 0);
    }
    // SQLite asks this while compiling a statement. Denying SQLITE_READ on the film table makes
    // any statement that reads one of its columns fail to compile, while other tables stay
    // readable.
    static int authorize(void*, int action, const char* table, const char*, const char*, const char*)
    {
        return refusing && action == SQLITE_READ && qstrcmp(table, "Films") == 0 ? SQLITE_DENY : SQLITE_OK;
    }
    // Called by SQLite for a connection being opened. It must return SQLITE_OK, or the opening
    // itself would fail.
    static int install(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_update_hook(db, onChange, nullptr);
        sqlite3_set_authorizer(db, authorize, nullptr);
        return SQLITE_OK;
    }

    // Affects connections opened from now on, so the object has to exist before the main window is
    // started. The cast is needed because SQLite takes the entry point as a function without
    // parameters.
    UnreadableAfterInsert() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(install)); }
    ~UnreadableAfterInsert()
    {
        // The flags are static and outlive the object. Connections already hooked keep calling the
        // functions above, which let everything through once both flags are false.
        armed = refusing = false;
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(install));
    }
    // Not copyable: the destructor of a copy would cancel the registration while the first object
    // still relies on it.
    UnreadableAfterInsert(const UnreadableAfterInsert&) = delete;
    UnreadableAfterInsert& operator=(const UnreadableAfterInsert&) = delete;
};

} // namespace

class TestNouv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addAndCloseFromTheMainWindow()
    {
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Starts on the first row, so that ending on the last one is the work of the dialog and
        // not a leftover.
        liste->DataGrid1().view()->selectRow(0);
        whenModal<Nouv>([](Nouv& dialog) {
            QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), QStringLiteral("0H00"));
            QCOMPARE(nombre(&dialog)->currentText(), QStringLiteral("1"));
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label01"))->text(), QStringLiteral("Col1"));
            QVERIFY(box(&dialog, QStringLiteral("Text1"))->isEnabled());
            typeFilm(&dialog, QStringLiteral("Alien"), QStringLiteral("1H57"), QStringLiteral("2"));
            button(&dialog, QStringLiteral("Command2"))->click();
            QVERIFY(!dialog.isVisible());
        });
        // Blocks until the steps above have closed the dialog.
        liste->button(QStringLiteral("Command1"))->click();

        const auto rows = stored(catalogue, QStringLiteral("Alien"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().mid(0, 3), (QStringList{"Alien", "1H57", "2"}));
        // Extra fields left empty stay NULL when a film is added, whereas the modify dialog stores
        // a blank in them.
        QCOMPARE(nullExtras(rows.first()), 9);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(column(liste->DataGrid1(), 1), (QStringList{"Alien", "Brazil", "Zorro"}));
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
        const FilmList& films = liste->catalogue().films();
        // Closing leaves the last film of the list current, not the one added: with three films
        // that is row 2, Zorro, while Alien is in row 0.
        QCOMPARE(films.currentRow(), films.count() - 1);
        QCOMPARE(liste->DataGrid1().view()->currentIndex().row(), films.count() - 1);
    }

    void addThreeInARowUnderTheDurationSort()
    {
        // The detail panel starts open, so that Text2 is visible when the second film is typed.
        TestCatalogue catalogue(twoFilms(QStringLiteral("v")));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        Nouv dialog(*liste, liste.get());
        dialog.PrepareExtraRows();
        showActive(&dialog);

        const QStringList titles = {QStringLiteral("Alien"), QStringLiteral("Brazil 2"),
                                    QStringLiteral("Cube")};
        const QStringList durations = {QStringLiteral("1H57"), QStringLiteral("0H45"),
                                       QStringLiteral("1H30")};
        for (int i = 0; i < titles.size(); ++i) {
            typeFilm(&dialog, titles.at(i), durations.at(i), QStringLiteral("1"));
            // Only the second film gets an extra value. Text2 must then be empty again, and the
            // nine NULL fields of Cube show that nothing was carried over to the third.
            if (i == 1)
                QTest::keyClicks(box(&dialog, QStringLiteral("Text2")), QStringLiteral("Thriller"));
            // This button adds without closing: the proposed values return and the focus goes back
            // to the title, ready for the next film.
            button(&dialog, QStringLiteral("Command3"))->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(box(&dialog, QStringLiteral("titre"))->text(), QString());
            QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), QStringLiteral("0H00"));
            QCOMPARE(nombre(&dialog)->currentText(), QStringLiteral("1"));
            QCOMPARE(box(&dialog, QStringLiteral("Text2"))->text(), QString());
            QVERIFY(box(&dialog, QStringLiteral("titre"))->hasFocus());
            // The list behind follows each film added: counted, and current.
            QCOMPARE(liste->filmCountText(), QString::number(3 + i));
            // The film just added is current, wherever the running time sort places it.
            QCOMPARE(liste->catalogue().currentFilm().title, titles.at(i));
            QVERIFY(dialog.findChild<QGroupBox*>(QStringLiteral("Frame2"))->isVisible());
        }
        // The three films were added out of order; the list has sorted them among the two present
        // at the start.
        QCOMPARE(column(liste->DataGrid1(), 2), (QStringList{"0H45", "0H50", "1H30", "1H57", "2H12"}));
        QCOMPARE(column(liste->DataGrid1(), 1),
                 (QStringList{"Brazil 2", "Zorro", "Cube", "Alien", "Brazil"}));

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));
        const auto thriller = stored(catalogue, QStringLiteral("Brazil 2"));
        QCOMPARE(thriller.size(), 1);
        QCOMPARE(thriller.first().at(4), QStringLiteral("Thriller"));
        // col2 holds "Thriller", so eight of the nine extra fields remain NULL.
        QCOMPARE(nullExtras(thriller.first()), 8);
        QCOMPARE(nullExtras(stored(catalogue, QStringLiteral("Cube")).value(0)), 9);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void everyCloseRewritesTheCount_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Échap") << "Échap";
        QTest::newRow("Fermer") << "Fermer";
        QTest::newRow("case de fermeture") << "case";
    }

    void everyCloseRewritesTheCount()
    {
        QFETCH(QString, way);
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Someone else's film, read again: the list counts three, and every
        // close leaves its last film current, wherever the user was.
        QVERIFY(catalogue.exec(QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") "
                                              "VALUES ('Cube', '1H30', '1')")));
        QVERIFY(liste->catalogue().refreshFilms());
        liste->DataGrid1().view()->selectRow(0);
        Nouv dialog(*liste, liste.get());
        showActive(&dialog);
        // A title typed but not added: closing must drop it, so the database still holds three
        // films below.
        QTest::keyClicks(box(&dialog, QStringLiteral("titre")), QStringLiteral("Alien"));
        if (way == QLatin1String("Échap"))
            QTest::keyClick(box(&dialog, QStringLiteral("titre")), Qt::Key_Escape);
        else if (way == QLatin1String("Fermer"))
            button(&dialog, QStringLiteral("Command1"))->click();
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(filmCount(catalogue), 3);
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
        // Row 2 is the last of the three films, although row 0 was selected before the dialog
        // opened.
        QCOMPARE(liste->catalogue().films().currentRow(), 2);
    }

    void refusedEntriesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<QString>("nombreText");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<MessageBox::Icon>("icon");
        // Name of the widget expected to hold the focus after the refusal; dureeAfter is the text
        // then expected in the running time box.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("dureeAfter");
        const QString incomplete = QStringLiteral("Données incomplètes");
        const QString format = QStringLiteral("Format incompatible");
        QTest::newRow("sans titre, fermer")
            << ""
            << "1H45"
            << "2"
            << "Command2" << incompleteText << incomplete << MessageBox::Icon::Question << "Command2"
            << "1H45";
        // The same incomplete entry is treated differently by the two buttons: this one shows an
        // Information icon and sends the focus to the title, while Command2 shows a Question icon
        // and keeps the focus.
        QTest::newRow("sans titre, suivant")
            << ""
            << "1H45"
            << "2"
            << "Command3" << incompleteText << incomplete << MessageBox::Icon::Information << "titre"
            << "1H45";
        QTest::newRow("sans nombre") << "Alien"
                                     << "1H45"
                                     << ""
                                     << "Command2" << incompleteText << incomplete
                                     << MessageBox::Icon::Question << "Command2"
                                     << "1H45";
        // A badly formed running time is emptied by the refusal, so the expected text is "",
        // whereas an incomplete entry keeps its "1H45".
        QTest::newRow("durée 1H6") << "Alien"
                                   << "1H6"
                                   << "2"
                                   << "Command2" << badRunningTimeText << format << MessageBox::Icon::Critical
                                   << "duree"
                                   << "";
        QTest::newRow("durée collée aH5b")
            << "Alien"
            << "aH5b"
            << "2"
            << "Command3" << badRunningTimeText << format << MessageBox::Icon::Critical << "duree"
            << "";
    }

    void refusedEntriesKeepTheDialogOpen()
    {
        QFETCH(QString, titre);
        QFETCH(QString, duree);
        QFETCH(QString, nombreText);
        QFETCH(QString, pressed);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(MessageBox::Icon, icon);
        QFETCH(QString, focus);
        QFETCH(QString, dureeAfter);
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        showActive(&dialog);
        // setText and setEditText bypass the key filters, which is how a text such as "aH5b" can
        // reach the check made by the button.
        box(&dialog, QStringLiteral("titre"))->setText(titre);
        box(&dialog, QStringLiteral("duree"))->setText(duree);
        nombre(&dialog)->setEditText(nombreText);
        QToolButton* command = button(&dialog, pressed);
        // click() does not move the focus by itself. Setting it first makes an expected focus of
        // "Command2" mean that the refusal left it alone.
        command->setFocus();
        command->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, text);
        QCOMPARE(shown.first().title, title);
        QCOMPARE(shown.first().icon, icon);
        QCOMPARE(shown.first().buttons, MessageBox::Buttons::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(box(&dialog, QStringLiteral("titre"))->text(), titre);
        QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), dureeAfter);
        QCOMPARE(nombre(&dialog)->currentText(), nombreText);
        // Checked in both places: neither the database nor the list in memory may have gained a
        // film.
        QCOMPARE(filmCount(catalogue), 2);
        QCOMPARE(liste->catalogue().films().count(), 2);
    }

    void runningTimeDefaultAndFocusRule()
    {
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        showActive(&dialog);
        QLineEdit* titre = box(&dialog, QStringLiteral("titre"));
        QLineEdit* duree = box(&dialog, QStringLiteral("duree"));
        QVERIFY(titre->hasFocus());

        // Entering the running time box empties it, here of the proposed "0H00", so that the user
        // types into an empty box.
        QTest::keyClick(titre, Qt::Key_Tab);
        QVERIFY(duree->hasFocus());
        QCOMPARE(duree->text(), QString());
        QTest::keyClicks(duree, QStringLiteral("1H45"));
        QTest::keyClick(duree, Qt::Key_Tab);
        QVERIFY(nombre(&dialog)->hasFocus());
        // Coming back empties the box again, even of a running time typed by the user.
        QTest::keyClick(nombre(&dialog), Qt::Key_Backtab);
        QVERIFY(duree->hasFocus());
        QCOMPARE(duree->text(), QString());
        // Typed again so that the box has something to lose when it is entered by a mouse click
        // instead of a key.
        QTest::keyClicks(duree, QStringLiteral("1H45"));
        titre->setFocus();
        QTest::mouseClick(duree, Qt::LeftButton);
        QCOMPARE(duree->text(), QString());

        // Never entering the box keeps the proposed running time.
        Nouv second(*liste, liste.get());
        showActive(&second);
        QTest::keyClicks(box(&second, QStringLiteral("titre")), QStringLiteral("Alien"));
        button(&second, QStringLiteral("Command2"))->click();
        QVERIFY(!second.isVisible());
        QCOMPARE(stored(catalogue, QStringLiteral("Alien")).value(0).value(1), QStringLiteral("0H00"));
    }

    void typingPassesTheKeyFilters()
    {
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        showActive(&dialog);
        QLineEdit* duree = box(&dialog, QStringLiteral("duree"));
        duree->setFocus();
        // Of these characters 1, h and 4 get through, with h turned into H; x, the point, the
        // blank and the minus sign are dropped. The box then holds "1H4", and the 5 further down
        // completes "1H45".
        QTest::keyClicks(duree, QStringLiteral("1x.h -4"));
        // The accented letter is sent as a key event built by hand that carries its text; the
        // filter must drop it.
        QKeyEvent accent(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
        QApplication::sendEvent(duree, &accent);
        QTest::keyClicks(duree, QStringLiteral("5"));
        QCOMPARE(duree->text(), QStringLiteral("1H45"));
        // The box is full at four characters, so even an accepted digit is not added.
        QTest::keyClicks(duree, QStringLiteral("9"));
        QCOMPARE(duree->text(), QStringLiteral("1H45"));
        QTest::keyClick(duree, Qt::Key_Backspace);
        QCOMPARE(duree->text(), QStringLiteral("1H4"));
        // Neither shortcut may change the text. Ctrl+V would paste letters past the filter, and
        // Ctrl+H stands for the same control character as backspace, which the filter accepts.
        QGuiApplication::clipboard()->setText(QStringLiteral("aH5b"));
        QTest::keyClick(duree, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(duree, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(duree->text(), QStringLiteral("1H4"));

        QComboBox* count = nombre(&dialog);
        count->setEditText(QString());
        // Keys are sent first to the combo box and then to the line edit inside it, since both
        // routes must be filtered: "a-1b2" leaves "12", and "x0" adds only the 0.
        QTest::keyClicks(count, QStringLiteral("a-1b2"));
        QCOMPARE(count->currentText(), QStringLiteral("12"));
        QTest::keyClicks(count->lineEdit(), QStringLiteral("x0"));
        QCOMPARE(count->currentText(), QStringLiteral("120"));

        // No default button: Enter adds nothing, wherever it is pressed.
        QTest::keyClicks(box(&dialog, QStringLiteral("titre")), QStringLiteral("Alien"));
        // Completes the entry, so that Enter in the title box would really add a film if some
        // button answered to it.
        duree->setText(QStringLiteral("1H45"));
        for (QWidget* widget : {static_cast<QWidget*>(box(&dialog, QStringLiteral("titre"))),
                                static_cast<QWidget*>(duree), static_cast<QWidget*>(count)}) {
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Return);
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(filmCount(catalogue), 2);
    }

    void refusedSaveIsExplainedAndKeepsTheEntry()
    {
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Makes inserts into the film table fail with this text while reading goes on working.
        QVERIFY(catalogue.refuseWrites(QStringLiteral("Films"), QStringLiteral("INSERT"),
                                       QStringLiteral("catalogue en lecture seule")));
        Nouv dialog(*liste, liste.get());
        dialog.PrepareExtraRows();
        showActive(&dialog);
        typeFilm(&dialog, QStringLiteral("Alien"), QStringLiteral("1H57"), QStringLiteral("2"));
        QTest::keyClicks(box(&dialog, QStringLiteral("Text1")), QStringLiteral("Ridley Scott"));
        button(&dialog, QStringLiteral("Command2"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le film n'a pas pu être enregistré :\r\n")),
                 qPrintable(shown.first().text));
        QVERIFY2(shown.first().text.contains(QStringLiteral("catalogue en lecture seule")),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY(dialog.isVisible());
        QCOMPARE(box(&dialog, QStringLiteral("titre"))->text(), QStringLiteral("Alien"));
        QCOMPARE(box(&dialog, QStringLiteral("duree"))->text(), QStringLiteral("1H57"));
        QCOMPARE(box(&dialog, QStringLiteral("Text1"))->text(), QStringLiteral("Ridley Scott"));
        QCOMPARE(liste->catalogue().films().count(), 2);
        // The refused film must not linger in memory as an unsaved row, or the next attempt could
        // store it as well.
        QVERIFY(!liste->catalogue().hasPendingFilmChanges());
        QCOMPARE(filmCount(catalogue), 2);

        // Once the database accepts the row again, the same entry goes through.
        QVERIFY(catalogue.allowWrites(QStringLiteral("Films")));
        // Pressed again without retyping: the boxes kept the entry, extra field included.
        button(&dialog, QStringLiteral("Command2"))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored(catalogue, QStringLiteral("Alien")).value(0).value(3),
                 QStringLiteral("Ridley Scott"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("3"));
    }

    // Once the row is stored the film is saved, whatever comes next: the
    // user is told that only the reading failed, and no retry stores it twice.
    void storedFilmThatCannotBeReadBackIsReportedSaved()
    {
        if (TestCatalogue::onServer())
            QSKIP("the failed read-back is made by an SQLite hook");
        TestCatalogue catalogue(twoFilms());
        // Placed before start() so that the connections opened by the main window get the hook.
        const UnreadableAfterInsert unreadable;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        dialog.PrepareExtraRows();
        showActive(&dialog);
        typeFilm(&dialog, QStringLiteral("Alien"), QStringLiteral("1H57"), QStringLiteral("2"));
        // Armed last: everything that had to be read to open the list and the dialog has been read
        // by now.
        UnreadableAfterInsert::armed = true;
        button(&dialog, QStringLiteral("Command2"))->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Le film est enregistré, mais la liste des films n'a pas pu être relue")),
                 qPrintable(shown.first().text));
        // The dialog closes as after a normal save, so the button cannot be pressed again to store
        // the film twice.
        QVERIFY(!dialog.isVisible());
        // Lifts the refusal, since the checks below have to read the film table themselves.
        UnreadableAfterInsert::refusing = false;
        QCOMPARE(stored(catalogue, QStringLiteral("Alien")).size(), 1);
        QVERIFY(liste->catalogue().refreshFilms());
        QCOMPARE(column(liste->DataGrid1(), 1), (QStringList{"Alien", "Brazil", "Zorro"}));
    }

    void extraRowsFollowTheSettingsRow_data()
    {
        QTest::addColumn<QString>("visible");
        QTest::addColumn<bool>("active");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        // A missing value and a text that is no number both count as inactive, just like "0".
        QTest::newRow("sans valeur") << QString() << false;
        QTest::newRow("non numérique") << "oui" << false;
    }

    void extraRowsFollowTheSettingsRow()
    {
        QFETCH(QString, visible);
        QFETCH(bool, active);
        TestCatalogue catalogue(TestCatalogue::settingsSql({}, {}, {"Réalisateur", "Pays", "Genre"}) +
                                TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1")}));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Changed after the start, and the column's name is wiped from memory next, so the dialog
        // must take both from the settings row and not from what the main window loaded earlier.
        QVERIFY(TestCatalogue::setSetting(*liste, QStringLiteral("visible3"), visible));
        liste->extraColumns()[2].nom.clear();
        Nouv dialog(*liste, liste.get());
        dialog.PrepareExtraRows();

        QLineEdit* text3 = box(&dialog, QStringLiteral("Text3"));
        const QLineEdit* titre = box(&dialog, QStringLiteral("titre"));
        // An inactive column shows no name, although the settings row still holds "Genre".
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label03"))->text(),
                 active ? QStringLiteral("Genre") : QString());
        QCOMPARE(text3->isEnabled(), active);
        // An active box has the same background as the title box; an inactive one takes the
        // dialog's button colour and blends into the panel.
        QCOMPARE(text3->palette().color(text3->backgroundRole()),
                 active ? titre->palette().color(QPalette::Base) : dialog.palette().color(QPalette::Button));
        QVERIFY(text3->palette().color(text3->backgroundRole()) != QColor());
        QCOMPARE(liste->extraColumns()[2].visible, visible);
        // PrepareExtraRows refreshes the main window's own column data: the wiped name comes back
        // only if the column is active.
        QCOMPARE(liste->extraColumns()[2].nom, active ? QStringLiteral("Genre") : QString());
        // The neighbouring column keeps its name, so the change to the third did not spill over.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label02"))->text(), QStringLiteral("Pays"));
    }

    void detailPanelFollowsFieldB_data()
    {
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("loadsShown");
        QTest::addColumn<bool>("firstPressShows");
        QTest::newRow("i") << "i" << false << true;
        QTest::newRow("v") << "v" << true << false;
        // A value other than "i" or "v" loads closed, and the first press merely writes "i"
        // without opening the panel; the second press opens it.
        QTest::newRow("autre valeur") << "" << false << false;
    }

    void detailPanelFollowsFieldB()
    {
        QFETCH(QString, b);
        QFETCH(bool, loadsShown);
        QFETCH(bool, firstPressShows);
        TestCatalogue catalogue(twoFilms(b));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        showActive(&dialog);
        QToolButton* command4 = button(&dialog, QStringLiteral("Command4"));
        // Checks together what has to change together: the panel, the button's caption and arrow,
        // the dialog's height and the row of buttons.
        const auto checkLayout = [&](bool shown) {
            QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("Frame2"))->isVisible(), shown);
            QCOMPARE(command4->text(), shown ? QStringLiteral("Détail <<<") : QStringLiteral("Détail >>>"));
            const QLabel* picture =
                dialog.findChild<QLabel*>(shown ? QStringLiteral("Picflech") : QStringLiteral("PicflechBas"));
            // The icon is drawn at the picture's own size and both are compared as images, pixel
            // by pixel.
            QCOMPARE(command4->icon().pixmap(picture->pixmap().size()).toImage(),
                     picture->pixmap().toImage());
            QCOMPARE(dialog.height(), Twips::toPixelsY(shown ? 6570 : 2835));
            for (const char* name : {"Command1", "Command2", "Command3", "Command4"})
                QCOMPARE(button(&dialog, QLatin1String(name))->y(), Twips::toPixelsY(shown ? 5640 : 1920));
        };
        // Reads the settings row held by the main window, not the database.
        const auto fieldB = [&] { return TestCatalogue::setting(*liste, QStringLiteral("B")); };
        checkLayout(loadsShown);
        QCOMPARE(fieldB(), b);
        // Opens centred on the screen, borders and title bar aside.
        const QPoint centre = dialog.screen()->availableGeometry().center();
        QVERIFY(qAbs(dialog.geometry().center().x() - centre.x()) <= 4);
        QVERIFY(qAbs(dialog.geometry().center().y() - centre.y()) <= Twips::toPixelsY(480));

        int top = dialog.y();
        command4->click();
        checkLayout(firstPressShows);
        // Opening adds 6570 - 2835 = 3735 twips of height, so moving up by 1868, half of that,
        // keeps the middle of the dialog in place.
        const int move = Twips::toPixelsY(1868);
        // From "i" the panel opens and the dialog moves up; from "v" it closes and moves down.
        // When the first press changes nothing, the dialog must not move.
        QCOMPARE(dialog.y(), top + (firstPressShows == loadsShown ? 0 : (firstPressShows ? -move : move)));
        QCOMPARE(fieldB(), firstPressShows ? QStringLiteral("v") : QStringLiteral("i"));

        top = dialog.y();
        command4->click();
        checkLayout(!firstPressShows);
        // The second press changes the panel in all three cases, so the dialog moves each time,
        // measured from the position noted just before.
        QCOMPARE(dialog.y(), top + (firstPressShows ? move : -move));
        QCOMPARE(fieldB(), firstPressShows ? QStringLiteral("i") : QStringLiteral("v"));
        // Written into the settings row, not saved by the dialog.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT B FROM \"Données\"")).toString(), b);
    }

    void captionsAreAsDesigned_data()
    {
        Captions::addColumns();
        Captions::row("Nouv", QStringLiteral("Nouveau"));
        sharedCaptionRows();
        Captions::row("Command2", QStringLiteral("&Ajouter et fermer"));
        Captions::toolTipRow("Command2", QStringLiteral("Enregistre le nouveau film et ferme la fenêtre"));
        Captions::row("Command3", QStringLiteral("Ajouter un &suivant"));
        Captions::toolTipRow("Command3", QStringLiteral("Enregistre le nouveau film sans fermer la fenêtre"));
        Captions::row("Command1", QStringLiteral("&Fermer"));
        Captions::toolTipRow("Command1",
                             QStringLiteral("Ferme la fenêtre sans enregister les modifications"));
    }

    void captionsAreAsDesigned()
    {
        TestCatalogue catalogue(twoFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Captions::verifyRow(Nouv(*liste, liste.get()));
    }

    void buttonsAndFocusOrderAsDesigned()
    {
        // Opened with the panel shown, because hidden boxes would be skipped by Tab.
        TestCatalogue catalogue(twoFilms(QStringLiteral("v")));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Nouv dialog(*liste, liste.get());
        dialog.PrepareExtraRows();
        showActive(&dialog);
        for (const char* name : {"Command1", "Command2", "Command3", "Command4"})
            QVERIFY(!button(&dialog, QLatin1String(name))->icon().isNull());

        QStringList order;
        // Fifteen steps reach Text8. The detail button comes between Text1 and Text2, so the order
        // of the extra boxes is not an unbroken run.
        for (int step = 0; step < 15; ++step) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order,
                 (QStringList{"titre", "duree", "nombre", "Command2", "Command3", "Command1", "Text1",
                              "Command4", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"}));
    }
};

QTEST_MAIN(TestNouv)
#include "tst_nouv.moc"
