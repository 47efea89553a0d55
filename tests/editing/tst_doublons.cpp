/*
 * Checks the window that pairs films with matching titles: which pairs it lists, and what its
 * delete and modify buttons do to the database, the film count and the pairs shown. The tests
 * build a catalogue from SQL, start the main window on it and read the pairs back as text through
 * pairsShown. One test opens the window from the menu as a modal dialog; the others get it from
 * windowOn, which keeps catalogue, main window and dialog in members that cleanup destroys in
 * reverse order. Message boxes are recorded, so a test has to queue its answer before the click
 * and take the boxes it expects before it ends.
 */
#include "app/Liste.h"
#include "editing/Doublons.h"
#include "editing/Modif.h"
#include "services/MessageBox.h"
#include "tests/editing/FilmDialogTest.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace filmtest;

namespace
{

// Three spellings of one title (two of them with one running time), two
// spellings of another with different running times, and a film alone.
const QStringList sixFilms{"Le Parrain|2H55|1", "Brazil|2H12|1",      "Parrain (Le)|2H55|2",
                           "Alien|1H57|1",      "Parrain, Le|3H00|1", "ALIEN !|1H50|1"};

QTableView* pairList(QWidget& dialog)
{
    return dialog.findChild<QTableView*>(QStringLiteral("lstDoublons"));
}

QPushButton* command(QWidget& dialog, const QString& name)
{
    return dialog.findChild<QPushButton*>(name);
}

// Each pair, two rows of the list, as "caption: title duration CDs | title duration CDs".
QStringList pairsShown(QWidget& dialog)
{
    const QAbstractItemModel* list = pairList(dialog)->model();
    // Columns 1 to 3 hold title, running time and CD count. Column 0 holds the caption, which
    // pairsShown reads from the first row of a pair.
    const auto film = [list](int row) {
        QStringList values;
        for (int column = 1; column <= 3; ++column)
            values << list->index(row, column).data().toString();
        return values.join(QLatin1Char(' '));
    };
    QStringList shown;
    // Steps by two because a pair takes two rows: 8 rows start pairs at 0, 2, 4 and 6. The row + 1
    // test keeps an odd last row from being read as half a pair.
    for (int row = 0; row + 1 < list->rowCount(); row += 2)
        shown << list->index(row, 0).data().toString() + QStringLiteral(": ") + film(row) +
                     QStringLiteral(" | ") + film(row + 1);
    return shown;
}

// Chooses the first row that shows the film of the given title; its film's key.
qint64 choose(QWidget& dialog, const QString& titre)
{
    QTableView* list = pairList(dialog);
    // A film can sit in several pairs, as "Le Parrain" does in sixFilms, so the search stops at
    // the first match. The comparison is exact: "Alien" does not find "ALIEN !".
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex title = list->model()->index(row, 1);
        if (title.data().toString() == titre) {
            list->selectRow(row);
            return title.data(Qt::UserRole).toLongLong();
        }
    }
    // No row shows the title: the selection is left as it was, and 0 tells the caller that nothing
    // was chosen.
    return 0;
}

int storedCount(const TestCatalogue& catalogue, const QString& titre)
{
    return catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = ?"), {titre}).toInt();
}

} // namespace

class TestDoublons : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<Liste> m_liste;
    // Built on *m_liste and calling back into it, so it has to be destroyed before m_liste.
    std::unique_ptr<Doublons> m_dialog;

    // The window on a list of films, deleting through the main window's own command; null when the list did
    // not open.
    Doublons* windowOn(const QStringList& films)
    {
        m_catalogue =
            std::make_unique<TestCatalogue>(TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films));
        m_liste = m_catalogue->start();
        if (!m_liste)
            return nullptr;
        // The callback looks m_liste up when the button is pressed, not now, so m_liste must stay
        // set as long as the window is in use.
        m_dialog = std::make_unique<Doublons>(
            *m_liste, [this] { m_liste->Command3_Click(); }, m_liste.get());
        // Fills the list by hand, since the window is neither shown nor run as a modal dialog
        // here. Its buttons still answer click() while hidden, provided they are enabled.
        m_dialog->showPairs();
        return m_dialog.get();
    }

