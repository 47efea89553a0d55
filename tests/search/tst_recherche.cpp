/*
 * Drives the film search window the way a user would and compares what it lists, says and shows
 * with a small test catalogue of ten films. The free helpers find child widgets by object name,
 * type one key at a time and read the list back as strings. The fixture builds a fresh catalogue
 * around each test and opens one session on it at first use, so settings that affect the
 * connection must be in place before the first window opens. Other tests call the search engine
 * directly, or check its LIKE matching against SQLite itself. The last group covers the search
 * password: how it is read from the keyring, how it enters the connection text, and what the
 * status says when the connection fails.
 */
#include "app/Liste.h"
#include "search/FoundFilmsModel.h"
#include "search/Recherche.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "store/CatalogueSession.h"
#include "store/EngineChoice.h"
#include "store/LikeMatch.h"
#include "store/ODBC.h"
#include "store/sqlite/SqlFunctions.h"
#include "tests/support/Captions.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestKeyring.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// The first two fields of an entry come back as title and running time. The films are given out of
// order so that a sorted result proves something, and the ten running times all differ, which
// leaves one possible order when listing by them. Six of them start with 1H, the count several
// tests rely on. Adding a film here changes those counts, allTitles and the row counts of 10.
const QString films = TestCatalogue::settingsSql() + TestCatalogue::filmsSql({
                                                         QStringLiteral("Zorro|1H35|1"),
                                                         QStringLiteral("Amélie|2H02|2"),
                                                         QStringLiteral("alien|1H57|1"),
                                                         QStringLiteral("Brazil|2H12|1"),
                                                         QStringLiteral("Un été à Paris|1H30|1"),
                                                         QStringLiteral("L'ÉTÉ|1H05|1"),
                                                         QStringLiteral("Écume|0H45|1"),
                                                         QStringLiteral("L'Apostrophe d'or|1H10|1"),
                                                         QStringLiteral("100% Cachemire|1H40|1"),
                                                         QStringLiteral("1H du matin|0H50|1"),
                                                     });

// The order the window must give in title mode: capitals and accents do not separate letters, so
// alien comes before Amélie, and Écume stands between Brazil and L'Apostrophe d'or rather than
// after Zorro.
const QStringList allTitles = {
    QStringLiteral("100% Cachemire"),
    QStringLiteral("1H du matin"),
    QStringLiteral("alien"),
    QStringLiteral("Amélie"),
    QStringLiteral("Brazil"),
    QStringLiteral("Écume"),
    QStringLiteral("L'Apostrophe d'or"),
    QStringLiteral("L'ÉTÉ"),
    QStringLiteral("Un été à Paris"),
    QStringLiteral("Zorro"),
};

// Looks through the whole tree of children, by type and object name together. A missing child ends
// the whole test program, which is why callers use the result without testing for null.
template <typename T> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QTreeView* list(const Recherche& dialog)
{
    return child<QTreeView>(dialog, "lsvResult");
}

// Reads through the model, not the view, so rows scrolled out of sight count too. Column 0 is the
// title in title mode and the running time in the other mode.
QStringList column(const Recherche& dialog, int column)
{
    const QAbstractItemModel* model = list(dialog)->model();
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

QStringList headers(const Recherche& dialog)
{
    const QAbstractItemModel* model = list(dialog)->model();
    return {model->headerData(0, Qt::Horizontal).toString(), model->headerData(1, Qt::Horizontal).toString()};
}

QString text(const Recherche& dialog, const char* box)
{
    return child<QLineEdit>(dialog, box)->text();
}

// Types as the user does, one key at a time (accented letters included).
void typeMore(QWidget* box, const QString& typed)
{
    for (const QChar letter : typed) {
        // The letter travels as the text of the event, with no key code, so é or % needs no
        // keyboard layout. The window sees one text change for each letter, which is what makes it
        // search step by step.
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
}

void type(Recherche& dialog, const QString& typed)
{
    auto* box = child<QLineEdit>(dialog, "txtSearch");
    // Clearing first means the text is built up from nothing, so a type() call runs through every
    // shorter text before the full one.
    box->clear();
    typeMore(box, typed);
    // A failing QCOMPARE returns from this helper only. The test is marked as failed, but the
    // calling function goes on to its next line.
    QCOMPARE(box->text(), typed);
}

void clickRow(Recherche& dialog, int row)
{
    QTreeView* view = list(dialog);
    // visualRect answers in the coordinates of the viewport, so the click must go to the viewport
    // and not to the view. The row must exist, as an invalid index has an empty rectangle.
    const QRect place = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
}

void switchMode(Recherche& dialog)
{
    // The action is a toggle: one call goes to the other mode, a second one comes back. Tests that
    // call this in a loop depend on that.
    child<QAction>(dialog, "mnuPrenom")->trigger();
}

// What a window lists after one change of its text to typed, in a window of its own.
QStringList listedByOneSearch(CatalogueSession& catalogue, const QString& typed, bool byRunningTime)
{
    // The window is not shown and gets its text in one setText, hence one change and one search
    // with no shorter text before it. The mode is switched first, while the box is still empty.
    Recherche fresh(catalogue);
    if (byRunningTime)
        switchMode(fresh);
    child<QLineEdit>(fresh, "txtSearch")->setText(typed);
    // Both columns and the status are joined in one list, so a single comparison covers the
    // titles, their running times, their order and the count.
    return column(fresh, 0) + column(fresh, 1) + QStringList{fresh.statusText()};
}

// pelirex_upper(text) LIKE pattern, as SQLite itself answers it with the program's functions.
bool sqliteLike(sqlite3* db, const QByteArray& text, const QByteArray& pattern)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT pelirex_upper(?1) LIKE ?2", -1, &statement, nullptr);
    // Lengths are passed explicitly, so the bytes go in as they are, broken UTF-8 included.
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(statement, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    const bool matches = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
    sqlite3_finalize(statement);
    return matches;
}

// Every text the window puts before the user's eyes.
QStringList shownTexts(const Recherche& dialog)
{
    // findChildren returns descendants and not the dialog itself, so the title is added by hand. A
    // new kind of widget that shows text must be added here, or the password tests will not look
    // at it.
    QStringList texts{dialog.windowTitle()};
    for (const QWidget* widget : dialog.findChildren<QWidget*>())
        texts << widget->toolTip() << widget->statusTip() << widget->whatsThis() << widget->accessibleName();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QLineEdit* box : dialog.findChildren<QLineEdit*>())
        texts << box->text() << box->placeholderText();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* frame : dialog.findChildren<QGroupBox*>())
        texts << frame->title();
    for (const QAction* action : dialog.findChildren<QAction*>())
        texts << action->text() << action->toolTip() << action->statusTip();
    texts << headers(dialog) << column(dialog, 0) << column(dialog, 1);
    return texts;
}

