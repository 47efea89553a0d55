// Writes the web page of a list full of awkward titles, some of its films lent,
// through « Exporter la liste... », with what the program itself shows for it:
// the grid in both of its orders and the search window's films for each search
// text; and who has each lent film, with the films each borrower search finds.
// check_page.py then opens the page in a real browser and compares.
#include "app/Liste.h"
#include "exchange/ListExport.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "store/FilmSearch.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace
{

// Titles given, in order, to col1, col2 and col3, the columns the last three values of each film
// are inserted into. Genre is the hidden one, so the rows read from the grid hold Titre, Durée, Nb
// CD, Réalisateur and En prêt.
const QStringList captions{"Réalisateur", "Genre", "En prêt"};
// The second extra column is in use but hidden from the grid.
const QStringList visible{"1", "0", "1", "0", "0", "0", "0", "0", "0"};

// Titre, Durée, Nb CD, Réalisateur, Genre, En prêt; QString() is stored as an empty text.
const QList<QStringList> films{
    {"L'Été meurtrier", "2H10", "1", "Jean Becker", "Drame", QString()},
    {"L’Été en pente douce", "1H42", "1", "Gérard Krawczyk", "Comédie", "Paul"},
    {"Les Enfants du paradis", "3H10", "2", "Marcel Carné", "Drame", QString()},
    {"Le Dîner de cons", "1H20", "1", "Francis Veber", "Comédie", QString()},
    {"Le Dîner de cons", "1H20", "1", "Francis Veber (version restaurée)", "Comédie", "Lucie"},
    {"Été 85", "1H41", "1", "François Ozon", QString(), QString()},
    {"ÉTÉ INDIEN", "1H30", "1", QString(), QString(), QString()},
    {"ete", "0H45", "1", QString(), QString(), QString()},
    {"École de la chair", "1H43", "1", "Benoît Jacquot", QString(), QString()},
    {"Œdipe roi", "1H44", "1", "Pier Paolo Pasolini", QString(), QString()},
    {"cœur fidèle", "1H27", "1", "Jean Epstein", QString(), QString()},
    {"Straße der Sehnsucht", "1H35", "1", QString(), QString(), QString()},
    {"İstanbul hatırası", "1H50", "1", QString(), QString(), QString()},
    {"100 % Arabica", "1H28", "1", QString(), "Comédie", QString()},
    {"Le_chat", "1H05", "1", QString(), QString(), QString()},
    {"Qui a tué Bambi ?", "1H48", "1", "Gilles Marchand", QString(), QString()},
    {"#1 à Paris", "1H30", "1", QString(), QString(), QString()},
    {"[REC]", "1H18", "1", "Jaume Balagueró", "Horreur", QString()},
    {"Zazie dans le métro", "1H33", "1", "Louis Malle", QString(), QString()},
    {"Les 400 coups", "1H39", "1", "François Truffaut", QString(), QString()},
    {"*Étoile*", "1H00", "1", QString(), QString(), QString()},
    {"</script><script>window.pwned = 1</script>", "0H01", "1", "<!--", QString(), QString()},
    {"<img src=x onerror=\"window.pwned = 2\">", "0H02", "1", "&amp; &lt;", QString(), QString()},
    {"\"Guillemets\" & 'apostrophes' <b>gras</b>", "0H03", "1", "\u2028ligne\u2029", QString(), QString()},
    {"שלום עולם", "1H40", "1", "מישהו", QString(), QString()},
    {"مرحبا Paris", "1H36", "1", QString(), QString(), QString()},
    {"🎬 Ciné-club 🍿", "1H10", "3", QString(), QString(), "🙂"},
    {"  Espaces autour  ", "1H12", "1", QString(), QString(), QString()},
    {"Amélie", "2H02", "1", "Jean-Pierre Jeunet", QString(), QString()},
    {"amelie", "2H02", "1", QString(), QString(), QString()},
    {"Ça tourne", "1H15", "1", QString(), QString(), QString()},
    {"À bout de souffle", "1H30", "1", "Jean-Luc Godard", QString(), QString()},
    {"ÿacht club", "1H01", "1", QString(), QString(), QString()},
    {"ωμέγα", "1H22", "1", QString(), QString(), QString()},
    {"Ñandú", "0H58", "1", QString(), QString(), QString()},
    {"Film sans durée", QString(), "1", QString(), QString(), QString()},
    {QString(), "1H00", "1", "Film sans titre", QString(), QString()},
    {"Film à la durée vide", "", "1", QString(), QString(), QString()},
    {"", "0H50", "1", "Film au titre vide", QString(), QString()},
    {"Mr. Smith au Sénat", "2H09", "1", "Frank Capra", QString(), QString()},
    {"E.T. l'extra-terrestre", "1H55", "1", "Steven Spielberg", QString(), QString()},
};

// Films out, found by title and director: to whom, since when (the program's
// local time), until when, and what the page's « Prêté à » column says of it.
struct LentFilm {
    // Not enough to name a film by itself: « Le Dîner de cons » is in the list twice, and only the
    // director tells the lent one from the other.
    QString title;
    // Null for a film without a director. The insert turns it into an empty text before comparing,
    // and loanShown relies on Qt treating null and empty strings as equal.
    QString director;
    QString borrower;
    QString lentOn;
    // Null when no return is planned; the loan is then inserted without a date.
    QString due;
    // Written out by hand, not computed. The due dates lie either years back, in 2020 and 2021, or
    // in 2999, so « (en retard) » holds or is absent whatever day the test runs.
    QString shown;
};
// Each title and director must pick exactly one row of the film list, as one loan is expected per
// entry. The « En prêt » text of a film is separate from these loans: « Amélie » is lent with that
// column empty, and « 🎬 Ciné-club 🍿 » has a text there but no loan.
const QList<LentFilm> lentFilms{
    {"L’Été en pente douce", "Gérard Krawczyk", "Paul", "2026-03-14T10:00:00.000", QString(),
     "Paul depuis le 14 mars 2026"},
    {"Le Dîner de cons", "Francis Veber (version restaurée)", "Lucie", "2020-03-02T18:30:00.000",
     "2020-03-16", "Lucie depuis le 2 mars 2020, retour prévu le 16 mars 2020 (en retard)"},
    {"Zazie dans le métro", "Louis Malle", "<b>Léa</b> &lt;3", "2026-11-05T09:00:00.000", "2999-12-31",
     "<b>Léa</b> &lt;3 depuis le 5 novembre 2026, retour prévu le 31 décembre 2999"},
    {"Amélie", "Jean-Pierre Jeunet", "<img src=x onerror=\"window.pwned = 3\">", "2025-12-24T23:59:00.000",
     QString(), "<img src=x onerror=\"window.pwned = 3\"> depuis le 24 décembre 2025"},
    {"amelie", QString(), "Paul", "2021-01-02T08:00:00.000", "2021-01-09",
     "Paul depuis le 2 janvier 2021, retour prévu le 9 janvier 2021 (en retard)"},
    {"Film sans durée", QString(), "Émile", "2026-06-30T12:00:00.000", QString(),
     "Émile depuis le 30 juin 2026"},
};

// Search texts by borrower, with the titles of the films each finds: the
// rules of the title search, a film at home never found.
const QList<std::pair<QString, QStringList>> borrowerSearches{
    {"paul", {"L’Été en pente douce", "amelie"}},
    {"*a*", {"L’Été en pente douce", "amelie", "Zazie dans le métro"}},
    {"*ie", {"Le Dîner de cons"}},
    {"é", {"Film sans durée"}},
    {"e", {}},
    {"<b>", {"Zazie dans le métro"}},
    {"*onerror*", {"Amélie"}},
    {"*",
     {"L’Été en pente douce", "Le Dîner de cons", "Zazie dans le métro", "Amélie", "amelie",
      "Film sans durée"}},
    {"zzz", {}},
};

// What the page says of a row's film: who has it, or nothing.
QString loanShown(const QString& title, const QString& director)
{
    for (const LentFilm& lent : lentFilms) {
        // Both must match exactly, accents and case included: « Amélie » by Jean-Pierre Jeunet
        // gives the loan of December 2025, while « amelie » without a director gives Paul's.
        if (lent.title == title && lent.director == director)
            return lent.shown;
    }
    return QString();
}

// Search texts by title; the empty text lists the whole list on the page.
const QStringList titleSearches{
    "",
    "   ",
    "l",
    "L'",
    "l'é",
    "L'ÉTÉ",
    "l’é",
    "l'e",
    "été",
    "ÉTÉ",
    "ete",
    "Ete",
    "*été*",
    "*ETE*",
    "*été",
    "é*",
    "*",
    "**",
    "*a*",
    "a",
    "am",
    "amé",
    "AMELIE",
    "*e*e*e*",
    "le_",
    "le_c",
    "_cole",
    "__",
    "_",
    "%",
    "100 %",
    "*% a*",
    "qui a tué bambi ?",
    "*?",
    "?",
    "#",
    "#1",
    "[",
    "[rec]",
    "[a-z]*",
    "*ß*",
    "strasse",
    "STRAßE",
    "İ",
    "ist",
    "*ı*",
    "œ",
    "ŒDIPE",
    "cœur",
    "ÿ",
    "Ÿ",
    "ωμ",
    "ΩΜΈ",
    "ñ",
    "Ñ",
    "</script>",
    "<img",
    "*onerror*",
    "\"guill",
    "*& '*",
    "שלום",
    "*paris",
    "🎬",
    "*🍿",
    "  espaces",
    "espaces autour  ",
    "*autour",
    "ça",
    "ÇA",
    "ca",
    "à bout",
    "a bout",
    "e.t.",
    "mr. ",
    "zzz",
    "aucun film de ce nom",
    "*dîner*cons",
    "le dîner de cons",
    "l*l",
};
// None of these is empty, so each one goes through the program's query; the one made of blanks
// does too.
const QStringList runningTimeSearches{"1H3", "1h3", "*H0*", "2", "0h0_", "*", "   ", "1H4*", "3h10", "H"};

// A null string ends up as an empty JSON string, just like an empty one, so the expected file does
// not tell a missing value from an empty text.
QJsonArray cellsOf(const QStringList& values)
{
    QJsonArray cells;
    for (const QString& value : values)
        cells << value;
    return cells;
}

// The grid's shown cells, row by row, in its order, and what the page says of
// its loan: the shown Titre and Réalisateur tell the film.
QJsonArray gridRows(const DataGrid& grid, QList<int> shown)
{
    // The shown columns must begin with Titre and have Réalisateur fourth, since the loan is
    // looked up by position among the shown cells, not by grid column number. The rows are read
    // from the model at each call, so a second call after a reordering gives the new order.
    QJsonArray rows;
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row) {
        QStringList cells;
        for (const int column : shown)
            cells << grid.cellText(row, column);
        // Added after the column loop, once both cells it reads are there. It becomes the sixth
        // cell, under the « Prêté à » heading the test adds last.
        cells << loanShown(cells[0], cells[3]);
        rows << cellsOf(cells);
    }
    return rows;
}

