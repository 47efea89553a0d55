/*
 * Checks the key by which two spellings of a film's title are recognised as one. A table of title
 * pairs goes through DuplicateKey::of(), and the keys must be equal or different as each row says.
 * The other tests build on that function: one adds running times to the comparison, the other
 * requires the keys of a long list to equal those made one by one. When several fail together,
 * start with the table.
 */
#include "store/DuplicateKey.h"

#include <QtTest>

class TestDuplicateKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titlesOfOneFilmShareAKey_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // The row is named after both titles, so a failure shows the pair. The literals are UTF-8
        // bytes and are decoded explicitly to keep their accents.
        const auto pair = [](const char* a, const char* b, bool same) {
            QTest::addRow("%s | %s", a, b) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
        };
        // Articles at the start or set apart at the end.
        pair("Le Parrain", "Parrain (Le)", true);
        pair("Le Parrain", "Parrain, Le", true);
        pair("Le Parrain", "Parrain", true);
        pair("Le Parrain", "parrain ( le )", true);
        pair("La Haine", "Haine, La", true);
        pair("La Haine", "Haine (La)", true);
        pair("Les Visiteurs", "Visiteurs, Les", true);
        pair("Les Visiteurs", "Visiteurs (Les)", true);
        pair("L'Été meurtrier", "Été meurtrier (L')", true);
        pair("L'Été meurtrier", "Ete meurtrier, L'", true);
        pair("L’Été meurtrier", "L'ete meurtrier", true);
        // The elided article is dropped even with a blank after its apostrophe.
        pair("L' Atalante", "Atalante", true);
        pair("Un chien andalou", "Chien andalou (Un)", true);
        pair("Un chien andalou", "Chien andalou, Un", true);
        pair("Une femme est une femme", "Femme est une femme, Une", true);
        // Only the article at the edge goes; the second "des", inside the title, stays in both
        // keys.
        pair("Des hommes et des dieux", "Hommes et des dieux (Des)", true);
        pair("The Artist", "Artist, The", true);
        pair("The Artist", "ARTIST", true);
        pair("The Party", "Party (The)", true);
        // Case, accents, ligatures, punctuation and blanks.
        pair("Être et avoir", "ETRE ET AVOIR", true);
        pair("Être et avoir", "etre et avoir", true);
        pair("Cœur fidèle", "Coeur fidele", true);
        pair("Jeux interdits", "  Jeux   interdits ", true);
        pair("Jeux interdits", "Jeux interdits.", true);
        pair("Le Dîner de cons", "Diner de cons !", true);
        pair("Aujourd'hui", "Aujourd’hui", true);
        pair("À bout de souffle", "A bout de souffle", true);
        pair("Ascenseur pour l'échafaud", "Ascenseur pour l’échafaud", true);
        pair("Les Quatre Cents Coups", "Quatre-Cents Coups, Les", true);
        // Hyphens separate words as blanks do, and the "le" in the middle is kept.
        pair("Pierrot le fou", "Pierrot-le-Fou", true);
        pair("Le Fabuleux Destin d'Amélie Poulain", "Fabuleux destin d’Amélie Poulain (Le)", true);
        pair("Mon oncle", "Mon Oncle...", true);
        pair("Playtime", "PlayTime", true);
        pair("Les Enfants du paradis", "Enfants du Paradis (les)", true);
        pair("Le Salaire de la peur", "Salaire de la peur, le", true);
        pair("La Grande Illusion", "Grande illusion", true);
        pair("La Règle du jeu", "Regle du jeu", true);
        pair("Ōkami kodomo no Ame to Yuki", "Okami Kodomo no Ame to Yuki", true);
        pair("César et Rosalie", "Cesar & Rosalie", false); // "&" is not "et"
        // Brackets at the end are dropped only when they hold an article; other content still
        // tells titles apart.
        pair("Shoah", "Shoah (Vol. 1)", false);
        // Words that look like articles but are not.
        pair("Loin de la", "Loin de", false);
        pair("Il était une fois dans l'Ouest", "Il était une fois dans", false);
        // A title that is nothing but an article keeps it. Were it dropped, both keys would be
        // empty and so equal.
        pair("Les", "Le", false);
        pair("Lola", "La Lola", true);
        pair("Lacombe Lucien", "Lucien", false);
        // An article must be a whole word: "Le On" loses its "Le", but "Léon" must not be cut to
        // "on", or the two would match. The rows with "Théorème", "Unforgiven" and "Desperado"
        // guard the same rule for The, Un and Des.
        pair("Léon", "Le On", false);
        pair("Théorème", "The Orème", false);
        pair("Unforgiven", "Forgiven", false);
        pair("Desperado", "Perado", false);
        pair("La Haine", "La Chaine", false);
        pair("Les Visiteurs", "Les Visiteurs 2", false);
        pair("Trois couleurs : Bleu", "Trois couleurs : Rouge", false);
    }

    void titlesOfOneFilmShareAKey()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString keyA = DuplicateKey::of(a);
        const QString keyB = DuplicateKey::of(b);
        // One check serves both kinds of row: it fails when keys differ that should match, and
        // when they match but should differ.
        QVERIFY2((keyA == keyB) == same, qPrintable(keyA + QStringLiteral(" / ") + keyB));
        // An empty key would make unrelated titles equal to each other, so each title in the table
        // must yield something.
        QVERIFY(!keyA.isEmpty());
    }

    void runningTimeTellsProbableFromPossible()
    {
        using DuplicateKey::Likeness;
        const QString key = DuplicateKey::of(QStringLiteral("Le Parrain"));
        QCOMPARE(DuplicateKey::compare(key, "2H55", DuplicateKey::of("Parrain, Le"), "2H55"),
                 Likeness::Probable);
        // The same title with 2H50 against 2H55 is only possible: the five minutes lower the
        // likeness but do not rule it out.
        QCOMPARE(DuplicateKey::compare(key, "2H55", key, "2H50"), Likeness::Possible);
        // An equal running time does not bring together titles whose keys differ.
        QCOMPARE(DuplicateKey::compare(key, "2H55", DuplicateKey::of("Le Parrain 2"), "2H55"),
                 Likeness::Different);
    }

    void aLongListGetsEachTitlesOwnKeyInItsPlace()
    {
        // Long enough to be shared with a second core.
        std::vector<QString> titles;
        // Each title carries its index, so a key put in the wrong place is noticed. The start and
        // end vary with i: 0 gives "L'Été n° 0 (Les)", 1 gives "Parrain, Le n° 1".
        for (int i = 0; i < 12000; ++i)
            titles.push_back(QStringLiteral("%1 n° %2%3")
                                 .arg(i % 3 == 0 ? QStringLiteral("L'Été") : QStringLiteral("Parrain, Le"))
                                 .arg(i)
                                 .arg(i % 2 == 0 ? QStringLiteral(" (Les)") : QString()));
        const std::vector<QString> keys = DuplicateKey::ofEach(titles);
        // Checked before the loop, which indexes both lists by the same number.
        QCOMPARE(keys.size(), titles.size());
        for (size_t i = 0; i < titles.size(); ++i)
            QCOMPARE(keys[i], DuplicateKey::of(titles[i]));
    }
};

QTEST_GUILESS_MAIN(TestDuplicateKey)
#include "tst_duplicatekey.moc"