private Q_SLOTS:
    void init() { MessageBox::setRecording(true); }

    void cleanup()
    {
        m_dialog.reset();
        m_liste.reset();
        m_catalogue.reset();
        // Taking the boxes empties the record, so a box that the test did not expect fails that
        // test here and does not leak into the next one.
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void theEditMenuListsProbablePairsBeforePossibleOnes()
    {
        TestCatalogue catalogue(TestCatalogue::settingsSql() + TestCatalogue::filmsSql(sixFilms));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QAction* entry = liste->menuAction(QStringLiteral("mnudoublons"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Rechercher les &doublons..."));
        QStringList shown;
        QString resume;
        bool seen = false;
        // Queued before the trigger, because trigger() does not return until the modal dialog
        // closes; the steps run inside the dialog's own event loop.
        whenModal<Doublons>(
            [&](Doublons& dialog) {
                shown = pairsShown(dialog);
                resume = dialog.findChild<QLabel*>(QStringLiteral("resume"))->text();
                QVERIFY(!command(dialog, QStringLiteral("cmdModifier"))->isEnabled());
                QVERIFY(!command(dialog, QStringLiteral("cmdSupprimer"))->isEnabled());
            },
            &seen);
        entry->trigger();
        QVERIFY(seen);
        // The pairs come in the order of the list, sorted by titles.
        QCOMPARE(shown, (QStringList{"Doublon probable: Le Parrain 2H55 1 | Parrain (Le) 2H55 2",
                                     "Doublon possible: Alien 1H57 1 | ALIEN ! 1H50 1",
                                     "Doublon possible: Le Parrain 2H55 1 | Parrain, Le 3H00 1",
                                     "Doublon possible: Parrain (Le) 2H55 2 | Parrain, Le 3H00 1"}));
        // The three Parrain spellings make three pairs: one with 2H55 twice is probable, the two
        // with 3H00 are possible. The Alien pair, 1H57 against 1H50, is the third possible one.
        QCOMPARE(resume, QStringLiteral("1 doublon probable (même titre, même durée), 3 doublons possibles "
                                        "(même titre)."));
    }

    void aListWithoutDuplicatesSaysSo()
    {
        // "Alien" and "Aliens" differ by a letter. "..." and "!!!" have no letter or digit to
        // compare, so even with the same running time they must not count as one title.
        Doublons* dialog = windowOn({"Alien|1H57|1", "Aliens|2H17|1", "...|1H00|1", "!!!|1H00|1"});
        QVERIFY(dialog);
        QCOMPARE(pairsShown(*dialog), QStringList());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("resume"))->text(),
                 QStringLiteral("Aucun doublon dans la liste."));
    }

    // The main window's own deletion: its confirmation, its count; the pairs read again.
    void aFilmOfAPairIsDeletedAfterConfirmation()
    {
        Doublons* window = windowOn(sixFilms);
        QVERIFY(window);
        Doublons& dialog = *window;
        Liste* liste = m_liste.get();
        const TestCatalogue& catalogue = *m_catalogue;

        QVERIFY(choose(dialog, QStringLiteral("Alien")) != 0);
        QVERIFY(command(dialog, QStringLiteral("cmdSupprimer"))->isEnabled());
        MessageBox::queueAnswer(MessageBox::Answer::No);
        command(dialog, QStringLiteral("cmdSupprimer"))->click();
        QCOMPARE(MessageBox::takeShown().value(0).text, QStringLiteral("Confirmez vous l'effacement ?"));
        QCOMPARE(storedCount(catalogue, QStringLiteral("Alien")), 1);
        QCOMPARE(pairsShown(dialog).size(), 4);

        // Chosen again, so that the second attempt does not depend on the selection having
        // survived the refused one.
        choose(dialog, QStringLiteral("Alien"));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        command(dialog, QStringLiteral("cmdSupprimer"))->click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(storedCount(catalogue, QStringLiteral("Alien")), 0);
        QCOMPARE(storedCount(catalogue, QStringLiteral("ALIEN !")), 1);
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));
        // Four pairs less the Alien one leave three. "ALIEN !" is still in the catalogue, but
        // without a partner it is no longer listed.
        QCOMPARE(pairsShown(dialog).size(), 3);
        QVERIFY(!pairsShown(dialog).join(QString()).contains(QStringLiteral("ALIEN")));
    }

    void aFilmOfAPairOpensInTheModifyDialog()
    {
        Doublons* window = windowOn(sixFilms);
        QVERIFY(window);
        Doublons& dialog = *window;
        const TestCatalogue& catalogue = *m_catalogue;
        QVERIFY(choose(dialog, QStringLiteral("Parrain, Le")) != 0);
        QString opened;
        whenModal<Modif>([&](Modif& modif) {
            opened = box(&modif, QStringLiteral("titre"))->text();
            box(&modif, QStringLiteral("titre"))->setText(QStringLiteral("Le Parrain, 2e partie"));
            button(&modif, QStringLiteral("Command2"))->click();
        });
        command(dialog, QStringLiteral("cmdModifier"))->click();
        QCOMPARE(opened, QStringLiteral("Parrain, Le"));
        QCOMPARE(storedCount(catalogue, QStringLiteral("Le Parrain, 2e partie")), 1);
        QCOMPARE(storedCount(catalogue, QStringLiteral("Parrain, Le")), 0);
        // The new title matches neither other Parrain spelling, so both possible pairs with the
        // 3H00 film go and two of the four pairs remain.
        QCOMPARE(pairsShown(dialog), (QStringList{"Doublon probable: Le Parrain 2H55 1 | Parrain (Le) 2H55 2",
                                                  "Doublon possible: Alien 1H57 1 | ALIEN ! 1H50 1"}));
    }

    // A film deleted meanwhile (by someone else on a shared list) is not
    // mistaken for another: nothing opens and the pairs are read again.
    void aFilmNoLongerInTheListIsSaid()
    {
        Doublons* window = windowOn(sixFilms);
        QVERIFY(window);
        Doublons& dialog = *window;
        Liste* liste = m_liste.get();
        const qint64 alien = choose(dialog, QStringLiteral("Alien"));
        QVERIFY(liste->catalogue().setCurrentFilm(alien));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        // Deletes through the main window while the dialog still shows its old rows, so the chosen
        // row now stands for a film that is gone.
        liste->Command3_Click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        bool seen = false;
        whenModal<Modif>([](Modif&) {}, &seen);
        command(dialog, QStringLiteral("cmdModifier"))->click();
        QVERIFY(!seen);
        QCOMPARE(MessageBox::takeShown().value(0).text, QStringLiteral("Ce film n'est plus dans la liste."));
        QCOMPARE(pairsShown(dialog).size(), 3);
    }
};

QTEST_MAIN(TestDoublons)
#include "tst_doublons.moc"
