/*
 * Checks the rules for typed film data without opening a dialog: which keys the running time and
 * CD count boxes accept, which running times are valid, and when the required fields count as
 * filled. QtTest runs a test once per row of the matching _data function, so a new case is a new
 * row. The two stages complement each other: the key filter judges one character, the running time
 * check the whole text.
 */
#include "editing/FilmEntryRules.h"

#include <QtTest>

class TestEntryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyFilters_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("runningTime");
        QTest::addColumn<int>("cdCount");
        // A filter's answer for a key to be dropped. Named here so that the table does not depend
        // on its value.
        const int none = FilmEntryRules::discarded;
        QTest::newRow("retour arrière") << 8 << 8 << 8;
        QTest::newRow("0") << int('0') << int('0') << int('0');
        QTest::newRow("9") << int('9') << int('9') << int('9');
        QTest::newRow("H") << int('H') << int('H') << none;
        // The filter turns h into H because the check further down accepts the capital alone:
        // "1h45" is refused there.
        QTest::newRow("h devient H") << int('h') << int('H') << none;
        QTest::newRow("autre lettre") << int('a') << none << none;
        QTest::newRow("G majuscule") << int('G') << none << none;
        QTest::newRow("blanc") << int(' ') << none << none;
        QTest::newRow("signe moins") << int('-') << none << none;
        QTest::newRow("deux-points") << int(':') << none << none;
        QTest::newRow("Entrée") << 13 << none << none;
        QTest::newRow("Ctrl+V") << 22 << none << none;
        // U+0663 is a digit to Unicode but lies outside '0' to '9'. A filter built on a general
        // digit test would let it through and fail this row.
        QTest::newRow("chiffre arabe") << 0x0663 << none << none;
        QTest::newRow("é") << 0xE9 << none << none;
    }

    void keyFilters()
    {
        QFETCH(int, typed);
        QFETCH(int, runningTime);
        QFETCH(int, cdCount);
        QCOMPARE(FilmEntryRules::FilterRunningTimeKey(typed), runningTime);
        QCOMPARE(FilmEntryRules::FilterCdCountKey(typed), cdCount);
    }

    // The accepted rows are one digit, H and two digits, with minutes up to 59. "12H4" also has
    // four characters, but its H is third, so it is refused.
    void runningTimeCheck_data()
    {
        QTest::addColumn<QString>("duree");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0H00") << "0H00" << true;
        QTest::newRow("1H45") << "1H45" << true;
        QTest::newRow("9H59") << "9H59" << true;
        QTest::newRow("minutes 60") << "1H60" << false;
        QTest::newRow("une minute") << "1H6" << false;
        QTest::newRow("sans minutes") << "1H" << false;
        QTest::newRow("sans H") << "145" << false;
        QTest::newRow("H en tête") << "H145" << false;
        QTest::newRow("deux heures") << "12H4" << false;
        QTest::newRow("H final") << "1H4H" << false;
        QTest::newRow("HH") << "1HH5" << false;
        QTest::newRow("h minuscule") << "1h45" << false;
        // Right length and H in the right place: the digit tests on the first and last characters
        // are what must refuse this one.
        QTest::newRow("collé aH5b") << "aH5b" << false;
        QTest::newRow("heure non chiffre") << "xH45" << false;
        QTest::newRow("minute finale non chiffre") << "1H4x" << false;
        QTest::newRow("blanc final") << "1H4 " << false;
        QTest::newRow("trop long") << "1H455" << false;
        QTest::newRow("vide") << "" << false;
    }

    void runningTimeCheck()
    {
        QFETCH(QString, duree);
        QFETCH(bool, valid);
        QCOMPARE(FilmEntryRules::IsRunningTimeValid(duree), valid);
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("filled");
        QTest::newRow("tout") << "Alien"
                              << "1H57"
                              << "2" << true;
        // A single blank counts as filled, so the rule must not trim the text. The three refused
        // rows empty one field at a time, which tests each field on its own.
        QTest::newRow("titre d'un blanc") << " "
                                          << "1H57"
                                          << "2" << true;
        QTest::newRow("sans titre") << ""
                                    << "1H57"
                                    << "2" << false;
        QTest::newRow("sans durée") << "Alien"
                                    << ""
                                    << "2" << false;
        QTest::newRow("sans nombre") << "Alien"
                                     << "1H57"
                                     << "" << false;
    }

    void requiredFields()
    {
        QFETCH(QString, titre);
        QFETCH(QString, duree);
        QFETCH(QString, nombre);
        QFETCH(bool, filled);
        QCOMPARE(FilmEntryRules::HasRequiredFields(titre, duree, nombre), filled);
    }
};

// No application object is needed, as the rules work on plain values and no widget is created.
QTEST_APPLESS_MAIN(TestEntryRules)
#include "tst_entryrules.moc"
