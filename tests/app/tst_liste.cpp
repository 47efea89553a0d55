/*
 * Drives the main film list window the way a user would, through buttons, pictures, menus, keys
 * and mouse moves, and compares what results in the grid, status line, message boxes and database.
 * Each test builds its own catalogue from SQL, starts the window on it and stops at once if no
 * window comes back. Answers to questions are queued before the command that asks, and the boxes
 * shown are collected after it. The helpers at the top read the grid or predict positions, so that
 * the tests compare plain strings and rectangles. Slots ending in _data supply the rows for the
 * test of the same name.
 */
#include "about/frmAbout.h"
#include "app/Intro.h"
#include "app/Liste.h"
#include "backup/frmcopie.h"
#include "backup/frmserveur.h"
#include "columns/frmcol.h"
#include "editing/Doublons.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "loans/frmpret.h"
#include "loans/frmprets.h"
#include "search/Recherche.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "services/Twips.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/Captions.h"
#include "tests/support/TestCatalogue.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace
{

// Asks the grid for its cell texts from the top row down, so the list has the order on screen and
// not the one in the table. The tests read titles in column 1 and running times in column 2. A
// grid without rows gives an empty list.
QStringList column(DataGrid& grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row)
        values << grid.cellText(row, column);
    return values;
}

// Sends the move straight to the widget, so neither the real pointer nor a shown window is needed.
// sendEvent returns after the handlers have run, which lets a caller read the status line on the
// next line.
void moveOver(QWidget* widget)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Each entry is title, running time and number of CDs. Two titles differ by case alone and two
// films last 1H57, so each sort order has a tie that its second field must settle.
const QString fourFilms =
    TestCatalogue::settingsSql() +
    TestCatalogue::filmsSql({QStringLiteral("Zorro|0H50|1"), QStringLiteral("Alien|1H57|2"),
                             QStringLiteral("alien|0H59|1"), QStringLiteral("Brazil|1H57|1")});

// Films "Film 00" to "Film 59" (as many digits as the count needs), each of its
// own running time, so that the title order and the duration order differ.
QString numberedFilms(int count)
{
    // The width comes from the highest number, count - 1: 60 films give "59" and 2 digits, 3000
    // give "2999" and 4. Padding to that width makes the alphabetical order of the titles the
    // numerical one.
    const int digits = static_cast<int>(QString::number(count - 1).size());
    QStringList films;
    // The running time falls as the number in the title rises, in steps of five minutes. With 60
    // films, i = 0 gives 59 / 10 = 5 and 59 % 10 * 5 = 45, so "Film 00" lasts 5H45, "Film 01" 5H40
    // and "Film 59" 0H00.
    for (int i = 0; i < count; ++i)
        films << QStringLiteral("Film %1|%2H%3|1")
                     .arg(i, digits, 10, QLatin1Char('0'))
                     .arg((count - 1 - i) / 10)
                     .arg((count - 1 - i) % 10 * 5, 2, 10, QLatin1Char('0'));
    return TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films);
}

// Sixty films keep the hours to one digit, from 0H00 to 5H45, so the durations sort the same as
// text and as times.
QString sixtyFilms()
{
    return numberedFilms(60);
}

// The current film: shown on a shown column, and inside the visible part of the grid.
QString currentFilm(Liste& liste)
{
    // The failure texts start with a parenthesis, which no test film's title does, so a comparison
    // with a title fails with the reason in its output. A row that is only partly visible still
    // counts as in view, since the rectangles need only intersect.
    const QTableView* view = liste.DataGrid1().view();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || view->isColumnHidden(current.column()) ||
        !view->viewport()->rect().intersects(view->visualRect(current)))
        return QStringLiteral("(hors de vue)");
    // The grid's cursor and the catalogue's current row are two separate values that must agree:
    // the commands work on the catalogue's film while the user sees the cursor.
    const FilmList& films = liste.catalogue().films();
    if (films.currentRow() != current.row())
        return QStringLiteral("(autre ligne)");
    return films.filmAt(current.row()).title;
}

// Someone else runs otherSql on the list, then the user deletes the first film
// shown and confirms; the messages shown on the way.
QList<MessageBox::Shown> deleteFirstFilmAfter(const TestCatalogue& catalogue, Liste& liste,
                                              const QString& otherSql)
{
    // The row is selected before the other person's statement runs, so the window acts on the list
    // as it read it earlier. The change goes to the database directly and the window isn't told.
    liste.DataGrid1().view()->selectRow(0);
    // When the statement fails no deletion is tried and the list comes back empty, so the callers'
    // check for two messages fails instead of testing the wrong situation.
    if (!catalogue.exec(otherSql))
        return {};
    // The answer has to be waiting before the command starts, because the question is asked and
    // answered inside Command3_Click().
    MessageBox::queueAnswer(MessageBox::Answer::Yes);
    liste.Command3_Click();
    return MessageBox::takeShown();
}

void press(Liste& liste, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(liste.DataGrid1().view(), key, modifiers);
}

// In twips and for the whole window, so it is larger than the client area of 10935 x 6750 twips.
// It is both a row of the resize test and the size from which that test measures growth.
const QSizeF designOuterSize(11055, 7440);

// How a control follows the window as it grows: it stays, stretches with the
// window's right or bottom edge, or moves with it.
enum class Follow { Stays, Stretches, Moves };

// One control's rule, with the two directions independent of each other. The name is the one
// handed to Liste::control().
struct Anchoring {
    QString name;
    Follow across;
    Follow down;
};

