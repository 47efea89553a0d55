/*
 * Feeds collection files from Tellico and GCstar through the import chain and compares what comes
 * out with expected French results. Helpers open a file, let CollectionFile::read turn it into a
 * table, let FilmImport turn that table into an ImportPlan, and flatten parts of the plan into
 * strings. The tests on sample files check the whole plan: films, loans, refused entries,
 * duplicates and ignored columns. The later tests write small files into a temporary directory and
 * stop at the table, since they concern only the reader's refusals and its matching of loans.
 */
#include "exchange/CollectionFile.h"
#include "exchange/FilmImport.h"

#include <QtTest>

namespace
{

// The extra columns in use in the starter catalogue.
const QStringList starterCaptions{"Réalisateur", "Genre", "En prêt", "", "", "", "", "", ""};

// Returns false both when the file can't be opened and when the reader refuses it. In the first
// case the reader never runs, so error keeps whatever it held.
bool readFile(const QString& path, CollectionFile::Table& table, QString* error)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && CollectionFile::read(file, table, error);
}

// A failure only prints a warning, and the plan is returned as far as it got, so a broken sample
// shows up as a failed comparison in the calling test. FilmImport runs only if the table was read.
ImportPlan planOf(const QString& path)
{
    CollectionFile::Table table;
    QString error;
    ImportPlan plan;
    if (!readFile(path, table, &error) ||
        FilmImport(starterCaptions).read(table, plan, &error) != FilmImport::Outcome::Done)
        qWarning() << error;
    return plan;
}

// Title, running time, CD count, director, genre and loan of each film.
QList<QStringList> rowsOf(const std::vector<Film>& films)
{
    // The indexes follow the first three starter captions, so reordering those captions changes
    // what these columns mean. Each film needs at least three extras.
    QList<QStringList> rows;
    for (const Film& film : films)
        rows << QStringList{film.title,     film.runningTime, film.cdCount,
                            film.extras[0], film.extras[1],   film.extras[2]};
    return rows;
}

// "title|borrower|lent on|due on" of each film that comes in lent.
QStringList lendingsOf(const std::vector<Film>& films)
{
    QStringList lent;
    for (const Film& film : films) {
        // Films without a loan add nothing. A missing date gives an empty part but keeps its
        // separator, as in "Visiteurs (Les)|Paul||", where neither date is known.
        if (film.lending)
            lent << QStringList{film.title, film.lending->borrower,
                                film.lending->lentOn.date().toString(Qt::ISODate),
                                film.lending->dueOn.toString(Qt::ISODate)}
                        .join(QLatin1Char('|'));
    }
    return lent;
}

