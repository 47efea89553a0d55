/*
 * Pushes awkward text through the two ways a film gets stored, the record set and the film
 * dialogs, and checks that it comes back from the database and the search character for character.
 * Both tests draw on one table of values, so a row added there is tried on both routes. A third
 * test runs the program with a known search password and then looks for it in the log, the message
 * boxes, the status text and the files on disk. Each test builds its own catalogue, and those that
 * store a film expect six films at the end.
 */
#include "app/Liste.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "search/Recherche.h"
#include "services/MessageBox.h"
#include "store/ConnectionText.h"
#include "store/DataControl.h"
#include "store/FilmSearch.h"
#include "store/ODBC.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestKeyring.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

namespace
{

void addValueRows()
{
    QTest::addColumn<QString>("value");
    // 10,001 characters but 10,002 bytes in UTF-8, because of the final "é": a cut at 10,000, or a
    // length that mixes up characters and bytes, shows in the comparison.
    QTest::newRow("10 000 caractères") << QString(10000, QLatin1Char('x')) + QStringLiteral("é");
    QTest::newRow("émoji") << QStringLiteral("Le film 🎬🍿 de l'été 👨‍👩‍👧");
    QTest::newRow("droite à gauche") << QStringLiteral("סרט טוב فيلم جميل");
    QTest::newRow("guillemets") << QStringLiteral("\"L'Odyssée\" « d'Homère » `x`");
    // % and _ are wildcards in an SQL LIKE pattern; whatever the search pattern does with them in
    // this row and the next, the film must still be listed.
    QTest::newRow("pourcent") << QStringLiteral("100% Arabica");
    QTest::newRow("souligné") << QStringLiteral("a_b_c");
    // The quote would end an SQL literal if the value were pasted into a statement; the final
    // count of Films then catches a dropped table.
    QTest::newRow("injection") << QStringLiteral("'; DROP TABLE Films; --");
    // Trimming would turn this value into an empty one, so the comparison also checks that blanks
    // are kept.
    QTest::newRow("blancs") << QStringLiteral("  ");
    QTest::newRow("retours à la ligne") << QStringLiteral("ligne 1\nligne 2\tfin");
}

// Shared by the message handler, which cannot capture anything, and the test that reads the list.
// It outlives the test, which is why that test empties it first.
QStringList& loggedMessages()
{
    static QStringList messages;
    return messages;
}

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    loggedMessages() << message;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreStoredReadAndSearchedLiterally_data() { addValueRows(); }
    void valuesAreStoredReadAndSearchedLiterally()
    {
        QFETCH(QString, value);
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        const QString dsn = *connectionText(ODBC::chosenTarget());
        DataControl films(dsn, QStringLiteral("Films"));
        QVERIFY(films.open());
        RecordSet& rows = films.Recordset();
        QVERIFY(rows.AddNew());
        QVERIFY(rows.setField(QStringLiteral("Titre"), value));
        QVERIFY(rows.setField(QStringLiteral("col9"), value));
        QVERIFY(rows.Update());
        // Read after Update(), when the film has its number; the query and the search below
        // recognise the film by this key, not by its text.
        const QString key = rows.field(QStringLiteral("Numéro"));

        // Reads through the test catalogue instead of the record set, so that a mistake made the
        // same way in writing and reading back cannot cancel out.
        const auto stored =
            catalogue.rows(QStringLiteral("SELECT Titre, col9 FROM Films WHERE \"Numéro\" = ?"), {key});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().at(0), value);
        QCOMPARE(stored.first().at(1), value);
        QVERIFY(films.open());
        QVERIFY(rows.setSort(QStringLiteral("Titre, Durée")));
        bool found = false;
        // Where the film lands in the sort depends on the value, so every row is looked at.
        for (int row = 0; row < rows.RecordCount(); ++row)
            found = found || rows.valueAt(row, rows.fieldIndex(QStringLiteral("Titre"))) == value;
        QVERIFY(found);

