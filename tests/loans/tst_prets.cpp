/*
 * Exercises film lending from the menu commands down to the rows stored in the « Prêts » table.
 * Most tests build a catalogue from SQL text, start a Liste on it, act as a user would, then
 * compare row headers, windows, recorded messages and table contents. Modal dialogs block the
 * command that opens them, so the helpers queue a timer first and work on the dialog from inside
 * its own event loop. Messages pile up until MessageBox::takeShown() collects them, so a test must
 * take them before it counts the next ones. Many steps act on the current film, which has to be
 * set beforehand.
 */
#include "app/Liste.h"
#include "loans/frmpret.h"
#include "loans/frmprets.h"
#include "search/Recherche.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "store/PrintedList.h"
#include "tests/support/TestCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// These numbers follow the order of the titles in fourFilmsOneOut, and the SQL loans below refer
// to the same films as bare 1, 3 and 4. Reordering the titles means changing both.
constexpr qint64 zorro = 1;
constexpr qint64 ete = 2;
constexpr qint64 alien = 3;
constexpr qint64 brazil = 4;

// Four films; Zorro out to Hélène since the first of December, due back on the tenth of 2020 (late).
QString fourFilmsOneOut()
{
    // The due date lies well in the past, so Zorro counts as late whatever day the tests run.
    // "Rendu le" is left out of the insert and stays null, which is how openLoansText recognises a
    // film still out.
    return TestCatalogue::settingsSql() +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1"), QStringLiteral("Été|2H00|2"),
                                    QStringLiteral("Alien|1H57|1"), QStringLiteral("Brazil|2H12|1")}) +
           QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Retour prévu\") "
                          "VALUES (1, 'Hélène', '2020-12-01T10:00:00.000', '2020-12-10');\n");
}

// Makes the film current to learn its row, then reads the text of the vertical header there. The
// film stays current afterwards, so a test that goes on to a menu command must set the film it
// wants again unless it is this one.
QString rowMark(Liste& liste, qint64 film)
{
    liste.catalogue().setCurrentFilm(film);
    return liste.DataGrid1()
        .view()
        ->model()
        ->headerData(liste.catalogue().films().currentRow(), Qt::Vertical)
        .toString();
}

// Runs the action and answers the lend dialog it opens with answer.
void lendThroughMenu(Liste& liste, const std::function<void(frmpret&)>& answer)
{
    // Stays false when the command opened no dialog: trigger() then returns before the timer has
    // had an event loop to fire in, and the last check fails.
    bool answered = false;
    // Queued before trigger(), which does not return while the modal dialog is up. The callback
    // must lead the dialog to close, or the test would wait there for good.
    QTimer::singleShot(0, &liste, [&] {
        auto* dialog = qobject_cast<frmpret*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
        answered = true;
    });
    liste.menuAction(QStringLiteral("mnupreter"))->trigger();
    QVERIFY(answered);
}

// Runs the menu command and hands the « Prêts » window it opens to look, then closes it.
void openLoansWindow(Liste& liste, const char* command, const std::function<void(frmprets&)>& look)
{
    bool looked = false;
    QTimer::singleShot(0, &liste, [&] {
        auto* window = qobject_cast<frmprets*>(QApplication::activeModalWidget());
        QVERIFY(window);
        look(*window);
        // Closing the window is what lets trigger() return. A failed check inside look leaves just
        // that callback, so this line still runs and the test does not hang.
        window->reject();
        looked = true;
    });
    liste.menuAction(QLatin1String(command))->trigger();
    QVERIFY(looked);
}

// A text as the user reads it where Qt may take it for markup (a label, a tooltip).
QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    // Follows the rule Qt applies to automatic text: it is markup if it looks like markup. A name
    // such as "<b>Léa</b> &lt;3" left unescaped comes back as "Léa <3", so a comparison with the
    // typed name fails, which is how the tests notice it.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Works like rowMark, current film included, but reads the tooltip. A tooltip carries no text
// format of its own, hence the automatic format for shownText.
QString rowTip(Liste& liste, qint64 film)
{
    liste.catalogue().setCurrentFilm(film);
    const FilmList& films = liste.catalogue().films();
    return shownText(liste.DataGrid1()
                         .view()
                         ->model()
                         ->headerData(films.currentRow(), Qt::Vertical, Qt::ToolTipRole)
                         .toString());
}