// "Cover 1" for a column ignored with one value.
QStringList ignoredOf(const ImportPlan& plan)
{
    QStringList ignored;
    // The two lists run in parallel: the count at position i belongs to the column name at
    // position i.
    for (qsizetype i = 0; i < plan.ignoredColumns.size(); ++i)
        ignored << plan.ignoredColumns.at(i) + QLatin1Char(' ') +
                       QString::number(plan.ignoredValues.at(static_cast<size_t>(i)));
    return ignored;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row.
class TestCollectionFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellicoVideosBecomeFilms_data()
    {
        QTest::addColumn<QString>("path");
        // Both rows go through the same checks, so the archive and the plain XML must yield the
        // same plan.
        QTest::newRow("archive (.tc)") << QFINDTESTDATA("../data/tellico-films.tc");
        QTest::newRow("exported XML") << QFINDTESTDATA("../data/tellico-films.xml");
    }

    void tellicoVideosBecomeFilms()
    {
        QFETCH(QString, path);
        const ImportPlan plan = planOf(path);
        // Five entries are accounted for: three become films, entry 3 is refused for want of a
        // running time, and entry 5 is set aside as a probable duplicate of entry 2. Paul appears
        // here as the third extra and again in the structured loan below.
        QCOMPARE(rowsOf(plan.films),
                 (QList<QStringList>{{"Le Fabuleux Destin d'Amélie Poulain", "2H02", "1",
                                      "Jean-Pierre Jeunet", "Comédie; Romance", QString()},
                                     {"Dîner de cons (Le)", "1H20", "1", "Francis Veber", "Comédie", "Paul"},
                                     {"Shoah", "9H26", "1", "Claude Lanzmann", QString(), QString()}}));
        QCOMPARE(lendingsOf(plan.films), QStringList{"Dîner de cons (Le)|Paul|2026-11-02|"});
        QCOMPARE(plan.refused.size(), size_t{1});
        QCOMPARE(plan.refused.front().line, 3);
        QCOMPARE(plan.refused.front().reason, QStringLiteral("durée manquante"));
        QCOMPARE(plan.duplicates.size(), size_t{1});
        QCOMPARE(plan.duplicates.front().line, 5);
        QCOMPARE(plan.duplicates.front().otherLine, 2);
        QCOMPARE(plan.duplicates.front().likeness, DuplicateKey::Likeness::Probable);
        QCOMPARE(plan.recordName, QStringLiteral("fiche"));
        // The whole list is compared, so the order of the columns counts as well as their names
        // and numbers.
        QCOMPARE(ignoredOf(plan), (QStringList{"Medium 5", "Production Year 4", "Nationality 1", "Cast 1",
                                               "Personal Rating 1", "Cover 1", "ID 5", "Comments 2"}));
    }

    // Made by Tellico 3.4.6 itself (Debian 12): a video collection, six entries
    // added through its D-Bus interface, saved with its own archive writer.
    // Its entries carry what the hand-made files lack, such as their dates of
    // creation and change, written as nested elements.
    void aCollectionSavedByTellicoBecomesFilms()
    {
        const ImportPlan plan = planOf(QFINDTESTDATA("../data/tellico-saved.tc"));
        // Six entries give four films, one refusal and one duplicate. Entry 2 repeats entry 1,
        // which shows that numbering starts at 1 with the first entry.
        QCOMPARE(rowsOf(plan.films),
                 (QList<QStringList>{{"Les Parapluies de Cherbourg", "1H31", "1", "Jacques Demy",
                                      "Comédie musicale; Drame", QString()},
                                     {"Cléo de 5 à 7", "1H30", "1", "Agnès Varda", QString(), QString()},
                                     {"Shoah", "9H26", "1", "Claude Lanzmann", QString(), QString()},
                                     {"Playtime", "2H04", "1", "Jacques Tati", QString(), QString()}}));
        QCOMPARE(plan.refused.size(), size_t{1});
        QCOMPARE(plan.refused.front().line, 4);
        QCOMPARE(plan.refused.front().reason, QStringLiteral("durée manquante"));
        QCOMPARE(plan.duplicates.size(), size_t{1});
        QCOMPARE(plan.duplicates.front().line, 2);
        QCOMPARE(plan.duplicates.front().otherLine, 1);
        QCOMPARE(plan.duplicates.front().likeness, DuplicateKey::Likeness::Probable);
        // Each nested date counts as one value per entry, hence 6 for both date columns.
        QCOMPARE(ignoredOf(plan),
                 (QStringList{"Medium 6", "Production Year 6", "Nationality 1", "Cast 1", "ID 6",
                              "Date Created 6", "Date Modified 6", "Comments 1", "Personal Rating 1"}));
    }

    void gcstarFilmsBecomeFilms()
    {
        const ImportPlan plan = planOf(QFINDTESTDATA("../data/gcstar-films.gcs"));
        QCOMPARE(rowsOf(plan.films),
                 (QList<QStringList>{
                     {"La Haine", "1H38", "1", "Mathieu Kassovitz", "Drame", QString()},
                     {"Visiteurs (Les)", "1H47", "2", "Jean-Marie Poiré", "Comédie; Fantastique", "Paul"},
                     {"Shoah", "9H26", "4", "Claude Lanzmann", "Documentaire; Histoire", QString()}}));
        QCOMPARE(lendingsOf(plan.films), QStringList{"Visiteurs (Les)|Paul||"});
        QCOMPARE(plan.refused.size(), size_t{1});
        QCOMPARE(plan.refused.front().line, 4);
        QVERIFY(plan.duplicates.empty());
        const QStringList ignored = ignoredOf(plan);
        // Only these columns are required, in whatever order; others may be ignored too without
        // failing the test. On failure the full list is printed.
        for (const char* expected : {"image 1", "Actors 1", "Plot Summary 1", "Comments 2", "borrowings 1",
                                     "Rating 4", "Release Date 4"})
            QVERIFY2(ignored.contains(QLatin1String(expected)), qPrintable(ignored.join(QLatin1Char('|'))));
    }

    void filesThatAreNotFilmCollectionsAreNamed_data()
    {
        // The values streamed into each row must follow this order and these types, and QFETCH
        // asks for them by the same names.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("Tellico books")
            << "livres.xml"
            << QByteArray("<?xml version=\"1.0\"?><tellico><collection title=\"Livres\" "
                          "type=\"2\"><entry id=\"1\"><title>A</title></entry>"
                          "</collection></tellico>")
            << "Cette collection Tellico n'est pas une collection de vidéos : elle ne "
               "contient pas de films.";
        // The expected text includes the XML parser's own English message, so a change in that
        // wording breaks this row.
        QTest::newRow("Tellico cut short")
            << "coupe.xml"
            << QByteArray("<?xml version=\"1.0\"?><tellico><collection title=\"V\" type=\"3\"><entry "
                          "id=\"1\"><title>A")
            << "Le fichier Tellico est abîmé ou incomplet (ligne 1 : Premature end of document.).";
        QTest::newRow("GCstar books")
            << "livres.gcs"
            << QByteArray("<?xml version=\"1.0\"?>\n<collection type=\"GCbooks\" items=\"0\">\n"
                          "</collection>\n")
            << "Cette collection GCstar n'est pas une collection de films.";
        // The length is given because the data contains zero bytes: without it QByteArray would
        // stop at the first one and keep four bytes. This row must get as far as the search for
        // tellico.xml, whereas the next one already fails as an archive.
        QTest::newRow("archive without a collection")
            << "autre.tc" << QByteArray("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22)
            << "Cette archive ne contient pas de collection Tellico (tellico.xml).";
        QTest::newRow("broken archive") << "abime.tc" << QByteArray("PK\x03\x04 tronqué")
                                        << "Ce fichier n'est pas une archive Tellico lisible (.tc).";
        QTest::newRow("CSV text")
            << "films.csv" << QByteArray("Titre,Durée\nAlien,1H57\n")
            << "Ce fichier n'est pas la collection d'un autre programme : c'est un texte.";
    }

    void filesThatAreNotFilmCollectionsAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir directory;
        const QString path = directory.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes to disk before readFile opens the same path through a
        // second QFile.
        file.close();
        CollectionFile::Table table;
        QString reason;
        // The refusal must come from the reader itself; FilmImport is not involved.
        QVERIFY(!readFile(path, table, &reason));
        QCOMPARE(reason, error);
    }

    // Ids repeated by a hand-edited file: the loan still goes to the entry that bears the id last.
    void aLoanGoesToTheEntryOfItsId()
    {
        QTemporaryDir directory;
        QFile xml(directory.filePath(QStringLiteral("prets.xml")));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        // The borrowers come in the opposite order to the entries, so pairing them by position
        // would give the wrong result. Id 1 is borne by A and then B, so Léa's loan belongs to B,
        // and Paul's goes to C through id 2.
        xml.write("<tellico><collection type=\"3\">"
                  "<entry id=\"1\"><title>A</title></entry><entry id=\"1\"><title>B</title></entry>"
                  "<entry id=\"2\"><title>C</title></entry></collection>"
                  "<borrowers><borrower name=\"Paul\"><loan entryRef=\"2\"/></borrower>"
                  "<borrower name=\"Léa\"><loan entryRef=\"1\"/></borrower></borrowers></tellico>");
        xml.close();
        CollectionFile::Table table;
        QString error;
        QVERIFY2(readFile(xml.fileName(), table, &error), qPrintable(error));
        // If the column is missing, indexOf gives -1 and value() then returns an empty string, so
        // the comparison below fails instead of reading out of range.
        const auto loaned = table.headers.indexOf(QStringLiteral("loaned"));
        QList<QStringList> rows;
        for (const Csv::Reader::Record& record : table.records)
            rows << QStringList{record.fields.value(0), record.fields.value(loaned)};
        QCOMPARE(rows, (QList<QStringList>{{"A", ""}, {"B", "Léa"}, {"C", "Paul"}}));
    }
};

// No GUI application is created, so the tests run without a display. The moc include is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
