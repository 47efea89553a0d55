/*
 * Checks how a film list in text form becomes an ImportPlan and how planned films reach the
 * catalogue. Text goes through FilmImport::read, which sorts its lines into films to add,
 * duplicates and refused lines, and names the columns it leaves out; FilmBatch::add then writes
 * films in one go. The films already known must be given to the import before read, since
 * duplicates are judged while the plan is built. The reading tests need nothing but text, while
 * the last two open a real database through TestCatalogue, so that rollback and reading back can
 * be checked.
 */
#include "exchange/Csv.h"
#include "exchange/FilmImport.h"
#include "exchange/ImportColumns.h"
#include "store/CatalogueSession.h"
#include "tests/support/TestCatalogue.h"

#include <QtTest>

namespace
{

// The extra columns in use in the starter catalogue.
const QStringList starterCaptions{"Réalisateur", "Genre", "En prêt", "", "", "", "", "", ""};

// A resource that can't be opened gives a null text rather than a failure here; the test that uses
// it then fails on its count of films.
QString fixtureText()
{
    QFile file(QStringLiteral(":/catalogue-export.csv"));
    return file.open(QIODevice::ReadOnly) ? Csv::decode(file.readAll()) : QString();
}

// Returns the plan even when reading didn't end in Done, with the reason sent to the test log. A
// caller therefore has to check the plan's contents, as a failed reading shows up only as counts
// that don't match.
ImportPlan planOf(const QString& text, const QStringList& captions = starterCaptions)
{
    FilmImport import(captions);
    ImportPlan plan;
    QString error;
    if (import.read(text, plan, &error) != FilmImport::Outcome::Done)
        qWarning() << error;
    return plan;
}

// Compares titles exactly, case and accents included, and gives null when none matches. The
// pointer leads into plan.films, so the plan has to outlive it and its films must not be moved or
// changed meanwhile.
const Film* filmTitled(const ImportPlan& plan, const QString& titre)
{
    for (const Film& film : plan.films) {
        if (film.title == titre)
            return &film;
    }
    return nullptr;
}

// Builds a film with key 0 and a CD count of one. Values go into the extra columns by position, so
// extras may hold at most as many entries as Film::extras has places, which is nine; a shorter
// list leaves the rest null.
Film film(const QString& titre, const QString& duree, const QStringList& extras)
{
    Film made{0, titre, duree, QStringLiteral("1"), {}, {}};
    for (int i = 0; i < extras.size(); ++i)
        made.extras[static_cast<size_t>(i)] = extras.at(i);
    return made;
}

// The catalogue of a test, opened as the program opens it.
std::unique_ptr<CatalogueSession> openedCatalogue(const TestCatalogue& catalogue)
{
    // The session is handed over only once it is open. Callers get null otherwise and verify the
    // pointer before they use it.
    auto session = std::make_unique<CatalogueSession>(catalogue.databasePath());
    return session->open() ? std::move(session) : nullptr;
}

} // namespace