QList<Anchoring> anchorings()
{
    // The grid takes the growth both ways, which pushes Frame1 to the right and Frame2 down. Text1
    // goes down with Frame2 but doesn't move across, and the seven pictures go right with Frame1
    // without following its growing height.
    QList<Anchoring> all{{"Label2", Follow::Stretches, Follow::Stays},
                         {"DataGrid1", Follow::Stretches, Follow::Stretches},
                         {"Frame1", Follow::Moves, Follow::Stretches},
                         {"Frame2", Follow::Stretches, Follow::Moves},
                         {"Text1", Follow::Stays, Follow::Moves}};
    for (int i = 1; i <= 7; ++i)
        all.append({QStringLiteral("Picture%1").arg(i), Follow::Moves, Follow::Stays});
    return all;
}

// Where a control placed at design should lie once the client area grew by growth.
QRect followed(QRect place, QSize growth, const Anchoring& anchoring)
{
    // translate() keeps the size, while setRight() and setBottom() leave the opposite edge alone
    // and so change it. With a growth of 10 x 20, a control that stretches across and moves down
    // keeps its left edge, gains 10 on the right and shifts 20 down. Growth may be negative, and
    // the same steps then shrink or pull back.
    if (anchoring.across == Follow::Moves)
        place.translate(growth.width(), 0);
    else if (anchoring.across == Follow::Stretches)
        place.setRight(place.right() + growth.width());
    if (anchoring.down == Follow::Moves)
        place.translate(0, growth.height());
    else if (anchoring.down == Follow::Stretches)
        place.setBottom(place.bottom() + growth.height());
    return place;
}

// Twips become whole pixels on each edge apart: one pixel either way is the same place.
bool nearRect(const QRect& place, const QRect& expected)
{
    // The edges are compared one by one rather than position and size, since a width may be off by
    // two pixels when its two edges are rounded in opposite directions.
    return qAbs(place.left() - expected.left()) <= 1 && qAbs(place.top() - expected.top()) <= 1 &&
           qAbs(place.right() - expected.right()) <= 1 && qAbs(place.bottom() - expected.bottom()) <= 1;
}

} // namespace

