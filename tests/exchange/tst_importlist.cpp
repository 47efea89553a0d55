/*
 * Runs the import from the main window's menu and checks what the list shows afterwards. Each test
 * starts the window on a small catalogue, queues the file name and the answers, triggers the menu
 * action, and then compares the grid with the database or with an earlier picture of the list. The
 * queues have to be filled before the trigger, because the import has run to its end when trigger
 * returns.
 */
#include "app/Liste.h"
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "store/Catalogue.h"
#include "store/DataControl.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QProgressDialog>
#include <QTableView>
#include <QtTest>

namespace
{

// Films enough, with notes long enough, for the import to show its progress while it reads the file.
constexpr int importedFilms = 2000;
const QString notes(140, QLatin1Char('n'));

// Titles whose French order is not their byte order, ties among them.
const QStringList trickyTitles{"École", "ecole", "Ecole", "Œdipe roi",
                               "été",   "Zèbre", "zebre", "À bout de souffle"};

// The first sixteen films are the tricky titles twice over, so there are duplicates within the
// file. The others get scattered numbers: 2003 is prime and greater than the number of films, so i
// * 7919 % 2003 never repeats; film 16 is « Importé 515 », film 17 « Importé 422 ». Running times
// take only seven values, from 5 to 125 minutes, which leaves many ties for the title to settle.
// Film 3 alone is lent.
QString importedCsv()
{
    QString csv = QStringLiteral("Titre,Durée,Prêté à,Notes\n");
    for (int i = 0; i < importedFilms; ++i) {
        const QString title = i < trickyTitles.size() * 2 ? trickyTitles.at(i % trickyTitles.size())
                                                          : QStringLiteral("Importé %1").arg(i * 7919 % 2003);
        csv += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(title)
                   .arg(i % 7 * 20 + 5)
                   .arg(i == 3 ? QStringLiteral("Jeanne") : QString(), notes);
    }
    return csv;
}

const QString listedFilms =
    TestCatalogue::settingsSql() +
    TestCatalogue::filmsSql({QStringLiteral("Zorro|0H25|1"), QStringLiteral("ecole|1H45|1"),
                             QStringLiteral("Brazil|2H12|1"), QStringLiteral("Été précoce|0H45|1")});

// What the main list shows: each row's title and running time, its count, and its current film.
struct Shown {
    QStringList rows;
    QString count;
    QString current;
};

// The current film is kept by its key and not by its row, so the comparison still holds when
// sorting moves the film.
Shown shown(Liste& liste)
{
    DataGrid& grid = liste.DataGrid1();
    Shown list;
    for (int row = 0; row < grid.view()->model()->rowCount(); ++row)
        list.rows << grid.cellText(row, 1) + QLatin1Char('|') + grid.cellText(row, 2);
    list.count = liste.filmCountText();
    list.current = QString::number(liste.catalogue().films().currentKey());
    return list;
}

// The list as the window shows it after reading the whole table again.
Shown reloaded(Liste& liste)
{
    // The table is read first, so that the sort and the count work on the fresh rows. This changes
    // the window itself: a picture of the list as the import left it must be taken before calling
    // this.
    liste.catalogue().filmsControl().Recordset().reload();
    liste.ApplyCurrentSort();
    liste.RefreshFilmCount();
    return shown(liste);
}

} // namespace