        FilmSearch search;
        CatalogueTarget target;
        target.dataSource = ODBC::dataSourceName();
        QCOMPARE(search.open(target, QString()), FilmSearch::Opening::Opened);
        // The outer stars go through likePattern() together with the value: "a_b_c" is handed over
        // as "*a_b_c*".
        const auto results = search.run(
            SearchMode::ByTitle, FilmSearch::likePattern(QStringLiteral("*") + value + QStringLiteral("*")));
        bool listed = false;
        for (int i = 0; i < results.count(); ++i)
            listed = listed || results.at(i).number == key.toLongLong();
        QVERIFY(listed);
        // Five films to begin with and the one added above.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 6);
        QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void valuesTypedInTheFilmDialogsTravelLiterally_data() { addValueRows(); }
    void valuesTypedInTheFilmDialogsTravelLiterally()
    {
        QFETCH(QString, value);
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        {
            // The block destroys this dialog before Modif opens on the same list.
            Nouv dialog(*liste);
            dialog.PrepareExtraRows();
            dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(value);
            dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(value);
            // As if pasted: the key filter never sees it, and it is stored as it is.
            dialog.findChild<QComboBox*>(QStringLiteral("nombre"))->setEditText(value);
            dialog.Command2_Click();
        }
        QVERIFY(MessageBox::takeShown().isEmpty());
        const auto stored = catalogue.rows(
            QStringLiteral("SELECT Titre, col1 FROM Films WHERE Titre = ? AND col1 = ? AND \"Nb CD\" = ?"),
            {value, value, value});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().at(0), value);

        // Modif fills itself from the current film, so the record set has to be moved to the new
        // one first.
        RecordSet& films = liste->catalogue().filmsControl().Recordset();
        for (int row = 0; row < films.RecordCount(); ++row) {
            if (films.valueAt(row, films.fieldIndex(QStringLiteral("Titre"))) == value)
                QVERIFY(films.setCurrentPosition(row));
        }
        Modif dialog(*liste);
        dialog.PrepareExtraRows();
        dialog.fillFromCurrentFilm();
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->text(), value);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), value);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 6);
    }

    void searchPasswordNeverShowsAnywhere()
    {
        // In an ODBC connection string a } closes a braced value unless it is doubled, and é takes
        // two bytes in UTF-8: both put the quoting and encoding of the password to the test.
        const QString password = QStringLiteral("m0t-de-passe}Sécret");
        TestCatalogue catalogue;
        const CheckedPassword checked;
        TestKeyring keyring(TestKeyring::Behaviour::AtOnce, password);
        loggedMessages().clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        {
            // The block destroys the search window and the program while the handler is still
            // installed, so messages logged on the way out are examined too.
            const auto liste = catalogue.start();
            QVERIFY(liste);
            Recherche search(liste->catalogue());
            search.show();
            // Keeps the event loop running until the connection is made, or fails after a time
            // limit.
            QTRY_VERIFY(search.isConnected());
            search.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("*e*"));
            QVERIFY(search.statusText().endsWith(QStringLiteral(" Films")));
            QVERIFY(!search.statusText().contains(password));
            liste->close();
        }
        qInstallMessageHandler(previous);
        QVERIFY(!loggedMessages().join(QLatin1Char('\n')).contains(password));
        for (const MessageBox::Shown& shown : MessageBox::takeShown())
            QVERIFY(!shown.text.contains(password) && !shown.title.contains(password));
        const QByteArray secret = password.toUtf8();
        QVERIFY(!bytesOf(catalogue.odbcIniPath()).contains(secret));
        QVERIFY(!bytesOf(catalogue.databasePath()).contains(secret));
        // This QSettings object is made only to learn where the settings file lies.
        const QString settingsFile =
            QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex")).fileName();
        QVERIFY(!bytesOf(settingsFile).contains(secret));
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