// Slots whose names end in _data fill the table for the slot of the same name, which Qt Test then
// runs once per row. The rows are found by column name and type, so a change to an addColumn call
// has to be matched in the QFETCH calls.
class TestFilmImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A number alone is taken as minutes: 105 is 1 × 60 + 45, hence 1H45. Text that fits no known
    // form comes back unchanged, which lets the reader refuse it later and quote what was typed.
    void runningTimesBecomeTheStoredForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("minutes") << "105"
                                 << "1H45";
        QTest::newRow("minutes with blanks") << " 90 "
                                             << "1H30";
        QTest::newRow("short film") << "21"
                                    << "0H21";
        QTest::newRow("longest") << "599"
                                 << "9H59";
        // Converting sets no upper limit: 600 becomes 10H00 here, one minute past the longest time
        // a film may have. It is FilmImport::read that refuses it, as the row of the same name
        // among the refused lines shows.
        QTest::newRow("ten hours") << "600"
                                   << "10H00";
        QTest::newRow("colon") << "1:45"
                               << "1H45";
        QTest::newRow("leading zero") << "01:05"
                                      << "1H05";
        QTest::newRow("small h") << "1h45"
                                 << "1H45";
        QTest::newRow("capital H") << "1H45"
                                   << "1H45";
        // Minutes need two digits. With one digit the whole value is left alone, small h included,
        // so nothing is half converted.
        QTest::newRow("one minute digit") << "1h5"
                                          << "1h5";
        QTest::newRow("seconds") << "1:45:00"
                                 << "1:45:00";
        QTest::newRow("words") << "deux heures"
                               << "deux heures";
    }

    void runningTimesBecomeTheStoredForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(FilmImport::normalizedRunningTime(typed), stored);
    }

    void theOtherProgramsExportSortsOut()
    {
        // Nothing of the export goes missing without a trace: ten records end as nine films and
        // one refusal, and each column that found no place is named.
        const ImportPlan plan = planOf(fixtureText());
        QCOMPARE(plan.films.size(), size_t{9});
        QVERIFY(plan.duplicates.empty());
        QCOMPARE(plan.refused.size(), size_t{1});
        QCOMPARE(plan.refused.front().line, 9);
        QCOMPARE(plan.refused.front().reason, QStringLiteral("durée manquante"));
        // The comparison depends on order, so the names must come in the order given here. Cast is
        // among them because no caption of the starter catalogue takes it; with a caption such as
        // « Acteur principal » it would be matched.
        QCOMPARE(plan.ignoredColumns, (QStringList{"Medium",
                                                   "Production Year",
                                                   "Certification",
                                                   "Region",
                                                   "Nationality",
                                                   "Format",
                                                   "Cast",
                                                   "Producer",
                                                   "Writer",
                                                   "Composer",
                                                   "Studio",
                                                   "Language Tracks",
                                                   "Subtitle Languages",
                                                   "Audio Tracks",
                                                   "Aspect Ratio",
                                                   "Widescreen",
                                                   "Color Mode",
                                                   "Director's Cut",
                                                   "Plot Summary",
                                                   "Personal Rating",
                                                   "Purchase Date",
                                                   "Gift",
                                                   "Purchase Price",
                                                   "Keywords",
                                                   "Cover",
                                                   "Comments",
                                                   "ID",
                                                   "Date Created",
                                                   "Date Modified"}));

        const Film* amelie = filmTitled(plan, QStringLiteral("Le Fabuleux Destin d'Amélie Poulain"));
        QVERIFY(amelie);
        QCOMPARE(amelie->runningTime, QStringLiteral("2H02"));
        QCOMPARE(amelie->cdCount, QStringLiteral("1"));
        QCOMPARE(amelie->extras.size(), size_t{9});
        QCOMPARE(amelie->extras.at(0), QStringLiteral("Jean-Pierre Jeunet"));
        QCOMPARE(amelie->extras.at(1), QStringLiteral("Comédie; Romance"));
        // Null, not merely empty: column 2 is in use but has no value for this film, and column 3
        // is not in use at all. Both look alike in the plan, and a null is stored as NULL in the
        // database.
        QVERIFY(amelie->extras.at(2).isNull());
        QVERIFY(amelie->extras.at(3).isNull());

        // This title holds a comma and quotation marks, so it comes out whole only if quoted
        // values are split and unescaped properly.
        const Film* diner = filmTitled(plan, QStringLiteral("Le Dîner de cons, version \"restaurée\""));
        QVERIFY(diner);
        QCOMPARE(diner->runningTime, QStringLiteral("1H20"));
        QCOMPARE(filmTitled(plan, QStringLiteral("Shoah"))->runningTime, QStringLiteral("9H26"));
        QCOMPARE(filmTitled(plan, QStringLiteral("Un chien andalou"))->extras.at(0),
                 QStringLiteral("Luis Buñuel; Salvador Dalí"));
        // The long O lies outside Latin-1, so the title is found only if decoding the bytes keeps
        // all of Unicode.
        QVERIFY(filmTitled(plan, QStringLiteral("Ōkami kodomo no Ame to Yuki")));
        // The film after the line break inside a value.
        QCOMPARE(filmTitled(plan, QStringLiteral("L'Été meurtrier"))->runningTime, QStringLiteral("2H10"));
    }

    // Each line is placed after a valid film by the test below, with the columns title, running
    // time, CD count and genre. The reasons are the full texts shown to the user, and they quote
    // the value as typed, not as converted: « 600 », not « 10H00 ».
    void linesAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no title") << ",1H45,1"
                                  << "titre manquant";
        QTest::newRow("no running time") << "Alien,,1"
                                         << "durée manquante";
        QTest::newRow("blank running time") << "Alien,  ,1"
                                            << "durée manquante";
        // The form is right but the minutes stop at 59, so 1H60 is refused rather than carried
        // over to 2H00.
        QTest::newRow("sixty minutes")
            << "Alien,1H60,1"
            << "durée « 1H60 » non reconnue : écrivez-la en minutes (105), 1:45 ou 1H45, jusqu'à 9H59";
        QTest::newRow("ten hours")
            << "Alien,600,1"
            << "durée « 600 » non reconnue : écrivez-la en minutes (105), 1:45 ou 1H45, "
               "jusqu'à 9H59";
        QTest::newRow("letters") << "Alien,2 heures,1"
                                 << "durée « 2 heures » non reconnue : écrivez-la en minutes (105), 1:45 ou "
                                    "1H45, jusqu'à 9H59";
        QTest::newRow("CD count with a letter") << "Alien,1H57,2a"
                                                << "nombre de CD « 2a » non reconnu : des chiffres seulement";
        QTest::newRow("negative CD count") << "Alien,1H57,-1"
                                           << "nombre de CD « -1 » non reconnu : des chiffres seulement";
        // Adding QChar(0) to a QString keeps the NUL, where a plain C string would end at it. The
        // row shows that the check for digits covers the whole value and does not stop after the
        // 2, and that the reason quotes the NUL too.
        QTest::newRow("NUL in CD count") << QStringLiteral("Alien,1H57,2") + QChar(0)
                                         << QStringLiteral("nombre de CD « 2") + QChar(0) +
                                                QStringLiteral(" » non reconnu : des chiffres seulement");
        QTest::newRow("unterminated quote") << "\"Alien,1H57,1"
                                            << "guillemet ouvert jamais refermé";
    }

    void linesAreRefusedWithTheirReason()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        // A line break inside a value moves the refused line to the fourth line of the file.
        const ImportPlan plan =
            planOf(QStringLiteral("Titre,Durée,Nb CD,Genre\nBrazil,\"2:22\",1,\"SF\nDystopie\"\n") + line +
                   QStringLiteral("\n"));
        QCOMPARE(plan.films.size(), size_t{1});
        QCOMPARE(plan.films.front().extras.at(1), QStringLiteral("SF\nDystopie"));
        QCOMPARE(plan.refused.size(), size_t{1});
        QCOMPARE(plan.refused.front().line, 4);
        QCOMPARE(plan.refused.front().reason, reason);
    }

    void valuesThatPassAreStoredAsTheDialogsWould()
    {
        // Semicolons and CRLF line ends have to be recognised from the text itself, as nothing
        // tells the reader which separator is in use.
        const ImportPlan plan = planOf(QStringLiteral("Titre;Durée;Nombre de CD;Genre\r\n"
                                                      " ;1:05;;\r\n"
                                                      "  Zazie  ;0H59; 12 ;Comédie\r\n"));
        QCOMPARE(plan.refused.size(), size_t{0});
        QCOMPARE(plan.films.size(), size_t{2});
        // A blank title counts as filled, titles are not trimmed, a missing CD count is one.
        QCOMPARE(plan.films.at(0).title, QStringLiteral(" "));
        QCOMPARE(plan.films.at(0).runningTime, QStringLiteral("1H05"));
        QCOMPARE(plan.films.at(0).cdCount, QStringLiteral("1"));
        QVERIFY(plan.films.at(0).extras.at(1).isNull());
        QCOMPARE(plan.films.at(1).title, QStringLiteral("  Zazie  "));
        QCOMPARE(plan.films.at(1).cdCount, QStringLiteral("12"));
        QCOMPARE(plan.films.at(1).extras.at(1), QStringLiteral("Comédie"));
    }

    // The expected lists give the index of the header found for each field, or -1 for none. In the
    // first row the headers 3 and 4 belong to the captions Réalisateur and En prêt, so the extras
    // read 3, -1, 4 and then -1 for the six unused places.
    void headersMatchWithoutCaseOrAccents_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<int>>("fixed"); // titre, duree, nbCd
        QTest::addColumn<QList<int>>("extras");
        QTest::addColumn<QStringList>("ignored");
        QTest::newRow("French, shouted, no accents")
            << QStringList{"  TITRE ", "DUREE", "NB  CD", "realisateur", "EN PRET"} << QList<int>{0, 1, 2}
            << QList<int>{3, -1, 4, -1, -1, -1, -1, -1, -1} << QStringList{};
        QTest::newRow("English") << QStringList{"Director", "Loaned", "Title", "Duration", "Genre"}
                                 << QList<int>{2, 3, -1} << QList<int>{0, 4, 1, -1, -1, -1, -1, -1, -1}
                                 << QStringList{};
        QTest::newRow("other names") << QStringList{"title", "running time", "Nombre de CD"}
                                     << QList<int>{0, 1, 2} << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1}
                                     << QStringList{};
        // The first header to match a field keeps it: Titre at 0 wins over Title at 3, and
        // Réalisateur at 5 over Director at 6, and the later ones are ignored. An unnamed header
        // is called by its place counted from one, so index 4 is reported as « colonne 5 ».
        QTest::newRow("inactive, repeated and unnamed columns are ignored")
            << QStringList{"Titre", "Cast", "Durée", "Title", "", "Réalisateur", "Director"}
            << QList<int>{0, 2, -1} << QList<int>{5, -1, -1, -1, -1, -1, -1, -1, -1}
            << QStringList{"Cast", "Title", "colonne 5 sans titre", "Director"};
    }

    void headersMatchWithoutCaseOrAccents()
    {
        QFETCH(QStringList, headers);
        QFETCH(QList<int>, fixed);
        QFETCH(QList<int>, extras);
        QFETCH(QStringList, ignored);
        const ImportColumns columns = ImportColumns::match(headers, starterCaptions);
        QCOMPARE((QList<int>{columns.title, columns.runningTime, columns.cdCount}), fixed);
        QCOMPARE(QList<int>(columns.extras.begin(), columns.extras.end()), extras);
        QCOMPARE(columns.ignored, ignored);
    }

    // The result has one entry per caption, in the order of the captions and not of the file.
    // Acteur principal is met by Cast at 4, Qualité by QUALITE at 3 and Commentaires by Comments
    // at 2, hence 4, 3, 2.
    void aUserCaptionMatchesByItsOwnName()
    {
        const QStringList captions{"Acteur principal", "Qualité", "Commentaires"};
        const ImportColumns columns =
            ImportColumns::match({"Titre", "Durée", "Comments", "QUALITE", "Cast"}, captions);
        QCOMPARE(QList<int>(columns.extras.begin(), columns.extras.end()), (QList<int>{4, 3, 2}));
    }

    // The first line is always read as the header. In the second row that makes Alien, 1H57 and 1
    // the column names, none of which is a title or running time, so the file gets the same
    // message as one that lacks a column. Line breaks alone count as an empty file.
    void aFileWithoutTitleOrRunningTimeIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString noColumns =
            QStringLiteral("La première ligne du fichier doit donner le nom de chaque colonne, "
                           "dont « Titre » et « Durée » (ou « Title » et « Running Time »).");
        QTest::newRow("no running time") << "Titre,Genre\nAlien,SF\n" << noColumns;
        QTest::newRow("no header") << "Alien,1H57,1\nBrazil,2H22,1\n" << noColumns;
        QTest::newRow("empty") << "\r\n\r\n"
                               << "Le fichier est vide.";
    }

    void aFileWithoutTitleOrRunningTimeIsRefusedWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        FilmImport import(starterCaptions);
        ImportPlan plan;
        QString reason;
        QCOMPARE(import.read(text, plan, &reason), FilmImport::Outcome::Failed);
        QCOMPARE(reason, error);
        QVERIFY(plan.films.empty());
    }

    // Titles are alike whatever the place of the article, the case or the punctuation. An equal
    // running time then makes the likeness probable, a different one only possible: 175 minutes is
    // 2H55 as in the list, while 2H50 is not.
    void duplicatesAreSetApartWithTheirLines()
    {
        FilmImport import(starterCaptions);
        Film parrain;
        parrain.title = QStringLiteral("Le Parrain");
        parrain.runningTime = QStringLiteral("2H55");
        import.addExistingFilm(parrain);
        ImportPlan plan;
        QCOMPARE(import.read(QStringLiteral("Title,Running Time,Nb CD\n"
                                            "\"Parrain, Le\",175,1\n" // 2: probable, of the list
                                            "Parrain (Le),2H50,1\n"   // 3: possible, of the list
                                            "Brazil,2:22,1\n"
                                            "Brazil,142,2\n"    // 5: another CD count, same film
                                            "brazil !,2H10,1\n" // 6: possible, of the file
                                            "Alien,117,1\n"),
                             plan),
                 FilmImport::Outcome::Done);
        QStringList added;
        for (const Film& film : plan.films)
            added << film.title;
        QCOMPARE(added, (QStringList{"Brazil", "Alien"}));
        using DuplicateKey::Likeness;
        const QList<std::tuple<int, Likeness, int, QString>> expected{
            {2, Likeness::Probable, 0, "Le Parrain"},
            {3, Likeness::Possible, 0, "Le Parrain"},
            {5, Likeness::Probable, 4, "Brazil"},
            {6, Likeness::Possible, 4, "Brazil"}};
        QList<std::tuple<int, Likeness, int, QString>> found;
        for (const auto& duplicate : plan.duplicates)
            found.append({duplicate.line, duplicate.likeness, duplicate.otherLine, duplicate.otherTitle});
        QCOMPARE(found, expected);
        // Nothing is lost: added on demand, CD count and all.
        const std::vector<Film> all = ImportPlan(plan).filmsToAdd(true);
        QCOMPARE(all.size(), size_t{6});
        QCOMPARE(all.at(4).cdCount, QStringLiteral("2"));
        QCOMPARE(std::move(plan).filmsToAdd(false).size(), size_t{2});
    }

    // The second argument gives captions the catalogue knows but doesn't use, placed by column.
    // Cast would fit Acteurs, so it is named in both lists, whereas Cover fits no caption and is
    // only ignored.
    void columnsNotInUseAreNamedApart()
    {
        QStringList inactive(9, QString());
        inactive[4] = QStringLiteral("Acteurs");
        FilmImport import(starterCaptions, inactive);
        ImportPlan plan;
        QCOMPARE(import.read(QStringLiteral("Titre,Durée,Cast,Cover\nA,1H00,Gabin,a.jpg\n"), plan),
                 FilmImport::Outcome::Done);
        QCOMPARE(plan.ignoredColumns, (QStringList{"Cast", "Cover"}));
        QCOMPARE(plan.inactiveColumns, QStringList{"Cast"});
    }

    void readingCanBeStopped()
    {
        FilmImport import(starterCaptions);
        ImportPlan plan;
        int calls = 0;
        // The callback says go on at the first call and stop at the second, and no third call may
        // follow. Should done exceed total, the && ends before the count goes up, so the final
        // count falls short of 2 and the test fails.
        const auto outcome =
            import.read(QStringLiteral("Titre,Durée\nA,1\nB,2\nC,3\n"), plan, nullptr,
                        [&calls](qint64 done, qint64 total) { return done <= total && ++calls < 2; });
        QCOMPARE(outcome, FilmImport::Outcome::Cancelled);
        QCOMPARE(calls, 2);
    }

    // The trigger makes the database itself refuse one film. Boum stands second of three, so A has
    // already been inserted when the error comes, and the unchanged count proves that it was taken
    // back.
    void storingAddsEveryFilmOrNone()
    {
        TestCatalogue catalogue;
        QVERIFY(catalogue.registerDataSource());
        QVERIFY(catalogue.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Films WHEN NEW.Titre = 'Boum' "
                           "BEGIN SELECT RAISE(ABORT, 'refusé'); END;")));
        const int before = catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();
        const auto session = openedCatalogue(catalogue);
        QVERIFY(session);

        const QStringList noExtras(9, QString());
        QString error;
        QCOMPARE(FilmBatch::add(*session,
                                {film("A", "1H00", noExtras), film("Boum", "1H00", noExtras),
                                 film("C", "1H00", noExtras)},
                                &error),
                 FilmImport::Outcome::Failed);
        QVERIFY2(error.contains(QStringLiteral("refusé")), qPrintable(error));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), before);

        // Stopping works like an error: the callback asks for it as soon as one film is done, and
        // that film must not stay in the table either.
        QCOMPARE(FilmBatch::add(*session, {film("A", "1H00", noExtras), film("B", "1H00", noExtras)}, nullptr,
                                [](qint64 done, qint64) { return done < 1; }),
                 FilmImport::Outcome::Cancelled);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), before);

        QStringList extras = noExtras;
        // Quotes and SQL inside a value must reach the table as plain text. The table being there
        // to read afterwards, with the value unchanged, is the proof.
        extras[0] = QStringLiteral("'; DROP TABLE Films; --");
        extras[8] = QStringLiteral(" ");
        QCOMPARE(FilmBatch::add(*session, {film("L'Odyssée", "2H21", extras), film("B", "0H05", noExtras)}),
                 FilmImport::Outcome::Done);
        // Highest number first, so B, added last, comes before L'Odyssée. The first extra is
        // stored in col1 and the ninth in col9; a single blank is kept as it is, while a null
        // becomes NULL.
        QCOMPARE(catalogue.rows(
                     QStringLiteral("SELECT Titre, \"Durée\", \"Nb CD\", col1, col2 IS NULL, col9 FROM Films "
                                    "ORDER BY \"Numéro\" DESC LIMIT 2")),
                 (QList<QStringList>{{"B", "0H05", "1", QString(), "1", QString()},
                                     {"L'Odyssée", "2H21", "1", "'; DROP TABLE Films; --", "1", " "}}));
    }

    void filmsOfTheCatalogueAreKnown()
    {
        TestCatalogue catalogue;
        QVERIFY(catalogue.registerDataSource());
        const auto session = openedCatalogue(catalogue);
        QVERIFY(session);
        // A film someone else added since the list was read counts too.
        QVERIFY(catalogue.exec(QStringLiteral(
            "INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") VALUES ('Brazil', '2H12', '1');")));
        FilmImport import(starterCaptions);
        // Has to come after the insertion above and before read. The session was opened earlier,
        // so Brazil is known only if the films are read from the database now and not taken from
        // what the session saw at its start.
        QVERIFY(import.readExistingFilms(*session));
        ImportPlan plan;
        import.read(QStringLiteral("Titre,Durée\nLa Haine,98\nLa Haine,99\nBrazil,132\n"), plan);
        // 98 minutes is 1H38, the running time La Haine has in the catalogue, and 99 is one minute
        // off, hence probable and then possible. For Brazil, 132 minutes is the 2H12 inserted
        // above.
        QCOMPARE(plan.duplicates.size(), size_t{3});
        QCOMPARE(plan.duplicates.at(0).likeness, DuplicateKey::Likeness::Probable);
        QCOMPARE(plan.duplicates.at(1).likeness, DuplicateKey::Likeness::Possible);
        QCOMPARE(plan.duplicates.at(2).likeness, DuplicateKey::Likeness::Probable);
        QVERIFY(plan.films.empty());
    }
};

// Nothing here shows a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestFilmImport)
#include "tst_filmimport.moc"