int searchWindows()
{
    int count = 0;
    // Visibility is part of the condition, so a window that was closed but still exists does not
    // count.
    for (const QWidget* window : QApplication::topLevelWidgets())
        count += qobject_cast<const Recherche*>(window) && window->isVisible() ? 1 : 0;
    return count;
}

// A click as the user makes it, through the window system, so that a window
// blocked by a modal one never sees it.
void userClick(QWidget* widget)
{
    QWidget* window = widget->window();
    // The point is mapped from the widget to its window because the event is sent to the window
    // handle. That handle exists once the window has been shown, so callers show the main window
    // first.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// Presses the main window's search button; check runs once on the open search
// window, which is then closed. Any further search window is closed at once and
// counted, and a minute at most is waited, so that a fault never hangs the test.
int whileSearchIsOpen(Liste& liste, const std::function<void(Recherche&)>& check)
{
    QElapsedTimer clock;
    clock.start();
    // Set before check runs. A check may turn the event loop while it waits, and the timer then
    // fires again inside it: finding first already set keeps check from being started a second
    // time.
    Recherche* first = nullptr;
    int others = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* search = qobject_cast<Recherche*>(modal);
        if (search && first && search != first) {
            // A second search window is closed here so that the event loop it runs can end. The
            // caller compares the count with 0.
            ++others;
            search->close();
        } else if (search && !first) {
            first = search;
            // The guard closes the window however check ends. A failed QVERIFY inside check merely
            // returns from it, and without the close the modal window would go on holding up the
            // click below.
            const auto closeAtEnd = qScopeGuard([search] { search->close(); });
            check(*search);
        } else if (modal && clock.elapsed() > 60000) {
            // Also reached for the first search window itself when check has not finished, since
            // neither branch above takes it then. Until the minute is over, a modal window of
            // another kind, such as the keyring's question, is left alone.
            modal->close();
        }
    });
    // The timer has to run before the click: the window's own event loop is what fires it, and
    // click() does not return until that window is closed.
    poll.start(10);
    liste.button(QStringLiteral("Command6"))->click();
    return others;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each of its data rows, so