class TestImportList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row of every test, so the import takes the queued file name and no dialog
    // waits for a user.
    void init() { FileDialog::setRecording(true); }

    // After an import the list shows exactly what reading the whole table again
    // would: whether the list was the table's before, or someone else wrote to
    // it before the import or once the import had planned against it.
    void theListShowsWhatAWholeReadingWould_data()
    {
        QTest::addColumn<bool>("byRunningTimes");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("meanwhile");
        // Écume has the running time of many imported films, 0H05, and an accent that must not
        // send it to the end of the list.
        const QString added = QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\") "
                                             "VALUES ('Alphaville', '1H39', '1'), ('écume', '0H05', '1')");
        // Used with the sort by running time: Zorro shares its 0H25 with imported films, so the
        // new title moves it among them.
        const QString renamed = QStringLiteral("UPDATE Films SET Titre = 'Abyss' WHERE Titre = 'Zorro'");
        const QString deleted = QStringLiteral("DELETE FROM Films WHERE Titre = 'Brazil'");
        QTest::newRow("alone, by title") << false << QString() << QString();
        QTest::newRow("alone, by running time") << true << QString() << QString();
        QTest::newRow("films added before") << false << added << QString();
        QTest::newRow("film deleted before") << true << deleted << QString();
        QTest::newRow("films added meanwhile") << false << QString() << added;
        QTest::newRow("film renamed meanwhile") << true << QString() << renamed;
        QTest::newRow("film deleted meanwhile") << false << QString() << deleted;
    }

    void theListShowsWhatAWholeReadingWould()
    {
        QFETCH(bool, byRunningTimes);
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        TestCatalogue catalogue(listedFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        if (byRunningTimes)
            liste->menuAction(QStringLiteral("trieduree"))->trigger();
        const QString path = catalogue.folder() + QStringLiteral("/films.csv");
        QVERIFY(writeFile(path, importedCsv().toUtf8()));
        // The window has already read its list, which is therefore out of date when the import
        // begins.
        if (!before.isEmpty())
            QVERIFY(catalogue.exec(before));

        // The other program writes while the file is read, after the list was planned against.
        bool written = meanwhile.isEmpty();
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] {
            // A timer of 0 ms fires whenever the import lets events through. The label limits the
            // write to the time the file is being read, and the flag is set before the write so
            // that later ticks don't repeat it.
            const auto* progress = liste->findChild<QProgressDialog*>();
            if (!written && progress && progress->isVisible() &&
                progress->labelText().startsWith(QStringLiteral("Lecture de"))) {
                written = true;
                QVERIFY(catalogue.exec(meanwhile));
            }
        });
        other.start(0);
        FileDialog::queueFileName(path);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->menuAction(QStringLiteral("mnuimport"))->trigger();
        other.stop();
        const QList<MessageBox::Shown> messages = MessageBox::takeShown();
        // Should the import finish without showing its reading progress, the row fails here
        // instead of passing with no write in between.
        QVERIFY(written);
        QVERIFY(!messages.isEmpty());
        // All 2000 films are counted, repeated titles too, so the answers must also have let the
        // duplicates in.
        QCOMPARE(messages.constLast().text,
                 QStringLiteral("%1 films ont été ajoutés à la liste.").arg(importedFilms));

        const Shown afterImport = shown(*liste);
        const int stored = catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();
        QCOMPARE(afterImport.rows.size(), stored);
        QCOMPARE(afterImport.count, QString::number(stored));
        // The imported film lent to Jeanne is shown lent.
        const qint64 lent =
            catalogue.scalar(QStringLiteral("SELECT \"Film\" FROM \"Prêts\" WHERE \"Emprunteur\" = 'Jeanne'"))
                .toLongLong();
        QVERIFY(liste->catalogue().loans().outLoan(lent));
        // Reading again changes the list, which is why afterImport was taken first.
        const Shown whole = reloaded(*liste);
        QCOMPARE(afterImport.rows, whole.rows);
        QCOMPARE(afterImport.count, whole.count);
        QCOMPARE(afterImport.current, whole.current);
    }

    // A list kept in the Access format is one more file to import from: its
    // films go through the same plan (checks, duplicates, one transaction).
    void anAccessFileIsImportedLikeAnyList()
    {
        TestCatalogue catalogue(listedFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const Jet::Fixture fixture = *Jet::fixture(QStringLiteral("jet4-compressed"));
        QString error;
        const QString path = Jet::makeFixture(fixture, catalogue.folder(), &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        // Mdbtools reads the made file independently, so a failure further down points to the
        // import and not to the fixture.
        QVERIFY2(Jet::checkWithMdbtools(path, fixture.options.version, fixture.tables, &error),
                 qPrintable(error));
        const int before = catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();

        FileDialog::queueFileName(path);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste->menuAction(QStringLiteral("mnuimport"))->trigger();
        const QList<MessageBox::Shown> messages = MessageBox::takeShown();
        QVERIFY(!messages.isEmpty());
        const int stored = catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();
        // The number of films comes from the table before and after, so the test doesn't depend on
        // how many the fixture holds.
        QVERIFY2(stored > before, qPrintable(messages.constLast().text));
        QCOMPARE(messages.constLast().text,
                 QStringLiteral("%1 films ont été ajoutés à la liste.").arg(stored - before));
        QCOMPARE(catalogue
                     .scalar(QStringLiteral("SELECT \"Durée\" FROM Films WHERE Titre = ?"),
                             {QStringLiteral("Cœur de pirate — Œuvre complète")})
                     .toString(),
                 QStringLiteral("1H45"));
        // Polish, macron and Japanese letters in one title fit no single 8-bit code page, so the
        // match needs the text to stay Unicode all the way.
        QCOMPARE(catalogue
                     .scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = ?"),
                             {QStringLiteral("Łódź, Ātman et 日本")})
                     .toInt(),
                 1);
        QCOMPARE(shown(*liste).rows.size(), stored);
    }

    // An import declined at its question leaves the list as it was shown, in its order.
    void aDeclinedImportLeavesTheListInItsOrder()
    {
        TestCatalogue catalogue(listedFilms);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        const Shown before = shown(*liste);
        const QString path = catalogue.folder() + QStringLiteral("/un.csv");
        QVERIFY(writeFile(path, "Titre,Durée\nMon oncle,110\n"));
        FileDialog::queueFileName(path);
        MessageBox::queueAnswer(MessageBox::Answer::No);
        liste->menuAction(QStringLiteral("mnuimport"))->trigger();
        // The only message is the question itself: after No, nothing more is asked or announced.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(shown(*liste).rows, before.rows);
        QCOMPARE(liste->catalogue().films().sort(), QStringLiteral("Durée, Titre"));
    }
};

// The tests open the main window, so they need a full application with widgets.
QTEST_MAIN(TestImportList)
#include "tst_importlist.moc"