// The class has no fields, and each test makes a catalogue and a window as locals, so films and
// settings don't pass from one test to the next. The window is declared after the catalogue and is
// therefore destroyed before it. The message boxes are reached without naming a window, so a test
// that counts them must first take those left by its earlier steps.
class TestListe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortButtonTogglesOnFieldC()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        DataGrid& grid = liste->DataGrid1();
        // The list opens by title, then by duration. Case doesn't count in titles, so "alien" and
        // "Alien" tie and the shorter one, 0H59 against 1H57, comes first.
        QCOMPARE(column(grid, 1), (QStringList{"alien", "Alien", "Brazil", "Zorro"}));
        QPushButton* sort = liste->button(QStringLiteral("Command7"));
        // The hint names the order that a click would bring, not the present one, which is why it
        // is read before the click and again after it.
        moveOver(sort);
        QCOMPARE(liste->statusText(), QStringLiteral(" Trie la liste de films par Durées"));

        sort->click();
        QCOMPARE(column(grid, 2), (QStringList{"0H50", "0H59", "1H57", "1H57"}));
        // mid(2) leaves the two films of 1H57, whose tie is settled by title: Alien before Brazil.
        QCOMPARE(column(grid, 1).mid(2), (QStringList{"Alien", "Brazil"}));
        QVERIFY(liste->menuAction(QStringLiteral("trieduree"))->isChecked());
        QVERIFY(!liste->menuAction(QStringLiteral("trietitre"))->isChecked());
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
        moveOver(sort);
        QCOMPARE(liste->statusText(), QStringLiteral(" Trie la liste de films par Titres"));

        // The picture must act as Command7 does. The list is in duration order here, so this
        // second activation brings it back to titles.
        liste->picture(QStringLiteral("Picture7"))->clicked();
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Titre, Durée"));
        QCOMPARE(column(grid, 1), (QStringList{"alien", "Alien", "Brazil", "Zorro"}));

        // Any value of C other than "D" (case counts) sorts by durations.
        TestCatalogue::setSetting(*liste, QStringLiteral("C"), QStringLiteral("d"));
        // With "d" in the setting the move writes no hint at all, so the text is compared with
        // whatever stood there just before.
        const QString before = liste->statusText();
        moveOver(sort);
        QCOMPARE(liste->statusText(), before);
        // The click goes to durations because only an exact "D" means that they are the present
        // order. Had "d" been taken for "D", the list would have been sorted by titles.
        sort->click();
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
    }

    void sortMenusSetTheOrderThenCThenTheChecks()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
        QCOMPARE(TestCatalogue::setting(*liste, QStringLiteral("C")), QStringLiteral("D"));
        QVERIFY(liste->menuAction(QStringLiteral("trieduree"))->isChecked());
        // ApplyCurrentSort() works the order out again from the stored setting. Getting the same
        // order back shows that the menu had stored "D" and not merely sorted the grid.
        liste->ApplyCurrentSort();
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
        liste->menuAction(QStringLiteral("trietitre"))->trigger();
        // Choosing the entry twice matters: a checkable action flips its mark when triggered, so
        // the second choice would clear the mark unless the window sets it again.
        liste->menuAction(QStringLiteral("trietitre"))->trigger();
        // The case of the second field tells the two paths apart: the menu entry writes "Titre,
        // durée", while ApplyCurrentSort() writes "Titre, Durée". Both sort the same way, but the
        // comparisons here are exact.
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Titre, durée"));
        QVERIFY(liste->menuAction(QStringLiteral("trietitre"))->isChecked());
        QVERIFY(!liste->menuAction(QStringLiteral("trieduree"))->isChecked());
        liste->ApplyCurrentSort();
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Titre, Durée"));
    }

    void deletionAsksThenRefusesTheLastFilm()
    {
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
            TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2"), QStringLiteral("Brazil|2H12|1")}));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->DataGrid1().view()->selectRow(0);

        // Answering No comes first, while both films are there: the question must be asked in full
        // and the table must still hold two rows afterwards.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        liste->button(QStringLiteral("Command3"))->click();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Effacement..."));
        QCOMPARE(shown.first().text, QStringLiteral("Confirmez vous l'effacement ?"));
        QCOMPARE(shown.first().buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown.first().icon, MessageBox::Icon::None);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 2);

        // The picture runs the same deletion as the button. Row 0 is still selected, so Alien goes
        // and Brazil is left as the last film.
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->picture(QStringLiteral("Picture4"))->clicked();
        // The confirmation is taken and dropped here so that the count after the next attempt
        // covers that attempt alone.
        MessageBox::takeShown();
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT Titre FROM Films")).toString(),
                 QStringLiteral("Brazil"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("1"));
        QCOMPARE(column(liste->DataGrid1(), 1), QStringList{QStringLiteral("Brazil")});

        // No answer is queued this time. A single box must appear, the refusal itself, so the user
        // isn't asked to confirm a deletion that can't be done.
        liste->menuAction(QStringLiteral("supprim"))->trigger();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Impossible d'effacer le dernier film"));
        QCOMPARE(shown.first().text, QStringLiteral("Au moins un film doit rester présent dans la base.\r\n"
                                                    "Utilisez Modifier pour changer le titre, la durée..."));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 1);
    }

    // The count on screen says two films, but someone else deleted the other one:
    // the database itself keeps the last film.
    void theDatabaseKeepsTheLastFilmWhateverTheWindowCounted()
    {
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
            TestCatalogue::filmsSql({QStringLiteral("Alien|1H57|2"), QStringLiteral("Brazil|2H12|1")}));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Titles sort Alien first, so the window has Alien selected when Brazil disappears from
        // the table. It still counts two films and therefore asks for confirmation.
        const auto shown = deleteFirstFilmAfter(catalogue, *liste,
                                                QStringLiteral("DELETE FROM Films WHERE Titre = 'Brazil'"));
        // The first box is the confirmation and the second the refusal, which here can come only
        // after the attempt on the database.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).title, QStringLiteral("Impossible d'effacer le dernier film"));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT Titre FROM Films")).toString(),
                 QStringLiteral("Alien"));
        // The count drops from 2 to 1, so after the refusal the window no longer shows the number
        // it had read at the start.
        QCOMPARE(liste->filmCountText(), QStringLiteral("1"));
    }

    // However it came about, an empty list opens and says so; a film can be added to it.
    void anEmptyListOpensAndSaysSo()
    {
        // Only the settings are created, without a single film.
        TestCatalogue catalogue(TestCatalogue::settingsSql());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The message comes up during start(), so it is already recorded when the window is
        // returned.
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("aucun film")), qPrintable(shown.first().text));
        QCOMPARE(liste->filmCountText(), QStringLiteral("0"));
        // The film is added through the catalogue, without a dialog, and read back with SQL so
        // that the check doesn't depend on what the window displays.
        Film film;
        film.title = QStringLiteral("Alien");
        film.runningTime = QStringLiteral("1H57");
        film.cdCount = QStringLiteral("1");
        QVERIFY(liste->catalogue().addFilm(film));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT Titre FROM Films")).toString(),
                 QStringLiteral("Alien"));
    }

    void failedDeletionIsReportedAndRemovesNothing()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // In title order the first row is "alien" with 0H59, and the statement removes exactly
        // that film. The window then tries to delete a row that is no longer in the table.
        const auto shown = deleteFirstFilmAfter(catalogue, *liste,
                                                QStringLiteral("DELETE FROM Films WHERE \"Durée\" = '0H59'"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).title, QStringLiteral("Erreur lors de l'effacement"));
        // The wording is compared to the letter, its \r\n line ends included. On a server this
        // text must come first and be followed by a blank line and the further explanation.
        const QString fixedText = QStringLiteral("Impossible d'effacer cette ligne, vérifiez que\r\n"
                                                 "vous n'essayez pas d'effacer une ligne vide\r\n"
                                                 "ou que ce film n'est pas en double");
        // On a shared list the film was deleted by someone else: the message says so after.
        if (TestCatalogue::onServer())
            QVERIFY2(shown.at(1).text.startsWith(fixedText + QStringLiteral("\r\n\r\n")) &&
                         shown.at(1).text.contains(QStringLiteral("supprimé par une autre personne")),
                     qPrintable(shown.at(1).text));
        else
            QCOMPARE(shown.at(1).text, fixedText);
        // The two numbers differ on purpose: the window keeps the 4 films it had read, while the
        // table has 3 because the other person's statement removed one and the failed deletion
        // none.
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 3);
    }

    void keyboardMovesTheCurrentFilmAndKeepsItInView()
    {
        TestCatalogue catalogue(sixtyFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The window has to be on screen, since paging and the "in view" check both depend on the
        // real height of the grid.
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        liste->DataGrid1().view()->setFocus();

        press(*liste, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 59"));
        press(*liste, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 00"));
        press(*liste, Qt::Key_Down);
        press(*liste, Qt::Key_Down);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 02"));
        press(*liste, Qt::Key_Up);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 01"));
        press(*liste, Qt::Key_PageDown);
        // How far a page goes depends on the height of the grid, so only a range is checked. The
        // titles have two digits each, which makes comparing them as text the same as comparing
        // their numbers.
        const QString pagedDown = currentFilm(*liste);
        QVERIFY2(pagedDown > QStringLiteral("Film 05") && pagedDown <= QStringLiteral("Film 59"),
                 qPrintable(pagedDown));
        press(*liste, Qt::Key_PageUp);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 01"));

        // A sort keeps the same film current, now far down the list, and in view.
        liste->button(QStringLiteral("Command7"))->click();
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 01"));
        // In duration order "Film 59" with 0H00 is row 0 and "Film 00" with 5H45 is row 59, so
        // film n is on row 59 - n and "Film 01" on row 58.
        QCOMPARE(liste->catalogue().films().currentRow(), 58);
        press(*liste, Qt::Key_Down);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 00"));
        press(*liste, Qt::Key_Home, Qt::ControlModifier);
        press(*liste, Qt::Key_Down);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 58"));

        // "Modifier" works on that film.
        QString shownTitle;
        // The callback is registered before the click because it runs while the dialog opened by
        // that click is up. It fills shownTitle by reference, so the title can be read as soon as
        // the click returns.
        filmtest::whenModal<Modif>(
            [&](Modif& dialog) { shownTitle = filmtest::box(&dialog, QStringLiteral("titre"))->text(); });
        liste->button(QStringLiteral("Command4"))->click();
        QCOMPARE(shownTitle, QStringLiteral("Film 58"));

        // "Supprimer" removes it; the film after it becomes current, in view.
        press(*liste, Qt::Key_End, Qt::ControlModifier);
        press(*liste, Qt::Key_Up);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 01"));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->button(QStringLiteral("Command3"))->click();
        MessageBox::takeShown();
        QCOMPARE(
            catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = 'Film 01'")).toInt(),
            0);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 00"));
        press(*liste, Qt::Key_Up);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 02"));

        // A re-read, as after an added film, leaves a current film in view.
        QVERIFY(liste->catalogue().refreshFilms());
        QVERIFY(!currentFilm(*liste).startsWith(QLatin1Char('(')));
        // "Film 59" is first only in duration order, so this also shows that the sort outlived the
        // re-read.
        press(*liste, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 59"));
    }

    // How many films, the first row shown (-1: the list seen to its end) and the
    // film deleted (-1: the last one shown).
    void deletionRedrawsTheGridAsAWholeDrawingWould_data()
    {
        QTest::addColumn<int>("films");
        QTest::addColumn<int>("firstShown");
        QTest::addColumn<int>("current");
        QTest::newRow("premier film visible") << 60 << 20 << 20;
        QTest::newRow("film du milieu") << 60 << 20 << 25;
        // The last visible row depends on the height of the grid, so -1 leaves the test to work it
        // out once the window is shown.
        QTest::newRow("dernier film visible") << 60 << 0 << -1;
        QTest::newRow("liste vue jusqu'au bout") << 60 << -1 << 59;
        // Here and in the next row the deleted film is off the screen. Above the view its removal
        // shifts the rows that are shown; below it, the visible films stay and only the scroll bar
        // has something to change.
        QTest::newRow("film au-dessus de la vue") << 60 << 30 << 10;
        QTest::newRow("film au-dessous de la vue") << 60 << 0 << 50;
        // The slider keeps its pixels when one film of thousands goes.
        QTest::newRow("longue liste") << 3000 << 1000 << 1005;
    }

    // After a deletion the grid draws only what moved; what is on the screen must
    // be what drawing the whole window anew gives, scroll bar included.
    void deletionRedrawsTheGridAsAWholeDrawingWould()
    {
        QFETCH(int, films);
        QFETCH(int, firstShown);
        QFETCH(int, current);
        TestCatalogue catalogue(numberedFilms(films));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        QTableView* view = liste->DataGrid1().view();
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the list must be longer than the grid");
        // The scroll bar's value is used as a row number and its page step as a number of rows, so
        // the grid has to scroll by whole rows. With first = 0 and a page step of 18, the last row
        // shown is 0 + 18 - 1 = 17.
        const int first = firstShown < 0 ? bar->maximum() : firstShown;
        const int row = current < 0 ? first + bar->pageStep() - 1 : current;
        liste->catalogue().setCurrentRow(row); // which scrolls it into view
        // This must come after setCurrentRow(), whose own scrolling would otherwise undo it. It
        // also puts the current film out of view in the cases that want it there.
        bar->setValue(first);
        // Lets the pending scrolling and painting finish, so that the deletion starts from a fully
        // drawn grid.
        QCoreApplication::processEvents();
        // The title is read now because after the deletion the same row number belongs to another
        // film, or to none.
        const QString deleted = liste->catalogue().films().filmAt(row).title;

        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->Command3_Click();
        // One box is the confirmation alone; a failed deletion would have added a second.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!column(liste->DataGrid1(), 1).contains(deleted));
        // The picture is taken from the screen, not by having the widget draw itself, since a
        // fresh drawing would hide what the partial one left behind.
        const QImage drawn = liste->screen()->grabWindow(liste->winId()).toImage();
        const int maximum = bar->maximum();

        // Lays out all rows again and repaints at once, which gives the reference picture. The
        // scroll bar's maximum must not move, and the two pictures must match pixel for pixel.
        view->doItemsLayout();
        liste->repaint();
        QCOMPARE(bar->maximum(), maximum);
        QVERIFY(drawn == liste->screen()->grabWindow(liste->winId()).toImage());
    }

    // Sorted by durations, the middle row is neither the middle film by title nor
    // by storage order: that film goes, and the others keep their order.
    void deletionUnderTheDurationSortRemovesTheSelectedFilm()
    {
        // The middle film differs with the order used: Alien as stored, Casino by title and
        // Eraserhead by duration. Removing the wrong one would therefore show which order the
        // deletion had followed.
        TestCatalogue catalogue(
            TestCatalogue::settingsSql() +
            TestCatalogue::filmsSql({QStringLiteral("Casino|2H58|2"), QStringLiteral("Brazil|1H05|1"),
                                     QStringLiteral("Alien|1H57|2"), QStringLiteral("Dune|0H45|1"),
                                     QStringLiteral("Eraserhead|1H29|1")}));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        DataGrid& grid = liste->DataGrid1();
        QCOMPARE(column(grid, 1), (QStringList{"Dune", "Brazil", "Eraserhead", "Alien", "Casino"}));
        liste->show();
        grid.view()->selectRow(2);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Eraserhead"));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->button(QStringLiteral("Command3"))->click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        // Sorted by title in SQL, so the comparison doesn't depend on the order in which the table
        // returns its rows.
        QCOMPARE(catalogue.rows(QStringLiteral("SELECT Titre FROM Films ORDER BY Titre")),
                 (QList<QStringList>{{"Alien"}, {"Brazil"}, {"Casino"}, {"Dune"}}));
        QCOMPARE(column(grid, 1), (QStringList{"Dune", "Brazil", "Alien", "Casino"}));
        QCOMPARE(column(grid, 2), (QStringList{"0H45", "1H05", "1H57", "2H58"}));
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
        // Alien moves up from row 3 to row 2, the place that Eraserhead had.
        QCOMPARE(currentFilm(*liste), QStringLiteral("Alien"));
    }

    // The window follows every change of the catalogue's films, whichever window
    // made it: in the order shown, the film written current, the films counted.
    void theListFollowsTheCatalogueChanges()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        CatalogueSession& session = liste->catalogue();
        DataGrid& grid = liste->DataGrid1();
        // The current film, the grid's cursor on its row.
        const auto current = [&] {
            // Unlike currentFilm(), this doesn't ask for the film to be in view, because this test
            // never shows the window. The two row numbers must still agree.
            const int row = session.films().currentRow();
            return grid.view()->currentIndex().row() == row ? session.films().filmAt(row).title
                                                            : QStringLiteral("(autre ligne)");
        };

        Film added;
        added.title = QStringLiteral("Casino");
        added.runningTime = QStringLiteral("0H55");
        added.cdCount = QStringLiteral("1");
        QVERIFY(session.addFilm(added));
        // Casino's 0H55 falls between Zorro's 0H50 and alien's 0H59, so it lands on row 1 and not
        // at the end, where a plain append would leave it.
        QCOMPARE(column(grid, 1), (QStringList{"Zorro", "Casino", "alien", "Alien", "Brazil"}));
        QCOMPARE(current(), QStringLiteral("Casino"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));

        Film longer = added;
        longer.runningTime = QStringLiteral("2H40");
        // The new version goes first and the film as it was second. With 2H40 it becomes the
        // longest and moves from row 1 to the last row, and the cursor must go with it.
        QVERIFY(session.saveFilm(longer, added));
        QCOMPARE(column(grid, 1), (QStringList{"Zorro", "alien", "Alien", "Brazil", "Casino"}));
        QCOMPARE(current(), QStringLiteral("Casino"));

        // Someone else's film, read again: the film current before stays current.
        QVERIFY(catalogue.exec(QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") "
                                              "VALUES ('Dune', '0H10', '1')")));
        QVERIFY(session.refreshFilms());
        // Dune with 0H10 takes row 0 and pushes Casino from row 4 to row 5. The cursor follows the
        // film and not its old row number.
        QCOMPARE(column(grid, 1), (QStringList{"Dune", "Zorro", "alien", "Alien", "Brazil", "Casino"}));
        QCOMPARE(current(), QStringLiteral("Casino"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("6"));

        // A deletion recounts; the film now at the deleted one's place is current.
        QVERIFY(session.deleteCurrentFilm());
        // Casino was on the last of six rows, so no film moves up into its place and the new last
        // one, Brazil, becomes current.
        QCOMPARE(column(grid, 1), (QStringList{"Dune", "Zorro", "alien", "Alien", "Brazil"}));
        QCOMPARE(current(), QStringLiteral("Brazil"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));

        // The current film gone with someone else's change: the last film is current.
        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films WHERE Titre = 'Brazil'")));
        // The current film, Brazil, no longer exists in what is read back, so there is nothing to
        // return to and the cursor goes to Alien on the last of the four rows.
        QVERIFY(session.refreshFilms());
        QCOMPARE(current(), QStringLiteral("Alien"));
        QCOMPARE(liste->filmCountText(), QStringLiteral("4"));
    }

    // Enter presses the default button "Nouveau", or the command button that has the focus.
    void enterRunsTheDefaultOrTheFocusedCommand()
    {
        TestCatalogue catalogue(fourFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        liste->DataGrid1().view()->setFocus();
        bool newFilmOpened = false;
        // The flag is the proof that the dialog opened, as nothing is done inside it. It must
        // outlive the key press that follows.
        filmtest::whenModal<Nouv>([](Nouv&) {}, &newFilmOpened);
        QTest::keyClick(liste->DataGrid1().view(), Qt::Key_Return);
        QVERIFY(newFilmOpened);

        bool modifyOpened = false;
        // The first dialog took the activation away from the window. A widget gets the keyboard
        // focus only in the active window, hence the wait before setFocus() and the check after
        // it.
        liste->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(liste.get()));
        liste->button(QStringLiteral("Command4"))->setFocus();
        QCOMPARE(QApplication::focusWidget(), liste->button(QStringLiteral("Command4")));
        filmtest::whenModal<Modif>([](Modif&) {}, &modifyOpened);
        QTest::keyClick(liste->button(QStringLiteral("Command4")), Qt::Key_Return);
        QVERIFY(modifyOpened);
        // Both dialogs were opened and left without entering a film, so the table must still have
        // its four.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 4);
    }

    // Tab and Shift+Tab go round the window's controls, the grid being one of
    // them: one key leaves it, and the current film stays the user's choice.
    void tabMovesTheFocusAndNeverTheFilm()
    {
        TestCatalogue catalogue(sixtyFilms());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        liste->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(liste.get()));
        QTableView* grid = liste->DataGrid1().view();
        grid->setFocus();
        // The test starts from row 2 rather than the top, so that a Tab moving the cursor could be
        // seen in either direction.
        press(*liste, Qt::Key_Down);
        press(*liste, Qt::Key_Down);
        QCOMPARE(currentFilm(*liste), QStringLiteral("Film 02"));

        QWidget* nouveau = liste->button(QStringLiteral("Command1"));
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Both ends of the problem are tried in both directions: leaving the grid, and leaving
            // a button. The cast gives the two pointers the common type that the braced list
            // needs.
            for (QWidget* start : {static_cast<QWidget*>(grid), nouveau}) {
                start->setFocus();
                QCOMPARE(QApplication::focusWidget(), start);
                QTest::keyClick(start, key);
                QVERIFY(QApplication::focusWidget() != start);
                QCOMPARE(currentFilm(*liste), QStringLiteral("Film 02"));
            }
            // Round the whole window and back to the grid in a few keys.
            int presses = 0;
            // At least one key is pressed before the focus is looked at, and at most 30 in total.
            // If the grid is never reached the loop still ends, and the comparison after it fails.
            do {
                QTest::keyClick(QApplication::focusWidget(), key);
                QCOMPARE(currentFilm(*liste), QStringLiteral("Film 02"));
            } while (QApplication::focusWidget() != grid && ++presses < 30);
            QCOMPARE(QApplication::focusWidget(), grid);
        }

        // Opening the dialog confirms that the commands also still work on "Film 02", not just
        // that the cursor is drawn there.
        QString shownTitle;
        filmtest::whenModal<Modif>(
            [&](Modif& dialog) { shownTitle = filmtest::box(&dialog, QStringLiteral("titre"))->text(); });
        liste->button(QStringLiteral("Command4"))->click();
        QCOMPARE(shownTitle, QStringLiteral("Film 02"));
    }

    // The design's client area, 10935 x 6750 twips, menu bar apart.
    void initialClientSizeIsTheDesignOne()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        const QWidget* client = liste->centralWidget();
        // The expected sizes go through the window's own unit conversion, so whole pixels can be
        // compared exactly whatever the resolution of the screen.
        QCOMPARE(client->size(), QSize(Twips::toPixelsX(10935), Twips::toPixelsY(6750)));
        QCOMPARE(liste->DataGrid1().size(), QSize(Twips::toPixelsX(8175), Twips::toPixelsY(5175)));
    }

    void resizeFollowsTheElevenSteps_data()
    {
        QTest::addColumn<QSizeF>("requested");
        QTest::addColumn<QSizeF>("outer");
        QTest::addColumn<QSizeF>("grid");
        QTest::addColumn<double>("frame2Width");
        // The request is below the smallest size in both directions, so 5000 x 7430 is what
        // results. Against the design the width loses 11055 - 5000 = 6055, giving 8175 - 6055 =
        // 2120 for the grid and 10455 - 6055 = 4400 for Frame2. The height loses 10, giving 5175 -
        // 10 = 5165.
        QTest::newRow("trop petite") << QSizeF(4000, 6000) << QSizeF(5000, 7430) << QSizeF(2120, 5165)
                                     << 4400.0;
        QTest::newRow("dessin") << designOuterSize << designOuterSize << QSizeF(8175, 5175) << 10455.0;
        // A size above the minimum is taken as asked. The width gains 15000 - 11055 = 3945, so the
        // grid has 8175 + 3945 = 12120 and Frame2 10455 + 3945 = 14400. The height gains 1560,
        // giving 5175 + 1560 = 6735.
        QTest::newRow("grande") << QSizeF(15000, 9000) << QSizeF(15000, 9000) << QSizeF(12120, 6735)
                                << 14400.0;
    }

    // The sizes the steps give, and each control keeping its place against the edges it follows.
    void resizeFollowsTheElevenSteps()
    {
        QFETCH(QSizeF, requested);
        QFETCH(QSizeF, outer);
        QFETCH(QSizeF, grid);
        QFETCH(double, frame2Width);
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The window is first put at the design size so that the recorded places and the growth
        // have the same starting point.
        liste->setOuterSizeTwips(designOuterSize.width(), designOuterSize.height());
        const QSize designClient = liste->centralWidget()->size();
        std::map<QString, QRect> designPlaces;
        for (const Anchoring& anchoring : anchorings())
            designPlaces[anchoring.name] = liste->control(anchoring.name)->geometry();

        liste->setOuterSizeTwips(requested.width(), requested.height());
        // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so a margin of 16 lets one pixel of
        // rounding through.
        const auto near = [](double twips, double expected) { return qAbs(twips - expected) <= 16; };
        QVERIFY(near(liste->outerSizeTwips().width(), outer.width()));
        QVERIFY(near(liste->outerSizeTwips().height(), outer.height()));
        const QWidget* gridWidget = liste->control(QStringLiteral("DataGrid1"));
        QVERIFY(near(Twips::fromPixelsX(gridWidget->width()), grid.width()));
        QVERIFY(near(Twips::fromPixelsY(gridWidget->height()), grid.height()));
        QVERIFY(near(Twips::fromPixelsX(liste->control(QStringLiteral("Frame2"))->width()), frame2Width));
        QVERIFY(near(Twips::fromPixelsX(liste->control(QStringLiteral("Label2"))->width()), frame2Width));
        const QSize client = liste->centralWidget()->size();
        // Growth is measured on the client area actually obtained, in pixels, and not on the size
        // requested. When the window refuses to get as small as asked, the expected places still
        // fit.
        const QSize growth = client - designClient;
        for (const Anchoring& anchoring : anchorings()) {
            const QRect place = liste->control(anchoring.name)->geometry();
            const QRect expected = followed(designPlaces[anchoring.name], growth, anchoring);
            QVERIFY2(nearRect(place, expected), qPrintable(anchoring.name));
            // A control may follow its edges correctly and yet stick out of a small window, so
            // being inside the client area is checked separately.
            QVERIFY2(QRect(QPoint(), client).contains(place), qPrintable(anchoring.name));
        }

        // The four parts tile the window without overlap; the count box lies on its frame,
        // the pictures on the command frame, each as far from its left edge as before.
        const QStringList tiles{"Label2", "DataGrid1", "Frame1", "Frame2"};
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            // Starting at i + 1 compares each pair once and never a part with itself, which would
            // always overlap.
            for (qsizetype j = i + 1; j < tiles.size(); ++j)
                QVERIFY2(!liste->control(tiles.at(i))
                              ->geometry()
                              .intersects(liste->control(tiles.at(j))->geometry()),
                         qPrintable(tiles.at(i) + QLatin1Char('/') + tiles.at(j)));
        }
        const QWidget* frame1 = liste->control(QStringLiteral("Frame1"));
        // geometry() is relative to the parent widget, so this comparison means something only
        // while the box and its frame have the same parent. The same goes for the pictures and
        // Frame1 below.
        QVERIFY(liste->control(QStringLiteral("Frame2"))
                    ->geometry()
                    .contains(liste->control(QStringLiteral("Text1"))->geometry()));
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("Picture%1").arg(i);
            const QRect picture = liste->control(name)->geometry();
            QVERIFY2(frame1->geometry().contains(picture), qPrintable(name));
            // No tolerance here: the pictures must move by exactly as many pixels as their frame,
            // or they would drift across it while the window is resized.
            QCOMPARE(picture.x() - frame1->x(),
                     designPlaces[name].x() - designPlaces[QStringLiteral("Frame1")].x());
        }
    }

    void statusLineExplainsEachControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Command1") << "Command1"
                                  << " Ajoute un nouveau film à la liste";
        QTest::newRow("Command4") << "Command4"
                                  << " Modifie le film sélectionné";
        QTest::newRow("Command3") << "Command3"
                                  << " Supprime le film sélectionné";
        QTest::newRow("Command6") << "Command6"
                                  << " Recherche un film dans la base";
        QTest::newRow("Command5") << "Command5"
                                  << " Prévisualise et imprime la liste";
        QTest::newRow("Command2") << "Command2"
                                  << " Quitte le programme (enregistrement automatique)";
        QTest::newRow("Text1") << "Text1"
                               << " Affiche le nombre total de films dans la base";
        QTest::newRow("Label1") << "Label1"
                                << " Affiche le nombre total de films dans la base";
        // The two spellings matter: " Séléctionnez" is written by a mouse move over the
        // background, while " Sélectionnez" is the text from the start. They show whether a move
        // wrote something or left the line alone.
        QTest::newRow("Frame2") << "Frame2"
                                << " Séléctionnez une commande";
        QTest::newRow("fond") << "client"
                              << " Séléctionnez une commande";
        // From here on the expected text is the starting one, so these controls must not write to
        // the status line.
        QTest::newRow("Frame1 ne change rien") << "Frame1"
                                               << " Sélectionnez une commande";
        QTest::newRow("icône ne change rien") << "Picture2"
                                              << " Sélectionnez une commande";
        QTest::newRow("Label2 ne change rien") << "Label2"
                                               << " Sélectionnez une commande";
    }

    void statusLineExplainsEachControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Without this check the rows that expect no change would prove nothing, since they
        // compare with this same starting text.
        QCOMPARE(liste->statusText(), QStringLiteral(" Sélectionnez une commande"));
        moveOver(liste->control(control));
        QCOMPARE(liste->statusText(), hint);
    }

    void gridMoveShowsTheBackgroundHint()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QTableView* view = liste->DataGrid1().view();
        // The viewports and scroll bars are widgets of their own that receive mouse moves in place
        // of the table, so each is tried separately.
        const QList<QWidget*> parts = {view->viewport(), view->horizontalHeader()->viewport(),
                                       view->verticalHeader()->viewport(), view->verticalScrollBar(),
                                       view->horizontalScrollBar()};
        for (QWidget* part : parts) {
            // Passing over a button first puts another hint in the line. Otherwise the text left
            // by the previous part would satisfy the check for the next one.
            moveOver(liste->button(QStringLiteral("Command1")));
            moveOver(part);
            QCOMPARE(liste->statusText(), QStringLiteral(" Séléctionnez une commande"));
        }
    }

    void captionsAreAsDesigned_data()
    {
        // Qt Test needs the columns declared before the first row is added.
        Captions::addColumns();
        Captions::row("Liste", QStringLiteral("PELIREX - Liste des films DivX"));
        Captions::row("Label2", QStringLiteral(" Sélectionnez une commande"));
        Captions::row("Label1", QStringLiteral("Nombre de films :  "));
        Captions::row("Command1", QStringLiteral("          &Nouveau"));
        Captions::row("Command4", QStringLiteral("          &Modifier"));
        Captions::row("Command3", QStringLiteral("          &Supprimer"));
        Captions::row("Command6", QStringLiteral("          &Rechercher"));
        Captions::row("Command5", QStringLiteral("          &Imprimer"));
        Captions::row("Command7", QStringLiteral("          &Trier"));
        Captions::row("Command2", QStringLiteral("          &Quitter"));
        Captions::row("print", QStringLiteral("Im&primer la liste"));
        Captions::row("mnucopie", QStringLiteral("Créer une copie / restaurer la liste"));
        Captions::row("exit", QStringLiteral("&Quitter"));
        Captions::row("ajout", QStringLiteral("Ajouter un film"));
        Captions::row("modifi", QStringLiteral("Modifier le film sélectionné"));
        Captions::row("supprim", QStringLiteral("Supprimer le film sélectionné"));
        Captions::row("sch", QStringLiteral("&Rechercher un film"));
        Captions::row("trietitre", QStringLiteral("Par titres"));
        Captions::row("trieduree", QStringLiteral("Par durées"));
        Captions::row("personal", QStringLiteral("Ajout / Suppression de colonnes"));
        Captions::row("mnuparaimp", QStringLiteral("Paramètres d'impression"));
        Captions::row("about", QStringLiteral("A &Propos...."));
    }

    void captionsAreAsDesigned()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Captions::verifyRow(*liste);
    }

    // Within a menu an access key leads to one entry, and the entries added
    // since the first design have one as well.
    void eachMenuEntryHasAnAccessKeyOfItsOwn()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QList<QMenu*> menus;
        for (QAction* action : liste->menuBar()->actions())
            if (action->menu())
                menus << action->menu();
        // The list grows inside the loop as submenus are found, so it is walked by index with its
        // size read again on each turn; iterators would not survive the appends.
        for (qsizetype i = 0; i < menus.size(); ++i) {
            // The set starts empty for each menu, so the same key may be used again in another
            // menu.
            QSet<QKeySequence> keys;
            for (QAction* action : menus.at(i)->actions()) {
                if (action->menu())
                    menus << action->menu();
                // "Im&primer" gives Alt+P, and a text without a marked letter gives an empty
                // sequence. Empty ones are skipped, or two entries without a key would count as a
                // clash.
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                if (key.isEmpty())
                    continue;
                QVERIFY2(!keys.contains(key), qPrintable(action->text()));
                keys.insert(key);
            }
        }
        for (const char* name : {"mnuexport", "mnuimport", "mnuserveur"})
            QVERIFY2(!QKeySequence::mnemonic(liste->menuAction(QLatin1String(name))->text()).isEmpty(), name);
    }

    // Within every dialog of the program, an access key leads to one control:
    // a button, a check or option box, a frame, or the field a label names.
    void eachDialogControlHasAnAccessKeyOfItsOwn()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The dialogs have different classes and are held through their common base. Being
        // declared after the window, they are destroyed before it, which matters because many of
        // them were given a reference to it or to its catalogue.
        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.push_back(std::make_unique<Nouv>(*liste));
        dialogs.push_back(std::make_unique<Modif>(*liste));
        dialogs.push_back(std::make_unique<frmcol>(*liste));
        dialogs.push_back(std::make_unique<Recherche>(liste->catalogue()));
        dialogs.push_back(std::make_unique<frmcopie>(*liste));
        dialogs.push_back(std::make_unique<frmserveur>(*liste));
        dialogs.push_back(std::make_unique<Doublons>(*liste, [] {}));
        dialogs.push_back(std::make_unique<frmAbout>());
        dialogs.push_back(std::make_unique<Intro>());
        dialogs.push_back(std::make_unique<frmpret>(QStringLiteral("Zorro"), QStringList{}));
        dialogs.push_back(std::make_unique<frmprets>(liste->catalogue().loans()));
        for (const auto& dialog : dialogs) {
            QHash<QKeySequence, QString> keys;
            for (const QWidget* control : dialog->findChildren<QWidget*>()) {
                // The dialogs are never shown, so isVisible() would be false for all their
                // controls. isVisibleTo() asks whether a control would appear if its dialog did,
                // and leaves out only those hidden on purpose.
                if (!control->isVisibleTo(dialog.get()))
                    continue;
                QString text;
                // The kinds are tried in turn, and a label counts only when it has a buddy, the
                // field that its key leads to. For other widgets the text stays empty, which gives
                // no key and so no clash.
                if (const auto* button = qobject_cast<const QAbstractButton*>(control))
                    text = button->text();
                else if (const auto* label = qobject_cast<const QLabel*>(control); label && label->buddy())
                    text = label->text();
                else if (const auto* frame = qobject_cast<const QGroupBox*>(control))
                    text = frame->title();
                const QKeySequence key = QKeySequence::mnemonic(text);
                if (key.isEmpty())
                    continue;
                QVERIFY2(!keys.contains(key), qPrintable(dialog->objectName() + QStringLiteral(": ") +
                                                         keys.value(key) + QStringLiteral(" / ") + text));
                // The text is kept with its key so that a later clash can name both controls in
                // the failure message.
                keys.insert(key, text);
            }
        }
    }

    void menusAndButtonsAreAsDesigned()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QStringList menus;
        for (QAction* action : liste->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, (QStringList{"&Fichier", "&Edition", "&Options", "A &Propos...."}));
        QCOMPARE(liste->menuAction(QStringLiteral("print"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(liste->menuAction(QStringLiteral("exit"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Q")));
        QVERIFY(!liste->menuAction(QStringLiteral("mnuparaimp"))->isEnabled());
        for (const char* name :
             {"Picture1", "Picture2", "Picture3", "Picture4", "Picture5", "Picture6", "Picture7"}) {
            const QPixmap pixmap = liste->picture(QLatin1String(name))->pixmap();
            QVERIFY(!pixmap.isNull());
            const QImage image = pixmap.toImage();
            // Two points are sampled because an icon may well be transparent at its centre; one
            // point that isn't fully transparent is enough. For a 32 x 32 picture they are (16,
            // 16) and (10, 10).
            QVERIFY2(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0 ||
                         image.pixelColor(image.width() / 3, image.height() / 3).alpha() > 0,
                     name);
        }
    }

    void quitClosesWithoutAQuestion()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->show();
        QVERIFY(QTest::qWaitForWindowExposed(liste.get()));
        // The focus is on the quit button, yet the key goes to the window: Escape has to close it
        // from there.
        liste->button(QStringLiteral("Command2"))->setFocus();
        QTest::keyClick(liste.get(), Qt::Key_Escape);
        // The window must be gone as soon as the key has been handled, without events being
        // processed in between. No answer is queued, and no message may have been shown either.
        QVERIFY(!liste->isVisible());
        QVERIFY(MessageBox::takeShown().isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots. The .moc file has
// to be included after it because a Q_OBJECT class defined in a .cpp file gets its generated code
// that way.
QTEST_MAIN(TestListe)
#include "tst_liste.moc"