// changes made to the films by one test do not reach the next.
class TestRecherche : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestCatalogue> m_catalogue;
    // Declared after the catalogue it reads, so that it is also destroyed first if cleanup() did
    // not run to its end.
    std::unique_ptr<CatalogueSession> m_session;

    // The catalogue as the main window holds it, opened on first use (after
    // the case's own settings). A catalogue that cannot be reached is left
    // closed: the search then meets it as it would a server gone away.
    CatalogueSession& session()
    {
        if (!m_session) {
            // Opening is delayed to the first call so that a test can first choose another data
            // source or demand a password. Every later call in the same test returns this same
            // session, with the films it already holds.
            m_session = std::make_unique<CatalogueSession>(m_catalogue->databasePath());
            m_session->open();
        }
        return *m_session;
    }

    std::unique_ptr<Recherche> openWindow()
    {
        auto dialog = std::make_unique<Recherche>(session());
        // Shown but not run as a modal dialog, so control comes straight back to the test. The
        // caller owns the window, and it still exists after being closed.
        dialog->show();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        m_catalogue = std::make_unique<TestCatalogue>(films);
        // A failure here makes Qt Test skip the test function, so no test runs against a catalogue
        // that was not set up.
        QVERIFY(m_catalogue->registerDataSource());
    }

    void cleanup()
    {
        QCOMPARE(MessageBox::takeShown().size(), 0); // the window never shows a message
        // The session goes before the catalogue, because it works on the catalogue's database.
        m_session.reset();
        m_catalogue.reset();
    }

    void opensEmptyInTitleMode()
    {
        const auto dialog = openWindow();
        QVERIFY(dialog->isConnected());
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const int menuHeight = dialog->findChild<QMenuBar*>()->height();
        // The size is given in twips, 1440 to the inch: at 96 dots per inch, 8400 by 6255 comes to
        // 560 by 417 pixels. The menu bar's height is added because that area does not include it.
        QCOMPARE(dialog->size(), QSize(Twips::toPixelsX(8400), Twips::toPixelsY(6255) + menuHeight));

        QVERIFY(text(*dialog, "txtSearch").isEmpty());
        QCOMPARE(list(*dialog)->model()->rowCount(), 0);
        QCOMPARE(headers(*dialog), (QStringList{"Titre", "Durée"}));
        QCOMPARE(dialog->statusText(), QStringLiteral("Recherche par Titre"));
        QVERIFY(!child<QAction>(*dialog, "mnuPrenom")->isChecked());
        QVERIFY(child<QLineEdit>(*dialog, "txtNom")->isReadOnly());
        QVERIFY(child<QLineEdit>(*dialog, "txtPrenom")->isReadOnly());
        const QPalette palette = child<QLineEdit>(*dialog, "txtNom")->palette();
        // The background of a read-only box is the button colour, not the usual white of a field
        // that can be edited.
        QCOMPARE(palette.color(QPalette::Base), palette.color(QPalette::Button));
        QVERIFY(!child<QPushButton>(*dialog, "Command1")->icon().isNull());
    }

    void captionsAreAsDesigned_data()
    {
        // Each row pairs an object name with the text expected there. The names are thus part of
        // what is tested, and renaming a widget or action breaks its row. An ampersand marks the
        // letter underlined as the shortcut.
        Captions::addColumns();
        Captions::row("Recherche", QStringLiteral("Rechercher un film..."));
        Captions::row("Label1", QStringLiteral("Recherche :"));
        Captions::toolTipRow("txtSearch", QStringLiteral("Tapez ici le terme recherché"));
        Captions::row("Frame2", QStringLiteral("Détail :"));
        Captions::row("lblNom", QStringLiteral("Titre :"));
        Captions::row("lblPrenom", QStringLiteral("Durée :"));
        Captions::row("Command1", QStringLiteral("&Fermer"));
        Captions::toolTipRow("Command1", QStringLiteral("Ferme la fenêtre"));
        Captions::row("mnuFile", QStringLiteral("&Fichier"));
        Captions::row("mnuQuitter", QStringLiteral("&Fermer"));
        Captions::row("mnuOpt", QStringLiteral("&Options"));
        Captions::row("mnuPrenom", QStringLiteral("Recherche par &Durée"));
    }

    void captionsAreAsDesigned() { Captions::verifyRow(*openWindow()); }

    // The two columns fill the list; the title takes five times the room of the running time.
    void columnsShareTheListWidthInBothModes()
    {
        const auto dialog = openWindow();
        QHeaderView* header = list(*dialog)->header();
        const int width = list(*dialog)->contentsRect().width();
        // One blank lists every film, so the widths are measured on a filled list.
        type(*dialog, QStringLiteral(" "));
        for (const QStringList& order : {QStringList{"Titre", "Durée"}, QStringList{"Durée", "Titre"}}) {
            QCOMPARE(headers(*dialog), order);
            // The section is looked up by its heading, so the same checks serve both column
            // orders.
            const int title = header->sectionSize(order.indexOf(QStringLiteral("Titre")));
            const int runningTime = header->sectionSize(order.indexOf(QStringLiteral("Durée")));
            // Whole pixels: each column loses less than one to rounding.
            QVERIFY2(title + runningTime <= width && title + runningTime >= width - 1,
                     qPrintable(QStringLiteral("%1 + %2 / %3").arg(title).arg(runningTime).arg(width)));
            // Worked through for a width of 500: five sixths and one sixth, cut to whole pixels,
            // are 416 and 83. They add up to 499, within one pixel of the width, and 416 lies
            // between 5 × 83 = 415 and 420.
            QVERIFY2(title >= 5 * runningTime && title <= 5 * runningTime + 5,
                     qPrintable(QStringLiteral("%1 / %2").arg(title).arg(runningTime)));
            // The first pass leaves running time mode for the second, and the second goes back to
            // title mode.
            switchMode(*dialog);
        }
        QVERIFY(header->defaultAlignment() & Qt::AlignLeft);
    }

    void titleSearches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        // Text without a star is matched at the start of the title, whatever its case, so Brazil
        // is not listed although it contains an a.
        QTest::newRow("prefix, any case") << "a" << QStringList{"alien", "Amélie"};
        // Different from an empty box, which lists nothing: the blank is dropped, but the search
        // still runs and its pattern matches every title.
        QTest::newRow("one blank lists every film") << " " << allTitles;
        QTest::newRow("blanks around are ignored") << "  bra  " << QStringList{"Brazil"};
        QTest::newRow("stars at both ends") << "*li*" << QStringList{"alien", "Amélie"};
        // With a star at the start, nothing is added at the end: the title has to finish in e.
        // Otherwise alien would be listed as well.
        QTest::newRow("star at the start") << "*e" << QStringList{"100% Cachemire", "Amélie", "Écume"};
        QTest::newRow("apostrophe") << "l'a" << QStringList{"L'Apostrophe d'or"};
        QTest::newRow("apostrophe inside stars") << "*d'o*" << QStringList{"L'Apostrophe d'or"};
        QTest::newRow("accented, lower case") << "*été*" << QStringList{"L'ÉTÉ", "Un été à Paris"};
        QTest::newRow("accented capital") << "é" << QStringList{"Écume"};
        QTest::newRow("percent as typed") << "100%" << QStringList{"100% Cachemire"};
        // The underscore keeps its LIKE meaning of exactly one character, here the i of alien.
        QTest::newRow("underscore matches one letter") << "al_en" << QStringList{"alien"};
        // The quote and semicolon are plain characters of the pattern. No title matches, and the
        // row count at the end of the test shows that the table is still there.
        QTest::newRow("statement text stays a pattern") << "'; DROP TABLE Films; --" << QStringList{};
        QTest::newRow("nothing found") << "x" << QStringList{};
    }

    void titleSearches()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        const auto dialog = openWindow();
        type(*dialog, typed);
        QCOMPARE(column(*dialog, 0), titles);
        // An empty result is counted like any other, giving "0 Films".
        QCOMPARE(dialog->statusText(), QStringLiteral("%1 Films").arg(titles.size()));
        QCOMPARE(m_catalogue->scalar(QStringLiteral("SELECT COUNT(*) FROM Films")).toInt(), 10);
    }

    void typingListsWhatOneSearchOfTheWholeTextLists()
    {
        // Each key narrows the list already shown where it can; the list must
        // always be the one a single search of the text gives.
        const auto dialog = openWindow();
        // One window serves all the texts, so each key starts from the list left by the one
        // before. That is the state a fresh window does not have.
        auto* box = child<QLineEdit>(*dialog, "txtSearch");
        const auto check = [&](bool byRunningTime) {
            QCOMPARE(column(*dialog, 0) + column(*dialog, 1) + QStringList{dialog->statusText()},
                     listedByOneSearch(session(), box->text(), byRunningTime));
        };
        // Another letter does not always shorten the list: "*été" finds L'ÉTÉ alone, while "*été*"
        // adds Un été à Paris. Filtering the list already shown would then lose a film.
        for (const QString& typed : {QStringLiteral("*été*"), QStringLiteral("al_e"), QStringLiteral(" l'"),
                                     QStringLiteral("*e"), QStringLiteral("100%"), QStringLiteral("a*i*")}) {
            box->clear();
            for (const QChar letter : typed) {
                typeMore(box, QString(letter));
                check(false);
            }
            // Erasing can widen the list too: from "al_e" to "al_" the pattern accepts more
            // titles, so the shorter list cannot serve as the start.
            QTest::keyClick(box, Qt::Key_Backspace);
            check(false);
        }
        switchMode(*dialog);
        box->clear();
        // Ends on the running times that finish in 5: 0H45, 1H05 and 1H35.
        for (const QChar letter : QStringLiteral("*h*5")) {
            typeMore(box, QString(letter));
            check(true);
        }
    }

    void changesByAnotherProgramShowAtTheNextKey()
    {
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("a"));
        QCOMPARE(column(*dialog, 0), (QStringList{"alien", "Amélie"}));
        // The change is made outside the window's session. Narrowing the two films on show by one
        // more letter would still give alien and miss Alamo.
        QVERIFY(m_catalogue->exec(
            QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES ('Alamo', '2H41', '1');"
                           "UPDATE Films SET Titre = 'Zélie' WHERE Titre = 'alien';")));
        // typeMore and not type, which would clear the box and start a new search instead of
        // carrying on from the list of "a".
        typeMore(child<QLineEdit>(*dialog, "txtSearch"), QStringLiteral("l"));
        QCOMPARE(column(*dialog, 0), QStringList{"Alamo"});
        QCOMPARE(dialog->statusText(), QStringLiteral("1 Films"));
    }

    void aFirstKeyPicksAmongTheHeldFilmsWhatTheQueryLists()
    {
        // A new window starts from the films the main list holds; a search of
        // its own, given none, reads the table.
        FilmSearch query;
        // No films are handed to this search through startFrom, so its answers come from the table
        // and can serve as the reference.
        QCOMPARE(query.open(session().target(), QString()), FilmSearch::Opening::Opened);
        for (const SearchMode mode : {SearchMode::ByTitle, SearchMode::ByRunningTime}) {
            for (const QString& typed :
                 {QStringLiteral("a"), QStringLiteral("*été*"), QStringLiteral("l'"), QStringLiteral("1h*"),
                  QStringLiteral("_"), QStringLiteral("*"), QStringLiteral("100%"), QStringLiteral("x")}) {
                // A new window for each text, because what matters is the first key typed into a
                // window that has listed nothing yet.
                const auto dialog = openWindow();
                if (mode == SearchMode::ByRunningTime)
                    switchMode(*dialog);
                type(*dialog, typed);
                const FoundFilms found = query.run(mode, FilmSearch::likePattern(typed));
                QStringList titles;
                QStringList runningTimes;
                for (int i = 0; i < found.count(); ++i) {
                    titles << found.at(i).title;
                    runningTimes << found.at(i).runningTime;
                }
                // The columns change places with the mode while the fields of a found film do not,
                // hence the swapped index. Order is compared as well as content.
                QCOMPARE(column(*dialog, mode == SearchMode::ByTitle ? 0 : 1), titles);
                QCOMPARE(column(*dialog, mode == SearchMode::ByTitle ? 1 : 0), runningTimes);
            }
        }
    }

    void heldFilmsServeOnlyWhileTheListIsUnchanged()
    {
        FilmSearch search;
        QCOMPARE(search.open(session().target(), QString()), FilmSearch::Opening::Opened);
        int asked = 0;
        search.startFrom([&asked](SearchMode) {
            ++asked;
            // This film is not in the table, so finding it proves that the search used the films
            // it was given.
            return std::optional<std::vector<FilmSummary>>({{1, "Film tenu", "1H00"}});
        });
        search.prepare(SearchMode::ByTitle); // as a new window does once shown
        QCOMPARE(asked, 1);
        // The pattern is passed to run() ready made, in capitals, and matches "Film tenu" because
        // titles are compared in capitals.
        QCOMPARE(search.run(SearchMode::ByTitle, QStringLiteral("FILM%")).count(), 1);
        QCOMPARE(search.run(SearchMode::ByTitle, QStringLiteral("%TENU%")).at(0).title,
                 QStringLiteral("Film tenu"));
        // Two different patterns were served and the provider was not asked again.
        QCOMPARE(asked, 1);
        // Someone else's change: the held films are asked for again.
        QVERIFY(
            m_catalogue->exec(QStringLiteral("UPDATE Films SET Titre = 'Zorro 2' WHERE Titre = 'Zorro'")));
        // The result does not matter here. The run is needed because the change is noticed when
        // searching, and the count then goes from 1 to 2.
        search.run(SearchMode::ByTitle, QStringLiteral("Z%"));
        QCOMPARE(asked, 2);
        // Held films that are no longer the list's: the table is read.
        search.startFrom([](SearchMode) { return std::optional<std::vector<FilmSummary>>(); });
        // A second change is needed: without it the films taken up before would still be current
        // and the new provider would not be asked.
        QVERIFY(
            m_catalogue->exec(QStringLiteral("UPDATE Films SET Titre = 'Zorro' WHERE Titre = 'Zorro 2'")));
        const FoundFilms read = search.run(SearchMode::ByTitle, QStringLiteral("Z%"));
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.at(0).title, QStringLiteral("Zorro"));
    }

    void changesByAnotherProgramShowAtTheFirstKey()
    {
        // Called for its effect: it opens the session, so that the films are read before the
        // insertion and are out of date by the time the window opens.
        session(); // the main list has read the films
        QVERIFY(m_catalogue->exec(QStringLiteral(
            "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES ('Alamo', '2H41', '1');")));
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("a"));
        QCOMPARE(column(*dialog, 0), (QStringList{"Alamo", "alien", "Amélie"}));
        // A window that took up the films when shown, before the change.
        QVERIFY(session().refreshFilms());
        const auto prepared = openWindow();
        // Lets the shown window take up the films in its event loop before the change comes.
        // Without this step it would start with the new state and the test would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(m_catalogue->exec(QStringLiteral("UPDATE Films SET Titre = 'Zélie' WHERE Titre = 'alien'")));
        type(*prepared, QStringLiteral("a"));
        QCOMPARE(column(*prepared, 0), (QStringList{"Alamo", "Amélie"}));
    }

    void narrowingMatchesAsSqliteDoes()
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        // Gives this empty database the pelirex_upper function that sqliteLike calls. No table is
        // needed, as the texts are passed as parameters.
        QCOMPARE(registerPelirexFunctions(db), SQLITE_OK);
        // Besides ordinary titles there are broken UTF-8 sequences: a lone lead byte, bytes that
        // are never valid, and a three-byte character cut short. The A after \xfe is a literal of
        // its own because it is a hexadecimal digit and would otherwise be read as part of the
        // escape.
        const QList<QByteArray> texts = {"",
                                         "a",
                                         "Amélie",
                                         "ÉTÉ",
                                         "été à Paris",
                                         "100% Cachemire",
                                         "_x",
                                         "a\nb",
                                         "ÆØßÿœ",
                                         "Ünïcödé ☃ 🎬",
                                         "\xc3",
                                         "\xff\xfe"
                                         "A",
                                         "\xe2\x82",
                                         "ab%cd"};
        const QList<QByteArray> patterns = {"%",     "",       "A%", "%É%", "%ÉTÉ%", "_",    "__%",    "A_É%",
                                            "%A%",   "%%",     "%_", "É",   "%☃%",   "A\nB", "%\xc3%", "%B",
                                            "100%%", "%\xff%", "Ü%", "%Œ%", "SS%",   "%🎬"};
        for (const QByteArray& text : texts) {
            // Only the text is put in capitals, by this function here and by pelirex_upper on the
            // SQLite side. The pattern goes in unchanged on both sides.
            const std::string upper =
                upperText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
            for (const QByteArray& pattern : patterns) {
                // Both answers must agree for every pair, or a list narrowed in memory would
                // differ from one that is queried. A failure prints the bytes in hexadecimal since
                // some are not valid text.
                QVERIFY2(likeMatches(upper, std::string_view(pattern.constData(),
                                                             static_cast<size_t>(pattern.size()))) ==
                             sqliteLike(db, text, pattern),
                         (text.toHex() + " LIKE " + pattern.toHex()).constData());
            }
        }
        sqlite3_close(db);
        // True means that whatever matches the first pattern also matches the second, so the films
        // found with the second are enough to search with the first.
        QVERIFY(likeNarrows("ABC%", "AB%"));
        QVERIFY(likeNarrows("%ÉTÉ%X", "%ÉTÉ%"));
        QVERIFY(likeNarrows("A%", "%"));
        // "ÉTÉ À PARIS" shows why: it matches the first pattern but not the second, which demands
        // ÉTÉ at the very end.
        QVERIFY(!likeNarrows("%ÉTÉ%", "%ÉTÉ"));
        QVERIFY(!likeNarrows("AB%", "ABC%"));
        QVERIFY(!likeNarrows("B%", "A%"));
    }

    void countIsTheSameWordForOneFilm()
    {
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("z"));
        QCOMPARE(dialog->statusText(), QStringLiteral("1 Films"));
        QCOMPARE(column(*dialog, 1), QStringList{"1H35"});
        const QString number =
            m_catalogue->scalar(QStringLiteral("SELECT \"Numéro\" FROM Films WHERE Titre = 'Zorro'"))
                .toString();
        // The key of a row is the letter K followed by the film's number in the table, not its
        // position in the list.
        QCOMPARE(list(*dialog)->model()->index(0, 0).data(FoundFilmsModel::KeyRole).toString(),
                 QStringLiteral("K") + number);
        // Typed from an empty box again: z lists Zorro, then zx leaves nothing.
        type(*dialog, QStringLiteral("zx"));
        QCOMPARE(dialog->statusText(), QStringLiteral("0 Films"));
    }

    void runningTimeModeListsByRunningTime()
    {
        const auto dialog = openWindow();
        switchMode(*dialog);
        type(*dialog, QStringLiteral("1h"));
        QCOMPARE(headers(*dialog), (QStringList{"Durée", "Titre"}));
        QCOMPARE(column(*dialog, 0), (QStringList{"1H05", "1H10", "1H30", "1H35", "1H40", "1H57"}));
        // Checks that the title moves along with its running time: 1H05 comes first and belongs to
        // L'ÉTÉ.
        QCOMPARE(column(*dialog, 1).first(), QStringLiteral("L'ÉTÉ"));
        QCOMPARE(dialog->statusText(), QStringLiteral("6 Films"));
    }

    void modeSwitchRebuildsAndSearchesAgain()
    {
        const auto dialog = openWindow();
        // In title mode the blanks are ignored and 1H is the start of one title. The same text as
        // a running time fits six films, so the switch below has to show a different list.
        type(*dialog, QStringLiteral(" 1H "));
        QCOMPARE(column(*dialog, 0), QStringList{"1H du matin"});
        clickRow(*dialog, 0);
        QCOMPARE(text(*dialog, "txtNom"), QStringLiteral("1H du matin"));

        switchMode(*dialog);
        QVERIFY(child<QAction>(*dialog, "mnuPrenom")->isChecked());
        QCOMPARE(dialog->mode(), SearchMode::ByRunningTime);
        // The switch also rewrites the box without the blanks around the text.
        QCOMPARE(text(*dialog, "txtSearch"), QStringLiteral("1H"));
        QVERIFY(text(*dialog, "txtNom").isEmpty());
        QCOMPARE(headers(*dialog), (QStringList{"Durée", "Titre"}));
        QCOMPARE(column(*dialog, 0).size(), 6);
        QCOMPARE(dialog->statusText(), QStringLiteral("6 Films"));

        // The mode's own status shows when there is nothing to search.
        child<QLineEdit>(*dialog, "txtSearch")->clear();
        switchMode(*dialog);
        // The switch ends with a search of the empty text, whose count replaces the mode's status.
        QCOMPARE(dialog->statusText(), QStringLiteral("0 Films"));
        // Calling the handler directly has to change both the mode and the check mark, just as
        // choosing the menu entry does.
        dialog->mnuPrenom_Click();
        QCOMPARE(dialog->mode(), SearchMode::ByRunningTime);
        QVERIFY(child<QAction>(*dialog, "mnuPrenom")->isChecked());

        type(*dialog, QStringLiteral("1H"));
        switchMode(*dialog);
        QCOMPARE(dialog->mode(), SearchMode::ByTitle);
        QVERIFY(!child<QAction>(*dialog, "mnuPrenom")->isChecked());
        QCOMPARE(headers(*dialog), (QStringList{"Titre", "Durée"}));
        QCOMPARE(column(*dialog, 0), QStringList{"1H du matin"});
    }

    void modeStatusTexts()
    {
        // Seen between the rebuild of the columns and the new search.
        const auto dialog = openWindow();
        QStringList seen;
        // The model is reset in the middle of a switch, and the status is noted at that moment.
        // Once the switch is done, the count has already replaced it.
        connect(list(*dialog)->model(), &QAbstractItemModel::modelReset, dialog.get(),
                [&] { seen << dialog->statusText(); });
        switchMode(*dialog);
        QVERIFY(seen.contains(QStringLiteral("Recherche par Durée")));
        switchMode(*dialog);
        // Coming back to title mode says Nom, while a newly opened window says Titre. The two
        // texts differ and both are tested.
        QVERIFY(seen.contains(QStringLiteral("Recherche par Nom")));
        // The search run by the switch then gives the count, here of an empty text.
        QCOMPARE(dialog->statusText(), QStringLiteral("0 Films"));
    }

    void itemClickFillsTheDetailsInBothModes()
    {
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("bra"));
        clickRow(*dialog, 0);
        QCOMPARE(text(*dialog, "txtNom"), QStringLiteral("Brazil"));
        QCOMPARE(text(*dialog, "txtPrenom"), QStringLiteral("2H12"));

        switchMode(*dialog);
        type(*dialog, QStringLiteral("2H"));
        QCOMPARE(column(*dialog, 0), (QStringList{"2H02", "2H12"}));
        clickRow(*dialog, 1);
        // The boxes keep their meaning when the columns swap: txtNom holds the title and txtPrenom
        // the running time.
        QCOMPARE(text(*dialog, "txtNom"), QStringLiteral("Brazil"));
        QCOMPARE(text(*dialog, "txtPrenom"), QStringLiteral("2H12"));

        // Moves the current row up from 2H12 to 2H02, so the details must follow the keyboard as
        // well as the mouse.
        QTest::keyClick(list(*dialog), Qt::Key_Up);
        QCOMPARE(text(*dialog, "txtNom"), QStringLiteral("Amélie"));

        // Typing again, or erasing everything, empties the details.
        typeMore(child<QLineEdit>(*dialog, "txtSearch"), QStringLiteral("1"));
        QVERIFY(text(*dialog, "txtNom").isEmpty());
        QVERIFY(text(*dialog, "txtPrenom").isEmpty());
        // The box now holds "2H1", which leaves the single row 2H12 to click.
        clickRow(*dialog, 0);
        QVERIFY(!text(*dialog, "txtNom").isEmpty());
        child<QLineEdit>(*dialog, "txtSearch")->clear();
        QVERIFY(text(*dialog, "txtNom").isEmpty());
        QCOMPARE(list(*dialog)->model()->rowCount(), 0);
        QCOMPARE(dialog->statusText(), QStringLiteral("0 Films"));
    }

    void everyWayOutClosesTheWindow_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Escape") << 0;
        QTest::newRow("Command1") << 1;
        QTest::newRow("mnuQuitter") << 2;
        QTest::newRow("close box") << 3;
    }

    void everyWayOutClosesTheWindow()
    {
        QFETCH(int, way);
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("a"));
        switch (way) {
        case 0:
            QTest::keyClick(child<QLineEdit>(*dialog, "txtSearch"), Qt::Key_Escape);
            break;
        case 1:
            QTest::mouseClick(child<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
            break;
        case 2:
            child<QAction>(*dialog, "mnuQuitter")->trigger();
            break;
        default:
            dialog->close();
        }
        // The test still owns the window, so it is hidden rather than gone and its result can be
        // read.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void enterDoesNotClose()
    {
        const auto dialog = openWindow();
        type(*dialog, QStringLiteral("a"));
        // A dialog hands the Return key to its default button if it has one, so the closing button
        // must not take that part.
        QTest::keyClick(child<QLineEdit>(*dialog, "txtSearch"), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
    }

    void opensModallyAndIsGoneOnceClosed()
    {
        bool searched = false;
        // Queued before the window opens, as open() returns only once it is closed. The code runs
        // inside the modal event loop.
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<Recherche*>(modal)) {
                type(*dialog, QStringLiteral("a"));
                searched = column(*dialog, 0) == QStringList{"alien", "Amélie"};
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (modal) {
                // Some other modal window would keep open() from returning, so it is closed and
                // the test fails on searched instead of hanging.
                modal->close();
            }
        });
        Recherche::open(session(), nullptr);
        QVERIFY(searched);
        QVERIFY(!QApplication::activeModalWidget());
        // Visibility is not asked here: even a hidden search window would fail the test, so
        // closing must also destroy it.
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<const Recherche*>(window));
        QCOMPARE(m_catalogue->scalar(QStringLiteral("SELECT COUNT(*) FROM Films")).toInt(), 10);
    }

    void passwordIsBracedAndNeverShown()
    {
        // Holds the characters that matter in a connection text: both braces and an equals sign.
        const QString password = QStringLiteral("s3cr}et=Pw{d");
        const CheckedPassword checked;
        TestKeyring keyring(TestKeyring::Behaviour::AtOnce, password);
        const auto dialog = openWindow();
        // QTRY_VERIFY runs the event loop while it waits, so a keyring answer that arrives by an
        // event can be handled.
        QTRY_VERIFY(dialog->isConnected());
        QCOMPARE(keyring.reads(), 1);
        type(*dialog, QStringLiteral("a"));
        QCOMPARE(dialog->statusText(), QStringLiteral("2 Films"));
        clickRow(*dialog, 0);
        // The fragment lies before the first brace, so it is found whether the password leaks as
        // typed or in its braced form.
        for (const QString& shown : shownTexts(*dialog))
            QVERIFY2(!shown.contains(QStringLiteral("s3cr")), qPrintable(shown));
        CatalogueTarget target;
        target.dataSource = QStringLiteral("X");
        target.searchLogin = true;
        target.searchPassword = password;
        // The value is put between braces and a closing brace inside it is doubled, so
        // s3cr}et=Pw{d becomes {s3cr}}et=Pw{d}. The opening brace inside needs no doubling.
        QCOMPARE(*connectionText(target), QStringLiteral("DSN=X;UID=sa;PWD={s3cr}}et=Pw{d}"));
        target.searchPassword.clear();
        QCOMPARE(*connectionText(target), QStringLiteral("DSN=X;UID=sa;PWD={}"));
    }

    // The catalogue's engine checks no password: whatever the settings say, the
    // keyring is never asked and the search opens at once.
    void keyringIsLeftAloneWhenTheEngineChecksNoPassword()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"))
            .setValue(QStringLiteral("SearchPasswordStored"), true);
        TestKeyring keyring(TestKeyring::Behaviour::AsksTheUser, QStringLiteral("secret"));
        const auto dialog = openWindow();
        QVERIFY(dialog->isConnected());
        // Gives a request to the keyring that was merely queued the chance to happen before the
        // reads are counted.
        QCoreApplication::processEvents();
        QCOMPARE(keyring.reads(), 0);
        QCOMPARE(dialog->statusText(), QStringLiteral("Recherche par Titre"));
        // Taken out again so that the setting does not reach the tests that follow.
        QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"))
            .remove(QStringLiteral("SearchPasswordStored"));

        // Nor when the engine checks passwords but none was ever stored.
        const CheckedPassword checked(false);
        const auto another = openWindow();
        QVERIFY(another->isConnected());
        QCoreApplication::processEvents();
        QCOMPARE(keyring.reads(), 0);
    }

    // A keyring that answers late: the search window is already the modal one,
    // says what it waits for, keeps the main window off, and searches once answered.
    void lateKeyringWaitsInsideTheModalSearchWindow()
    {
        const CheckedPassword checked;
        TestKeyring keyring(TestKeyring::Behaviour::Late, QStringLiteral("secret"));
        const auto liste = m_catalogue->start();
        QVERIFY(liste);
        liste->show();
        QString waitingStatus;
        bool wasConnected = true;
        QString typedWhileWaiting;
        const int others = whileSearchIsOpen(*liste, [&](Recherche& search) {
            // Values are noted here and compared after the window has closed, since a failed
            // comparison in this function would only leave the function.
            waitingStatus = search.statusText();
            wasConnected = search.isConnected();
            // Neither click may reach the main window. A second search window would be counted in
            // others, and the main window must still be visible at the end.
            userClick(liste->button(QStringLiteral("Command6")));
            userClick(liste->button(QStringLiteral("Command2")));
            // Typed before the search is connected: the letter must be kept and searched for once
            // the password arrives, giving the two films that start with a.
            typeMore(child<QLineEdit>(search, "txtSearch"), QStringLiteral("a"));
            QTRY_VERIFY(search.isConnected());
            typedWhileWaiting = search.statusText();
        });
        QCOMPARE(others, 0);
        QCOMPARE(waitingStatus, QStringLiteral("Lecture du mot de passe de recherche dans le trousseau..."));
        QVERIFY(!wasConnected);
        QCOMPARE(typedWhileWaiting, QStringLiteral("2 Films"));
        QCOMPARE(searchWindows(), 0);
        QVERIFY(liste->isVisible());
        QCOMPARE(keyring.reads(), 1);
    }

    // A keyring that first asks the user in a window of its own: that window
    // comes over the search window, never under or beside a usable main window.
    void keyringThatAsksTheUserComesOverTheSearchWindow()
    {
        const CheckedPassword checked;
        TestKeyring keyring(TestKeyring::Behaviour::AsksTheUser, QStringLiteral("secret"));
        const auto liste = m_catalogue->start();
        QVERIFY(liste);
        liste->show();
        bool searchUnder = false;
        // Starts at a value no count can have, so the test fails if the keyring never asks.
        int windowsWhileAsking = -1;
        keyring.whileAsking = [&](QDialog& question) {
            // The question must be the active modal window while exactly one search window is
            // visible beneath it.
            searchUnder = QApplication::activeModalWidget() == &question && searchWindows() == 1;
            userClick(liste->button(QStringLiteral("Command6")));
            windowsWhileAsking = searchWindows();
            question.accept();
        };
        bool connected = false;
        const int others = whileSearchIsOpen(*liste, [&](Recherche& search) {
            // Waits for the end of the reading and not for a connection, so a refused password
            // shows as a failed check on connected instead of a timeout.
            QTRY_VERIFY(!search.isWaitingForPassword());
            connected = search.isConnected();
        });
        QCOMPARE(others, 0);
        QVERIFY(searchUnder);
        QCOMPARE(windowsWhileAsking, 1);
        QVERIFY(connected);
        QCOMPARE(keyring.reads(), 1);
        QCOMPARE(searchWindows(), 0);
    }

    void passwordCannotAddConnectionOptions_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("semicolon") << "pw;Database=";
        // The closing brace tries to end the braced value early, so that what follows would count
        // as a new option.
        QTest::newRow("brace then semicolon") << "pw};Database=";
    }

    // Such a password is the setting's fault, and the status says so.
    void passwordCannotAddConnectionOptions()
    {
        // A catalogue that the driver would open if the password could name it.
        QFETCH(QString, prefix);
        if (TestCatalogue::onServer())
            QSKIP("the search password is the file's; a server takes the list's own user");
        QTemporaryDir other;
        const QString otherPath = other.filePath(QStringLiteral("autre.mdb"));
        // A real copy of the catalogue, so an option that got through would lead to a connection
        // and a filled list, which the checks below would catch.
        QVERIFY(QFile::copy(m_catalogue->databasePath(), otherPath));
        const QString password = prefix + otherPath + QStringLiteral(";");
        const CheckedPassword checked;
        TestKeyring keyring(TestKeyring::Behaviour::AtOnce, password);
        const auto dialog = openWindow();
        QTRY_VERIFY(!dialog->isWaitingForPassword());
        QVERIFY(!dialog->isConnected());
        // One blank would list every film on a working connection, so an empty list shows that
        // nothing was opened.
        type(*dialog, QStringLiteral(" "));
        QCOMPARE(list(*dialog)->model()->rowCount(), 0);
        QCOMPARE(dialog->statusText(),
                 QStringLiteral("Mot de passe de recherche refusé : vérifiez le mot de passe enregistré"));
        for (const QString& shown : shownTexts(*dialog))
            QVERIFY2(!shown.contains(QStringLiteral("pw")), qPrintable(shown));
    }

    void passwordMissingFromTheKeyringIsSaid()
    {
        const CheckedPassword checked;
        // The keyring answers at once that it holds no password. The waiting must end, and the
        // status differs from the one for a refused password.
        TestKeyring keyring(TestKeyring::Behaviour::AtOnce, std::nullopt);
        const auto dialog = openWindow();
        QTRY_VERIFY(!dialog->isWaitingForPassword());
        QVERIFY(!dialog->isConnected());
        QCOMPARE(
            dialog->statusText(),
            QStringLiteral("Mot de passe de recherche introuvable dans le trousseau : recherche impossible"));
    }

    void unreachableCatalogueSaysSoWithoutAMessage()
    {
        // Set before openWindow, because the session is opened at its first use with the source
        // known at that time.
        ODBC::setDataSourceNameForTests(QStringLiteral("PelirexInconnu"));
        if (TestCatalogue::onServer())
            EngineChoice::chooseServer(
                {QStringLiteral("/nulle/part"), 5432, QStringLiteral("pelirex"), QStringLiteral("personne")});
        const auto dialog = openWindow();
        QVERIFY(!dialog->isConnected());
        QCOMPARE(dialog->statusText(), QStringLiteral("Base de données inaccessible : recherche impossible"));
        type(*dialog, QStringLiteral("a"));
        QCOMPARE(list(*dialog)->model()->rowCount(), 0);
        // Typing must leave the reason in place: "0 Films" would read as if the catalogue had been
        // searched.
        QCOMPARE(dialog->statusText(), QStringLiteral("Base de données inaccessible : recherche impossible"));
    }
};

// Creates the QApplication that the widgets need and runs the test functions. The moc file is
// included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestRecherche)
#include "tst_recherche.moc"