// Runs each text through the program's own search, so that the expected films come from the
// program and not from a second set of rules kept here. The query must already be open.
QJsonArray searched(FilmSearch& query, SearchMode mode, const QStringList& texts, const QJsonArray& wholeList)
{
    QJsonArray searches;
    for (const QString& text : texts) {
        QJsonArray found;
        // Only a truly empty text takes this way; "   " is not empty and is searched for. The
        // whole list must hold pairs of title and running time, the same shape as the results
        // built below.
        if (text.isEmpty()) {
            found = wholeList;
        } else {
            const FoundFilms result = query.run(mode, FilmSearch::likePattern(text));
            for (int i = 0; i < result.count(); ++i)
                found << cellsOf({result.at(i).title, result.at(i).runningTime});
        }
        // A text that finds nothing is still recorded, with an empty list of films, so that
        // finding nothing is an expectation too.
        searches << QJsonObject{
            {"mode", mode == SearchMode::ByTitle ? "titre" : "duree"}, {"texte", text}, {"films", found}};
    }
    return searches;
}

// Unlike the two other modes, the expected titles come from the table above and not from a query;
// only the running times are looked up in the film list.
QJsonArray searchedByBorrower(const QList<QStringList>& stored)
{
    QJsonArray searches;
    for (const auto& [text, titles] : borrowerSearches) {
        QJsonArray found;
        for (const QString& title : titles) {
            // Takes the first film with exactly this title, so each title must be spelled as in
            // the film list, down to the typographic apostrophe of « L’Été en pente douce ». For «
            // Le Dîner de cons » that is the copy at home rather than the lent one, which changes
            // nothing as both last 1H20.
            const auto film = std::find_if(stored.begin(), stored.end(),
                                           [&](const QStringList& values) { return values[0] == title; });
            found << cellsOf({title, film->at(1)});
        }
        searches << QJsonObject{{"mode", "emprunteur"}, {"texte", text}, {"films", found}};
    }
    return searches;
}

} // namespace

class WebPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps depend on their order: fill the catalogue, start the program on it, export, then
    // read the grid and run the searches on the same data, and write the expectations next to the
    // page.
    void theListAndWhatTheProgramFindsInIt()
    {
        const QDir folder(qEnvironmentVariable("PELIREX_WEB_PAGE_FOLDER", QDir::current().filePath("page")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString page = folder.filePath(QStringLiteral("liste.html"));
        // A page left by an earlier run would satisfy the later check that the file exists, even
        // if this export wrote nothing.
        QFile::remove(page);

        TestCatalogue catalogue(TestCatalogue::settingsSql(visible, {}, captions));
        for (const QStringList& film : films) {
            QVariantList values;
            // Keeps a missing value apart from an empty one on the way into the table: « Film sans
            // durée » passes a null variant, « Film à la durée vide » an empty text.
            for (const QString& value : film)
                values << (value.isNull() ? QVariant() : QVariant(value));
            catalogue.rows(QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\", col1, col2, col3) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           values);
        }
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), films.size());
        // Film numbers are not known here, so the insert selects them by title and director. The
        // coalesce and the empty text passed for a null director belong together: in SQL a
        // comparison with NULL is never true, and « amelie » would get no loan.
        for (const LentFilm& lent : lentFilms) {
            catalogue.rows(
                QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Retour prévu\") "
                               "SELECT \"Numéro\", ?, ?, ? FROM Films WHERE Titre = ? "
                               "AND coalesce(col1, '') = ?"),
                {lent.borrower, lent.lentOn, lent.due.isNull() ? QVariant() : QVariant(lent.due), lent.title,
                 lent.director.isNull() ? QString("") : lent.director});
        }
        // A loan whose title and director match no film inserts nothing, and one matching two
        // films inserts two rows; either shifts this count.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM \"Prêts\"")).toInt(),
                 lentFilms.size());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QCOMPARE(liste->catalogue().loans().out().size(), lentFilms.size());

        FileDialog::setRecording(true);
        // The answer has to be queued before the menu action is triggered, as the export asks for
        // its file name during that call. The name has no extension, while the page is looked for
        // as liste.html.
        FileDialog::queueFileName(folder.filePath(QStringLiteral("liste")), ListExport::htmlFilter());
        liste->menuAction(QStringLiteral("mnuexport"))->trigger();
        const auto shown = MessageBox::takeShown();
        // Exactly one message, and an informative one, is what a successful export leaves behind.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Information);
        QVERIFY(QFile::exists(page));

        const DataGrid& grid = liste->DataGrid1();
        QList<int> shownColumns;
        QJsonArray headings;
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (grid.isColumnVisible(column)) {
                shownColumns << column;
                headings << grid.columnCaption(column);
            }
        }
        // Also protects gridRows, which reads the fourth shown cell as the director.
        QCOMPARE(headings.size(), 5); // Titre, Durée, Nb CD, Réalisateur, En prêt
        headings << QStringLiteral("Prêté à");
        const QJsonArray byTitle = gridRows(grid, shownColumns);
        // Puts the grid in its other order. The page has been exported by then, and the rows in
        // the first order already copied.
        liste->Command7_Click();
        const QJsonArray byRunningTime = gridRows(grid, shownColumns);
        // If the click left the order as it was, both expected orders would be the same and
        // comparing the second would prove nothing.
        QVERIFY(byRunningTime != byTitle);

        QJsonArray wholeList;
        // Keeps Titre and Durée, the first two cells of each row, in the order of the grid before
        // the click.
        for (const QJsonValue row : byTitle)
            wholeList << QJsonArray{row.toArray().at(0), row.toArray().at(1)};
        FilmSearch query;
        QCOMPARE(query.open(liste->catalogue().target(), QString()), FilmSearch::Opening::Opened);
        QJsonArray searches = searched(query, SearchMode::ByTitle, titleSearches, wholeList);
        for (const QJsonValue search :
             searched(query, SearchMode::ByRunningTime, runningTimeSearches, wholeList))
            searches << search;
        for (const QJsonValue search : searchedByBorrower(films))
            searches << search;

        // The two column numbers are positions within the expected rows and headings, counted from
        // 0.
        const QJsonObject expected{
            {"page", page},        {"entetes", headings},       {"colonneTitre", 0},     {"colonneDuree", 1},
            {"parTitre", byTitle}, {"parDuree", byRunningTime}, {"recherches", searches}};
        QVERIFY(writeFile(folder.filePath(QStringLiteral("attendu.json")), QJsonDocument(expected).toJson()));
    }
};

// Supplies the main function and the application object that the grid and dialogs need. The moc
// file is included below because the test class is declared in a source file, not in a header.
QTEST_MAIN(WebPageTest)
#include "tst_webpage.moc"