// Reads top-level items in the order shown, so comparing the result checks the sorting as well as
// the values.
QStringList column(const QTreeWidget* list, int column)
{
    QStringList values;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        values << list->topLevelItem(row)->text(column);
    return values;
}

// Gives the loans still out as "film:borrower:due" in film order, separated by spaces. A loan
// without a due date ends with its colon, as in "3:Albert:". It reads the table itself, so it
// shows what was stored and not what a window displays.
QString openLoansText(const TestCatalogue& catalogue)
{
    QStringList loans;
    for (const QStringList& row : catalogue.rows(QStringLiteral(
             "SELECT \"Film\", \"Emprunteur\", \"Retour prévu\" FROM \"Prêts\" WHERE \"Rendu le\" "
             "IS NULL ORDER BY \"Film\"")))
        loans << row.join(QLatin1Char(':'));
    return loans.join(QLatin1Char(' '));
}

} // namespace

class TestPrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before each test function and cleanup after it, even a failed one. Dropping
    // the messages left over keeps them out of the counts of the next test.
    void init() { MessageBox::setRecording(true); }
    void cleanup() { MessageBox::takeShown(); }

    // « Edition » holds the two commands, each reached by its own letter; « Options » opens « Prêts ».
    void commandsHaveTheirOwnAccessKeys()
    {
        TestCatalogue catalogue(fourFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        for (const char* name : {"mnupreter", "mnurendre", "mnuhistorique", "mnuprets"}) {
            QAction* action = liste->menuAction(QLatin1String(name));
            QVERIFY(action);
            // The menu is needed for its other entries, since an access key has to be unique just
            // among the entries of one menu.
            const auto* menu = qobject_cast<QMenu*>(action->parent());
            QVERIFY(menu);
            QStringList keys;
            for (const QAction* sibling : menu->actions()) {
                // The key is the character after the ampersand, lowered because access keys ignore
                // case: "A&Bc" gives "b". Hidden entries are left out, as they cannot compete for
                // a key. The command itself is among the siblings, so its key must be counted
                // exactly once.
                const qsizetype amp = sibling->text().indexOf(QLatin1Char('&'));
                if (amp >= 0 && sibling->isVisible())
                    keys << sibling->text().mid(amp + 1, 1).toLower();
            }
            const QString own = action->text().mid(action->text().indexOf(QLatin1Char('&')) + 1, 1).toLower();
            QVERIFY2(!own.isEmpty() && keys.count(own) == 1, qPrintable(action->text() + keys.join(',')));
        }
    }

    // Lending asks who, offering the names already used as they are typed, case
    // and accents aside; the row header then marks the film; « Rendre le film » takes it back.
    void lendAndGiveBackFromTheList()
    {
        TestCatalogue catalogue(fourFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // « P! » marks a loan past its due date; further down, a loan due in 2030 shows a plain «
        // P ».
        QCOMPARE(rowMark(*liste, zorro), QStringLiteral("P!"));
        QCOMPARE(rowMark(*liste, ete), QString());

        liste->catalogue().setCurrentFilm(ete);
        lendThroughMenu(*liste, [](frmpret& dialog) {
            QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("cmdPreter"))->isEnabled());
            // Typed key by key because a line edit offers completions for typing, not for text set
            // by setText. The four letters, without accents or capital, must find "Hélène".
            QTest::keyClicks(dialog.borrowerEdit(), QStringLiteral("hele"));
            QCOMPARE(dialog.completer()->completionCount(), 1);
            QCOMPARE(dialog.completer()->currentCompletion(), QStringLiteral("Hélène"));
            // Another spelling of a known borrower. The stored row checked below reads "Hélène",
            // so the loan joins the existing name instead of creating a second one.
            dialog.borrowerEdit()->setText(QStringLiteral("HELENE"));
            dialog.dueCheck()->setChecked(true);
            dialog.dueEdit()->setDate(QDate(2030, 1, 31));
            QCOMPARE(dialog.dueEdit()->text(), QStringLiteral("31 janvier 2030"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdPreter")), Qt::LeftButton);
        });
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène:2020-12-10 2:Hélène:2030-01-31"));
        QCOMPARE(rowMark(*liste, ete), QStringLiteral("P"));
        // Lending refreshes the list, and the user must still be on the film just lent.
        QCOMPARE(liste->catalogue().currentFilm().title, QStringLiteral("Été"));
        QVERIFY(MessageBox::takeShown().isEmpty());

        // A film out already is not lent twice: who has it is said.
        liste->catalogue().setCurrentFilm(zorro);
        // Triggered without the lendThroughMenu helper: the refusal has to come as a recorded
        // message, because a dialog opened here would have nobody to close it.
        liste->menuAction(QStringLiteral("mnupreter"))->trigger();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Ce film est déjà prêté à Hélène depuis le 1 décembre 2020.")),
                 qPrintable(shown.first().text));

        liste->catalogue().setCurrentFilm(ete);
        liste->menuAction(QStringLiteral("mnurendre"))->trigger();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène:2020-12-10"));
        QCOMPARE(rowMark(*liste, ete), QString());
        // The same command again, now that the film is back: nothing is out, so it has to say so.
        liste->menuAction(QStringLiteral("mnurendre"))->trigger();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("Ce film n'est pas prêté."));
    }

    // The lend dialog refuses a return planned before the loan, in French,
    // and stays open; nothing is stored until the date holds.
    void aReturnBeforeTheLoanIsRefused()
    {
        TestCatalogue catalogue(fourFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->catalogue().setCurrentFilm(ete);
        // Read once, so that the date entered, the expected message and the expected row agree.
        const QDate today = QDate::currentDate();
        lendThroughMenu(*liste, [&](frmpret& dialog) {
            dialog.borrowerEdit()->setText(QStringLiteral("Paul"));
            dialog.dueCheck()->setChecked(true);
            dialog.dueEdit()->setDate(today.addDays(-1));
            auto* lend = dialog.findChild<QPushButton*>(QStringLiteral("cmdPreter"));
            QTest::mouseClick(lend, Qt::LeftButton);
            // Taken while the dialog is still open, which empties the record. The check after
            // lendThroughMenu therefore concerns the second click alone.
            const auto shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, FilmLoans::dueBeforeLoanText(today, today.addDays(-1)));
            QVERIFY(dialog.isVisible());
            QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène:2020-12-10"));
            // The boundary case: a return planned for the very day of the loan is accepted, while
            // the day before was refused.
            dialog.dueEdit()->setDate(today);
            QTest::mouseClick(lend, Qt::LeftButton);
        });
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(openLoansText(catalogue),
                 QStringLiteral("1:Hélène:2020-12-10 2:Paul:") + today.toString(Qt::ISODate));
    }

    // The history of any film is reached from the list, out now or not, and
    // that of anyone who ever borrowed from « Prêts »; names are shown as
    // typed, never as markup, there and in the row header's tooltip.
    void historiesOfAnyFilmAndBorrower()
    {
        // Holds both a tag and an entity, so either kind of interpretation would change it: read
        // as markup it becomes "Léa <3". The same name is repeated in the SQL below and has to
        // match it to the character.
        const QString lea = QStringLiteral("<b>Léa</b> &lt;3");
        TestCatalogue catalogue(
            fourFilmsOneOut() +
            QStringLiteral(
                "INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Rendu le\") VALUES "
                "(4, '<b>Léa</b> &lt;3', '2020-01-01T10:00:00.000Z', '2020-02-01T10:00:00.000Z');\n"));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->catalogue().setCurrentFilm(brazil);
        openLoansWindow(*liste, "mnuhistorique", [&](frmprets& window) {
            // The caption is read with the label's own text format, as the text may be either
            // plain or escaped markup. Both are accepted as long as the user sees the right words.
            QCOMPARE(shownText(window.historyCaption()->text(), window.historyCaption()->textFormat()),
                     QStringLiteral("Historique du film « Brazil » :"));
            QCOMPARE(column(window.historyList(), 1), QStringList{lea});
            QCOMPARE(column(window.historyList(), 4), QStringList{"1 février 2020"});

            // Léa has nothing out: her history is still at hand.
            QComboBox* who = window.borrowerChoice();
            // Hélène, who has Zorro, and Léa, whose loan is closed: the choice covers past
            // borrowers as well as present ones.
            QCOMPARE(who->count(), 2);
            who->setCurrentIndex(who->findText(lea));
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdHistoEmprunteur")),
                              Qt::LeftButton);
            QCOMPARE(shownText(window.historyCaption()->text(), window.historyCaption()->textFormat()),
                     QStringLiteral("Historique de ") + lea + QStringLiteral(" :"));
            QCOMPARE(column(window.historyList(), 0), QStringList{"Brazil"});
        });

        // Lent straight through the catalogue, without a due date, since this part concerns the
        // tooltip and not the dialog.
        QVERIFY(liste->catalogue().loans().lend(ete, lea, {}));
        QCOMPARE(rowTip(*liste, ete), QStringLiteral("Prêté à ") + lea + QStringLiteral(" depuis le ") +
                                          FilmLoans::frenchDate(QDate::currentDate()));
    }

    // Deleting a lent film names its borrower before anything is deleted; the last film stays.
    void deletingALentFilmNamesItsBorrower()
    {
        TestCatalogue catalogue(fourFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->catalogue().setCurrentFilm(zorro);
        // The answer is queued before the command because the question is asked and answered
        // within Command3_Click(). Answering No lets the wording be checked while the four films
        // stay.
        MessageBox::queueAnswer(MessageBox::Answer::No);
        liste->Command3_Click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Ce film est prêté à Hélène depuis le 1 décembre 2020 : son prêt sera effacé "
                                "avec lui.\r\nConfirmez vous l'effacement ?"));
        QCOMPARE(liste->catalogue().films().count(), 4);

        // Été is not lent, so the question must be the plain one, without the sentence about a
        // borrower.
        liste->catalogue().setCurrentFilm(ete);
        MessageBox::queueAnswer(MessageBox::Answer::No);
        liste->Command3_Click();
        QCOMPARE(MessageBox::takeShown().first().text, QStringLiteral("Confirmez vous l'effacement ?"));

        // Deleted, the lent film is no longer among the films out.
        liste->catalogue().setCurrentFilm(zorro);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->Command3_Click();
        MessageBox::takeShown();
        QCOMPARE(liste->catalogue().films().count(), 3);
        QVERIFY(!liste->catalogue().loans().outLoan(zorro));

        TestCatalogue single(
            TestCatalogue::settingsSql() + TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1")}) +
            QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\") VALUES (1, 'Paul', "
                           "'2026-12-01T10:00:00.000');\n"));
        const auto alone = single.start();
        QVERIFY(alone);
        // No answer is queued: the last film is refused outright, before any question, even though
        // it is lent as well.
        alone->Command3_Click();
        QCOMPARE(MessageBox::takeShown().first().title,
                 QStringLiteral("Impossible d'effacer le dernier film"));
    }

    // « Prêts » lists the films out, late ones first and marked, by borrower or
    // by date; shows the history of a film and of a borrower; and takes a film back.
    void loansWindowListsWhatIsOut()
    {
        // Alien has two loans, one given back by Marc and one open to Albert, and Marc also holds
        // Brazil. Histories by film and by borrower therefore have two rows each and cannot be
        // mistaken for one another.
        TestCatalogue catalogue(
            fourFilmsOneOut() +
            QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Rendu le\") "
                           "VALUES (3, 'Marc', '2020-01-01T10:00:00.000', "
                           "'2020-02-01T10:00:00.000');\n"
                           "INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\") VALUES "
                           "(3, 'Albert', '2026-12-05T10:00:00.000'), "
                           "(4, 'Marc', '2026-11-01T10:00:00.000');\n"));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Built directly and not run as a modal window, so the test can click and compare in
        // sequence without a timer.
        frmprets window(liste->catalogue().loans(), liste.get());
        const QTreeWidget* out = window.outList();
        // Zorro comes first because it is late. The others follow by borrower, Albert before Marc;
        // by date, the November loan of Brazil comes before the December loan of Alien, so the two
        // orders differ.
        QCOMPARE(column(out, 0), (QStringList{"Zorro", "Alien", "Brazil"}));
        QCOMPARE(column(out, 1), (QStringList{"Hélène", "Albert", "Marc"}));
        QCOMPARE(column(out, 4), (QStringList{frmprets::lateMark(), "", ""}));
        QCOMPARE(out->topLevelItem(0)->text(2), QStringLiteral("1 décembre 2020"));
        QCOMPARE(out->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
        QTest::mouseClick(window.findChild<QRadioButton*>(QStringLiteral("optDate")), Qt::LeftButton);
        QCOMPARE(column(out, 0), (QStringList{"Zorro", "Brazil", "Alien"}));

        window.outList()->setCurrentItem(out->topLevelItem(2)); // Alien, out to Albert
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdHistoFilm")), Qt::LeftButton);
        QCOMPARE(window.historyCaption()->text(), QStringLiteral("Historique du film « Alien » :"));
        // The most recent loan comes first: Albert's open one, then Marc's from 2020.
        QCOMPARE(column(window.historyList(), 1), (QStringList{"Albert", "Marc"}));
        QCOMPARE(column(window.historyList(), 4), (QStringList{"pas encore", "1 février 2020"}));

        window.outList()->setCurrentItem(out->topLevelItem(1)); // Brazil, out to Marc
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdHistoEmprunteur")),
                          Qt::LeftButton);
        QCOMPARE(column(window.historyList(), 0), (QStringList{"Brazil", "Alien"}));

        // Brazil is still the current item from the step above, so it is the film taken back. The
        // history on show is Marc's and must be redrawn without another click.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdRendre")), Qt::LeftButton);
        QCOMPARE(column(out, 0), (QStringList{"Zorro", "Alien"}));
        // The history shown follows the return.
        QCOMPARE(column(window.historyList(), 4),
                 (QStringList{FilmLoans::frenchDate(QDate::currentDate()), "1 février 2020"}));
        QCOMPARE(rowMark(*liste, brazil), QString());
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène:2020-12-10 3:Albert:"));
    }

    // The search window's list and the printed list say who has a lent film.
    void searchAndPrintedListShowLentFilms()
    {
        TestCatalogue catalogue(fourFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        Recherche search(liste->catalogue());
        search.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("*"));
        const QAbstractItemModel* found = search.findChild<QTreeView*>(QStringLiteral("lsvResult"))->model();
        QStringList titles;
        for (int row = 0; row < found->rowCount(); ++row)
            titles << found->index(row, 0).data().toString();
        // Été sorts between Brazil and Zorro, as E would; a plain comparison of character codes
        // would put it last. The printed list is then held to the same titles, in the same order.
        QCOMPARE(titles, (QStringList{"Alien", "Brazil", "Été", "Zorro  (prêté à Hélène)"}));

        std::vector<FilmSummary> lines;
        QString error;
        QVERIFY2(PrintedList::read(liste->catalogue().target(), lines, &error), qPrintable(error));
        QStringList printed;
        for (const FilmSummary& line : lines)
            printed << listedTitle(line.title, line.borrower);
        QCOMPARE(printed, titles);

        // A list that could not receive the loans table (a read-only medium) still prints.
        if (!TestCatalogue::onServer())
            QVERIFY(catalogue.exec(QStringLiteral("DROP TRIGGER \"Prêts des films supprimés\"")));
        QVERIFY(catalogue.exec(QStringLiteral("DROP TABLE \"Prêts\"")));
        QVERIFY2(PrintedList::read(liste->catalogue().target(), lines, &error), qPrintable(error));
        // The vector still held the four lines of the first reading, so a count of four also shows
        // that read replaces its contents and does not add to them.
        QCOMPARE(lines.size(), size_t(4));
        QCOMPARE(listedTitle(lines.back().title, lines.back().borrower), QStringLiteral("Zorro"));
    }
};

// QTEST_MAIN creates the application object that the widgets need. The test class is declared in a
// .cpp file, so the moc output has to be included after it for its slots to be found.
QTEST_MAIN(TestPrets)
#include "tst_prets.moc"
