/*
 * Drives the import and export entries of the film list's menu from end to end, with nobody at the
 * screen. A test starts a Liste on a TestCatalogue, and run queues the file name and the answers,
 * triggers the entry and returns the message boxes that came up. The tests then compare those
 * texts, the bytes written, the grid or the rows stored in the catalogue. Answers are used up in
 * the order of the questions: an import with probable duplicates asks about them first and, if
 * films remain to be added, asks for confirmation next.
 */
#include "app/Liste.h"
#include "exchange/ListExport.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TimeZone.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTableView>
#include <QtTest>

namespace
{

const QString importTitle = QStringLiteral("Importer des films");
const QString exportTitle = QStringLiteral("Exporter la liste");

// Three extra columns in use, the second hidden from the grid's shown columns.
const QStringList visible{"1", "0", "1", "0", "0", "0", "0", "0", "0"};
// The captions of col1, col2 and col3, in the order in which filmSql fills them. With the flags
// above, Genre is stored but appears neither in the grid nor in an exported CSV file.
const QStringList captions{"Réalisateur", "Genre", "En prêt"};

// Takes six values in the order of the columns named below. A null QString becomes NULL while an
// empty one becomes '', and a single quote is doubled, so L'Été is stored as written instead of
// ending the literal.
QString filmSql(const QStringList& values)
{
    QStringList literals;
    for (const QString& value : values) {
        QString escaped = value;
        escaped.replace(QLatin1Char('\''), QLatin1String("''"));
        literals << (value.isNull() ? QStringLiteral("NULL")
                                    : QLatin1Char('\'') + escaped + QLatin1Char('\''));
    }
    return QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\", col1, col2, col3) VALUES (%1);\n")
        .arg(literals.join(QLatin1Char(',')));
}

// Films whose values a CSV file must carry intact.
const QList<QStringList> trickyFilms{
    {"Le Dîner de cons, version \"restaurée\"", "1H20", "1", "Francis Veber", "Comédie", " "},
    {"L'Été meurtrier", "2H10", "2", "Jean Becker", QString(), "Paul;\nle voisin"},
    {"Ōkami kodomo 🐺", "1H57", "12", QString(), "Animation", QString()},
    {"=1+1", "9H59", "1", "  ", QString(), "\"oui\""},
    {"Zazie dans le métro", "0H05", "1", "Louis Malle", QString(), QString()},
};

// The films get the numbers 1, 2, 3 and so on in list order; the loan test counts on it when it
// lends film 2, L'Été meurtrier.
QString catalogueSql(const QList<QStringList>& films)
{
    QString sql = TestCatalogue::settingsSql(visible, {}, captions);
    for (const QStringList& film : films)
        sql += filmSql(film);
    return sql;
}

// Everything is queued first, because trigger returns only when the whole command, dialogs
// included, is over. The default answers suit a command that asks one question at most. The list
// returned holds the boxes of this call alone, in the order shown, since the preceding call took
// its own away; the file dialogs stay recorded for FileDialog::takeShown.
QList<MessageBox::Shown> run(Liste& liste, const char* entry, const QString& fileName,
                             const QString& filter = QString(),
                             const QList<MessageBox::Answer>& answers = {MessageBox::Answer::Yes})
{
    FileDialog::queueFileName(fileName, filter);
    for (const MessageBox::Answer answer : answers)
        MessageBox::queueAnswer(answer);
    liste.menuAction(QLatin1String(entry))->trigger();
    return MessageBox::takeShown();
}

// Goes through the model of the view, so the values are those of the grid in its present order,
// not those of the database. Column 1 holds the titles.
QStringList gridColumn(Liste& liste, int column)
{
    QStringList values;
    for (int row = 0; row < liste.DataGrid1().view()->model()->rowCount(); ++row)
        values << liste.DataGrid1().cellText(row, column);
    return values;
}

// Every film's values, nulls and empty texts alike, in one order.
QList<QStringList> storedFilms(const TestCatalogue& catalogue)
{
    // The genre, col2, is left out because it is hidden and so does not reach the exported file.
    // Null and empty are merged since a plain CSV field cannot tell them apart, and the order is
    // fixed because an export follows the grid, not the numbers of the films.
    return catalogue.rows(
        QStringLiteral("SELECT Titre, \"Durée\", \"Nb CD\", ifnull(col1, ''), ifnull(col3, '') "
                       "FROM Films ORDER BY Titre COLLATE BINARY, \"Durée\""));
}

int filmCount(const TestCatalogue& catalogue)
{
    return catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt();
}

// Writes the embedded sample to disk under a name with blanks and an apostrophe. A null string
// means that the copy failed, as it does when the file is already there, since QFile::copy does
// not overwrite.
QString fixtureCopy(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("export de l'autre programme.csv"));
    return QFile::copy(QStringLiteral(":/catalogue-export.csv"), path) ? path : QString();
}

} // namespace

class TestExchange : public QObject
{
    Q_OBJECT

private:
    // Replaced by init before each test and each data row; giving up the old folder deletes it
    // with its files, so checks of the folder's whole content start from an empty one.
    std::unique_ptr<QTemporaryDir> m_files;

    QString file(const QString& name) const { return m_files->filePath(name); }

private Q_SLOTS:
    void init()
    {
        FileDialog::setRecording(true);
        m_files = std::make_unique<QTemporaryDir>();
    }

    void entriesSitBetweenPrintingAndBackup()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QMenu* fichier = liste->menuBar()->actions().constFirst()->menu();
        QStringList names;
        for (const QAction* action : fichier->actions())
            names << action->objectName();
        QCOMPARE(names.mid(0, 4), (QStringList{"print", "mnuexport", "mnuimport", "mnucopie"}));

        const struct {
            const char* name;
            QString caption;
            QKeySequence shortcut;
            QString hint;
        } entries[] = {
            {"mnuexport", "&Exporter la liste...", QKeySequence(Qt::CTRL | Qt::Key_E),
             " Enregistre la liste pour un tableur (CSV) ou en document PDF"},
            {"mnuimport", "&Importer des films...", QKeySequence(Qt::CTRL | Qt::Key_I),
             " Ajoute à la liste les films d'un fichier CSV d'un autre programme"},
        };
        // hover stands in for the mouse: it emits the signal that puts the hint in the status bar,
        // so the text is read right after it, before the next entry replaces it.
        for (const auto& entry : entries) {
            QAction* action = liste->menuAction(QLatin1String(entry.name));
            QCOMPARE(action->text(), entry.caption);
            QCOMPARE(action->shortcut(), entry.shortcut);
            action->hover();
            QCOMPARE(liste->statusText(), entry.hint);
        }
    }

    void csvIsTheGridAsShown()
    {
        TestCatalogue catalogue(catalogueSql(trickyFilms));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // The films are stored in the order 1H20, 2H10, 1H57, 9H59, 0H05, so only a file that
        // follows the sort of the grid can begin with Zazie at 0H05.
        liste->trieduree_Click();
        const auto shown = run(*liste, "mnuexport", file(QStringLiteral("films")), ListExport::csvFilter());

        const auto dialogs = FileDialog::takeShown();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().title, QStringLiteral("Exporter la liste des films"));
        QCOMPARE(dialogs.first().filter,
                 QStringLiteral(
                     "Tableau CSV pour tableur (*.csv);;Document PDF (*.pdf);;Page web hors ligne (*.html)"));
        const QString path = file(QStringLiteral("films.csv"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("La liste des films a été exportée dans le fichier « ") +
                                         path + QStringLiteral(" »."));
        QCOMPARE(shown.first().title, exportTitle);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Information);
        // By running time, as the grid shows it; the hidden extra column stays out.
        QCOMPARE(
            bytesOf(path),
            QByteArrayLiteral("\xEF\xBB\xBF") +
                QStringLiteral("Titre,Durée,Nb CD,Réalisateur,En prêt\r\n"
                               "Zazie dans le métro,0H05,1,Louis Malle,\r\n"
                               "\"Le Dîner de cons, version \"\"restaurée\"\"\",1H20,1,Francis Veber, \r\n"
                               "Ōkami kodomo 🐺,1H57,12,,\r\n"
                               "L'Été meurtrier,2H10,2,Jean Becker,\"Paul;\nle voisin\"\r\n"
                               "=1+1,9H59,1,  ,\"\"\"oui\"\"\"\r\n")
                    .toUtf8());
    }

    // The columns are the name typed in the dialog, the filter chosen there, the name the file
    // must get and its first bytes. An extension known to the export wins over the filter, in
    // capitals too; otherwise the filter decides and its extension is appended. With neither, the
    // file is a CSV.
    void theFormatFollowsTheExtensionOrTheFilter_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("opening");
        const QByteArray pdf = "%PDF-";
        const QByteArray csv = "\xEF\xBB\xBF";
        const QByteArray html = "<!DOCTYPE html>";
        QTest::newRow("PDF filter") << "liste" << ListExport::pdfFilter() << "liste.pdf" << pdf;
        QTest::newRow("PDF extension, CSV filter")
            << "liste.PDF" << ListExport::csvFilter() << "liste.PDF" << pdf;
        QTest::newRow("CSV extension, PDF filter")
            << "liste.csv" << ListExport::pdfFilter() << "liste.csv" << csv;
        // An extension that names no export format is kept as part of the name: DIVX.mdb becomes
        // DIVX.mdb.pdf, so no file called DIVX.mdb is written.
        QTest::newRow("another extension") << "DIVX.mdb" << ListExport::pdfFilter() << "DIVX.mdb.pdf" << pdf;
        QTest::newRow("no filter") << "liste" << QString() << "liste.csv" << csv;
        QTest::newRow("web page filter") << "poche" << ListExport::htmlFilter() << "poche.html" << html;
        QTest::newRow("web page extension, CSV filter")
            << "poche.HTML" << ListExport::csvFilter() << "poche.HTML" << html;
        QTest::newRow("CSV extension, web page filter")
            << "liste.csv" << ListExport::htmlFilter() << "liste.csv" << csv;
    }

    void theFormatFollowsTheExtensionOrTheFilter()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, opening);
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto shown = run(*liste, "mnuexport", file(chosen), filter);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Information);
        // The folder must hold this one file and nothing else, hidden files included, so a
        // temporary file left behind or a second name would show.
        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QVERIFY(bytesOf(file(written)).startsWith(opening));
    }

    void pdfHoldsEveryPageOfThePrintedList()
    {
        QStringList films;
        // For i = 75 the text is "Film 075|1H15|1": title, Durée and Nb CD. The padding to three
        // digits keeps the titles in numerical order when they are sorted as text.
        for (int i = 0; i < 120; ++i)
            films << QStringLiteral("Film %1|1H%2|1")
                         .arg(i, 3, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        TestCatalogue catalogue(TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        run(*liste, "mnuexport", file(QStringLiteral("liste.pdf")));
        const QByteArray pdf = bytesOf(file(QStringLiteral("liste.pdf")));
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        // Pages of A4 as the preview lays them out: 51 films on the first, 53 on the others.
        QCOMPARE(pdf.count("/Type /Page\n"), 3);
    }

    void aFileIsReplacedWholeOrNotAtAll()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString path = file(QStringLiteral("liste.csv"));
        QVERIFY(writeFile(path, "avant"));

        auto shown = run(*liste, "mnuexport", path, QString(), {MessageBox::Answer::No});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Confirmer le remplacement du fichier"));
        QCOMPARE(bytesOf(path), QByteArray("avant"));

        // The folder is missing, so there is no file to replace and no question: the error is the
        // only box.
        shown = run(*liste, "mnuexport", file(QStringLiteral("absent/liste.csv")));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Le fichier « ") + file(QStringLiteral("absent/liste.csv")) +
                     QStringLiteral(" » n'a pas pu être écrit : le dossier n'existe pas.")),
                 qPrintable(shown.first().text));

        shown = run(*liste, "mnuexport", path);
        QCOMPARE(shown.size(), 2);
        QVERIFY(bytesOf(path).startsWith("\xEF\xBB\xBFTitre,"));
        // Three exports went by, one declined and one failed, and none may leave a file of its own
        // beside the result.
        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
    }

    // The file holds ten films: five are new, four are in the starter list and one has no running
    // time, so the list grows from 5 to 10. A second import meets nine duplicates, and accepting
    // them brings the list to 19.
    void importingTheOtherProgramsExport()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString path = fixtureCopy(m_files->path());
        QVERIFY(!path.isEmpty());
        // The lines of the summary after the counts of films.
        const QString refusedAndIgnored = QStringLiteral(
            "1 ligne refusée :\r\n"
            "    ligne 9 : durée manquante\r\n"
            "Colonnes ignorées, aucune colonne de la liste ne portant ce nom : Medium (10 valeurs), "
            "Certification (vide), Region (vide), Nationality (10 valeurs), Format (vide), Producer (vide), "
            "Writer (vide), Composer (vide), Studio (vide), Language Tracks "
            "(vide), Subtitle Languages (vide), Audio Tracks (vide), Aspect Ratio (vide), Widescreen (vide), "
            "Color "
            "Mode (vide), Director's Cut (vide), Plot Summary (vide), Personal Rating (vide), Purchase Date "
            "(vide), "
            "Gift (vide), Purchase Price (vide), Keywords (vide), Cover (vide), Comments (5 valeurs), ID (10 "
            "valeurs), Date Created (10 valeurs), Date Modified (10 valeurs).\r\n"
            // The starter list has columns for these, not in use.
            "Colonnes ignorées parce qu'elles ne sont pas utilisées dans cette liste : Production Year (10 "
            "valeurs), Cast (vide). Pour garder leurs valeurs, utilisez-les d'abord par « Ajout / "
            "Suppression de "
            "colonnes ».");

        // Four films of the file are already in the starter list: left aside.
        const QString inList = QStringLiteral(
            "4 doublons probables (même titre, même durée) :\r\n"
            "    ligne 2 : « Le Fabuleux Destin d'Amélie Poulain » (2H02) déjà dans la liste\r\n"
            "    ligne 3 : « La Haine » (1H38) déjà dans la liste\r\n"
            "    ligne 4 : « Les Visiteurs » (1H47) déjà dans la liste\r\n"
            "    ligne 5 : « Être et avoir » (1H44) déjà dans la liste\r\n");
        const QString summary =
            QStringLiteral("5 films prêts à être ajoutés.\r\n") + inList + refusedAndIgnored;
        const QString duplicatesQuestion =
            QStringLiteral("\r\n\r\nLes doublons sont laissés de côté. Les ajouter quand même à la liste ?");
        auto shown =
            run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        const auto dialogs = FileDialog::takeShown();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().title, importTitle);
        QCOMPARE(dialogs.first().filter,
                 QStringLiteral(
                     "Listes de films (*.csv *.txt *.tc *.xml *.gcs *.mdb);;Tableaux CSV (*.csv *.txt);;"
                     "Collections Tellico (*.tc *.xml);;Collections GCstar (*.gcs);;"
                     "Listes au format Access (*.mdb);;Tous les fichiers (*)"));
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(0).text == summary + duplicatesQuestion, qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(0).buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown.at(1).text, summary + QStringLiteral("\r\n\r\nAjouter ces 5 films à la liste ?"));
        QCOMPARE(shown.at(1).title, importTitle);
        QCOMPARE(shown.at(1).icon, MessageBox::Icon::Question);
        QCOMPARE(shown.at(1).buttons, MessageBox::Buttons::YesNo);
        QCOMPARE(shown.at(2).text, QStringLiteral("5 films ont été ajoutés à la liste."));
        QCOMPARE(shown.at(2).icon, MessageBox::Icon::Information);

        QCOMPARE(filmCount(catalogue), 10);
        QCOMPARE(liste->filmCountText(), QStringLiteral("10"));
        QCOMPARE(gridColumn(*liste, 1).size(), 10);
        QVERIFY(gridColumn(*liste, 1).contains(QStringLiteral("Le Dîner de cons, version \"restaurée\"")));
        // Both directors land in one value, separated by a semicolon, and col3 stays null rather
        // than becoming an empty text.
        QCOMPARE(
            catalogue.rows(QStringLiteral("SELECT \"Durée\", \"Nb CD\", col1, col2, col3 IS NULL FROM Films "
                                          "WHERE Titre = 'Un chien andalou'")),
            (QList<QStringList>{{"0H21", "1", "Luis Buñuel; Salvador Dalí", "Court métrage", "1"}}));

        // The same file again adds nothing unless the user asks for the duplicates.
        shown = run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No});
        // With no film left to add there is nothing to confirm: the second box is a mere report.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).text.startsWith(
                     QStringLiteral("0 film prêt à être ajouté.\r\n"
                                    "9 doublons probables (même titre, même durée) :\r\n")),
                 qPrintable(shown.at(0).text));
        QVERIFY(shown.at(1).text.endsWith(QStringLiteral("\r\n\r\nAucun film n'a été ajouté.")));
        QCOMPARE(shown.at(1).icon, MessageBox::Icon::Information);
        QCOMPARE(filmCount(catalogue), 10);

        shown = run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::Yes, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.at(1).text.endsWith(QStringLiteral("Ajouter ces 9 films à la liste ?")));
        QCOMPARE(filmCount(catalogue), 19);
    }

    // Five records are read: one is new, three are duplicates and one is refused. The summary
    // points at them by record number (fiche), where a CSV file is described by line.
    void aTellicoArchiveIsImportedByRecord()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const auto shown = run(*liste, "mnuimport", QFINDTESTDATA("../data/tellico-films.tc"), QString(),
                               {MessageBox::Answer::No, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        // The second box repeats the summary before asking for confirmation. The title with its
        // article in brackets at the end, « Dîner de cons (Le) », is matched with « Le Dîner de
        // cons »; since the spelling differs, the message adds the title as the list has it.
        const QString& summary = shown.at(1).text;
        QVERIFY2(
            summary.startsWith(QStringLiteral(
                "1 film prêt à être ajouté.\r\n"
                "3 doublons probables (même titre, même durée) :\r\n"
                "    fiche 1 : « Le Fabuleux Destin d'Amélie Poulain » (2H02) déjà dans la liste\r\n"
                "    fiche 2 : « Dîner de cons (Le) » (1H20) déjà dans la liste sous le titre « Le Dîner de "
                "cons »\r\n"
                "    fiche 5 : « Le Dîner de cons » (1H20) déjà dans la liste\r\n"
                "1 fiche refusée :\r\n"
                "    fiche 3 : durée manquante\r\n")),
            qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Cover (1 valeur)")), qPrintable(summary));
        QCOMPARE(shown.at(2).text, QStringLiteral("1 film a été ajouté à la liste."));
        // The starter films have the numbers 1 to 5, so anything above was imported.
        QCOMPARE(catalogue.rows(QStringLiteral("SELECT Titre, \"Durée\", \"Nb CD\", col1 FROM Films "
                                               "WHERE \"Numéro\" > 5")),
                 (QList<QStringList>{{"Shoah", "9H26", "1", "Claude Lanzmann"}}));
    }

    // Films of the starter list are in each file: the first import leaves them aside.
    void theSameCollectionTwiceAddsNothingUnlessAsked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Tellico .tc") << QFINDTESTDATA("../data/tellico-films.tc");
        QTest::newRow("Tellico .xml") << QFINDTESTDATA("../data/tellico-films.xml");
        QTest::newRow("GCstar .gcs") << QFINDTESTDATA("../data/gcstar-films.gcs");
    }

    void theSameCollectionTwiceAddsNothingUnlessAsked()
    {
        QFETCH(QString, path);
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const int before = filmCount(catalogue);
        auto shown =
            run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        const int added = filmCount(catalogue);
        // If the first import added nothing, the equal counts after the second would prove
        // nothing.
        QVERIFY(added > before);

        const QList<MessageBox::Answer> leaveDuplicates{MessageBox::Answer::No};
        shown = run(*liste, "mnuimport", path, QString(), leaveDuplicates);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(1).text.endsWith(QStringLiteral("Aucun film n'a été ajouté.")));
        QCOMPARE(filmCount(catalogue), added);

        shown = run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::Yes, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        // For the .tc file the list goes from 5 to 6 films, then to 10 as all four usable records
        // are added, which is more than 6 + 1. Equality would mean that the starter films had been
        // left out again.
        const int everything = filmCount(catalogue);
        // Every film of the file again, those of the starter list among them.
        QVERIFY(everything > added + (added - before));
        run(*liste, "mnuimport", path, QString(), leaveDuplicates);
        QCOMPARE(filmCount(catalogue), everything);
    }

    void aSpreadsheetFileInWindows1252WithSemicolons()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString path = file(QStringLiteral("films.csv"));
        // The bytes C9, E9, 9C and E8 are no valid UTF-8 where they stand, so the text is decoded
        // as Windows-1252. The headings are in capitals and without accents, and the running times
        // come in two more spellings, 2h10 and 1:32.
        QVERIFY(writeFile(path, "TITRE;DUREE;NOMBRE DE CD;REALISATEUR\r\n"
                                "L'\xC9t\xE9 meurtrier;2h10;2;Jean Becker\r\n"
                                "C\x9Cur fid\xE8le;1:32;;Jean Stelli\r\n"));
        const auto shown = run(*liste, "mnuimport", path);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text,
                 QStringLiteral("2 films prêts à être ajoutés.\r\n\r\nAjouter ces 2 films à la liste ?"));
        // Both times are stored in the form 2H10, the headings found their columns, and the empty
        // NOMBRE DE CD of the second film became 1.
        QCOMPARE(catalogue.rows(QStringLiteral("SELECT Titre, \"Durée\", \"Nb CD\", col1 FROM Films "
                                               "WHERE \"Numéro\" > 5 ORDER BY \"Numéro\"")),
                 (QList<QStringList>{{"L'Été meurtrier", "2H10", "2", "Jean Becker"},
                                     {"Cœur fidèle", "1H32", "1", "Jean Stelli"}}));
    }

    void declinedOrFailedImportsStoreNothing()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString path = fixtureCopy(m_files->path());
        auto shown =
            run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::No});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(filmCount(catalogue), 5);

        // Only Shoah is refused, at the moment it is inserted. The other films would go in, so the
        // count of 5 checked after the second failure holds only if the whole import is undone.
        QVERIFY(catalogue.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Films WHEN NEW.Titre = 'Shoah' "
                           "BEGIN SELECT RAISE(ABORT, 'pas de place'); END;")));
        shown = run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(2).text.startsWith(
                     QStringLiteral("Les films n'ont pas pu être ajoutés : la liste est restée "
                                    "telle qu'elle était.\r\nDétail : ")),
                 qPrintable(shown.at(2).text));
        QCOMPARE(shown.at(2).icon, MessageBox::Icon::Critical);

        // A catalogue that takes no writes says so as the film dialog does.
        QVERIFY(catalogue.exec(QStringLiteral("DROP TRIGGER refuse")));
        // The message is the one SQLite gives for a read-only database, which makes the import
        // explain the failure that way without any change to the file's permissions. The trigger
        // reuses the name of the former, hence the DROP first.
        QVERIFY(catalogue.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Films "
                           "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;")));
        shown = run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        QVERIFY2(
            shown.at(2).text.contains(QStringLiteral("Détail : La liste de films est en lecture seule : ")),
            qPrintable(shown.at(2).text));
        QCOMPARE(filmCount(catalogue), 5);

        // The content decides, not the name: these are the opening bytes of a PNG image under a
        // .csv name. The length is given because of the zeros among them.
        QVERIFY(
            writeFile(file(QStringLiteral("affiche.csv")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        shown = run(*liste, "mnuimport", file(QStringLiteral("affiche.csv")));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text,
                 QStringLiteral("Le fichier « ") + file(QStringLiteral("affiche.csv")) +
                     QStringLiteral(" » ne peut pas être lu : ce n'est pas un fichier texte."));
        QCOMPARE(filmCount(catalogue), 5);
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));

        shown = run(*liste, "mnuimport", file(QStringLiteral("absent.csv")));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, QStringLiteral("Le fichier « ") + file(QStringLiteral("absent.csv")) +
                                       QStringLiteral(" » ne peut pas être lu : il n'existe pas."));
        QCOMPARE(shown.at(0).icon, MessageBox::Icon::Critical);
    }

    void aLargeImportShowsItsProgressAndCanBeStopped()
    {
        TestCatalogue catalogue;
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // 3000 films keep the import busy long enough for its progress to appear. Their titles are
        // all different, so no question about duplicates comes up and one answer is enough.
        QByteArray csv = "Titre,Durée\n";
        for (int i = 0; i < 3000; ++i)
            csv += "Film " + QByteArray::number(i) + "," + QByteArray::number(i % 600) + "\n";
        const QString path = file(QStringLiteral("grand.csv"));
        QVERIFY(writeFile(path, csv));

        bool progressShown = false;
        // run does not return before the import is over, so the dialog is reached from a timer;
        // with an interval of 0 it fires whenever the import lets events through.
        QTimer stopper;
        connect(&stopper, &QTimer::timeout, this, [&] {
            auto* progress = liste->findChild<QProgressDialog*>();
            // The dialog can exist before it is shown, and only a visible one is cancelled, as the
            // test is about what the user sees.
            if (progress && progress->isVisible()) {
                progressShown = true;
                // On a failure QCOMPARE returns from the lambda alone; the failure is recorded,
                // but the test function goes on.
                QCOMPARE(progress->windowTitle(), importTitle);
                QCOMPARE(progress->labelText(), QStringLiteral("Ajout des films à la liste..."));
                progress->cancel();
            }
        });
        stopper.start(0);
        const auto shown = run(*liste, "mnuimport", path);
        stopper.stop();
        QVERIFY(progressShown);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).text,
                 QStringLiteral("L'importation a été arrêtée : aucun film n'a été ajouté."));
        // Films inserted before the stop must be gone again too.
        QCOMPARE(filmCount(catalogue), 5);
    }

    void exportedFilmsComeBackInANewCatalogue()
    {
        // Kept to the end of the test because its films are compared with the second catalogue's;
        // the window on it lives only in the block below.
        TestCatalogue first(catalogueSql(trickyFilms));
        const QString path = file(QStringLiteral("aller-retour.csv"));
        {
            const auto liste = first.start();
            QVERIFY(liste);
            run(*liste, "mnuexport", path);
        }
        // A new catalogue needs one film to start: one the file also holds.
        TestCatalogue second(catalogueSql({trickyFilms.constLast()}));
        const auto liste = second.start();
        QVERIFY(liste);
        const auto shown =
            run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        QCOMPARE(shown.size(), 3);
        QVERIFY2(
            shown.at(0).text.startsWith(QStringLiteral("4 films prêts à être ajoutés.\r\n"
                                                       "1 doublon probable (même titre, même durée) :\r\n")),
            qPrintable(shown.at(0).text));
        // Blanks, quotes, line breaks and the emoji must all have survived. The film both
        // catalogues started with appears once, since the copy in the file was left aside.
        QCOMPARE(storedFilms(second), storedFilms(first));
        QCOMPARE(gridColumn(*liste, 1).size(), 5);
        QCOMPARE(liste->filmCountText(), QStringLiteral("5"));
    }

    // When films are out, the export offers the last columns saying who has
    // each one since when and until when; a file with such columns brings its
    // loans in with its films, the same instant read anywhere, a yes or a no
    // there lending nothing.
    void loansGoOutInTheCsvAndComeBackIn()
    {
        TestCatalogue first(
            catalogueSql(trickyFilms) +
            QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Retour prévu\") "
                           "VALUES (2, 'Hélène', '2026-12-01T10:00:00.000Z', '2027-01-15');\n"));
        const QString declined = file(QStringLiteral("sans.csv"));
        const QString path = file(QStringLiteral("prets.csv"));
        {
            // 10:00 UTC is 23:00 in this zone, 13 hours ahead. The export writes the local time
            // with its offset, so that the import in another zone below can find the same instant.
            const TimeZone ahead(TimeZone::ahead);
            const auto liste = first.start();
            QVERIFY(liste);
            auto shown = run(*liste, "mnuexport", declined, QString(), {MessageBox::Answer::No});
            QCOMPARE(shown.first().text,
                     QStringLiteral("Des films de la liste sont prêtés.\r\nAjouter au tableau les colonnes "
                                    "« Prêté à », « Prêté le » et « Retour prévu » qui disent qui a chacun, "
                                    "depuis quand et jusqu'à quand ?"));
            QVERIFY(!bytesOf(declined).contains("Prêté à"));
            run(*liste, "mnuexport", path);
        }
        const QString exported = QString::fromUtf8(bytesOf(path));
        // A film that is not out still gets the three fields, empty: the four commas after Louis
        // Malle stand for En prêt and the three loan columns.
        QVERIFY2(exported.startsWith(QStringLiteral(
                     "Titre,Durée,Nb CD,Réalisateur,En prêt,Prêté à,Prêté le,Retour prévu\r\n")) &&
                     exported.contains(QStringLiteral(
                         ",\"Paul;\nle voisin\",Hélène,2026-12-01T23:00:00+13:00,2027-01-15\r\n")) &&
                     exported.contains(QStringLiteral("Zazie dans le métro,0H05,1,Louis Malle,,,,\r\n")),
                 qPrintable(exported));

        const TimeZone behind(TimeZone::behind);
        // Starts without a loan, so that the queries below find those of the two imports alone.
        TestCatalogue second(catalogueSql({trickyFilms.constLast()}) +
                             QStringLiteral("DELETE FROM \"Prêts\";\n"));
        const auto liste = second.start();
        QVERIFY(liste);
        run(*liste, "mnuimport", path, QString(), {MessageBox::Answer::No, MessageBox::Answer::Yes});
        // The instant is back in UTC exactly as the first catalogue had it, though it travelled as
        // a local time; the return date is a plain day and passes unchanged.
        QCOMPARE(
            second.rows(QStringLiteral("SELECT f.Titre, p.Emprunteur, p.\"Prêté le\", p.\"Retour prévu\" "
                                       "FROM \"Prêts\" p JOIN Films f ON f.\"Numéro\" = p.Film "
                                       "WHERE p.\"Rendu le\" IS NULL")),
            (QList<QStringList>{{"L'Été meurtrier", "Hélène", "2026-12-01T10:00:00.000Z", "2027-01-15"}}));
        QCOMPARE(liste->catalogue().loans().out().size(), 1);

        const QString yesNo = file(QStringLiteral("oui.csv"));
        QFile written(yesNo);
        QVERIFY(written.open(QIODevice::WriteOnly));
        // Loaned is read as the borrower's column. The value oui says only that the film is out,
        // so Alien brings no loan, while Marc is taken as a name.
        written.write("Titre,Durée,Loaned\r\nAlien,1H57,oui\r\nBrazil,2H12,Marc\r\n");
        written.close();
        run(*liste, "mnuimport", yesNo, QString(), {MessageBox::Answer::Yes});
        QCOMPARE(second.scalar(QStringLiteral("SELECT group_concat(Emprunteur) FROM \"Prêts\"")),
                 QVariant(QStringLiteral("Hélène,Marc")));
    }

    // A loan lent after the import, or due back before it was lent, comes in
    // with those dates corrected, and the summary says so line by line.
    void impossibleLoanDatesAreCorrectedAndSaid()
    {
        TestCatalogue catalogue(catalogueSql({trickyFilms.constLast()}));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        const QString path = file(QStringLiteral("dates.csv"));
        // Alien is lent in the future and due back long before, Brazil is due before it is lent,
        // and Casablanca is due on the very day it is lent, which is allowed and goes unmentioned.
        QVERIFY(writeFile(path, "Titre,Durée,Prêté à,Prêté le,Retour prévu\r\n"
                                "Alien,1H57,Marc,2099-01-01,2000-01-01\r\n"
                                "Brazil,2H12,Luc,2026-12-01,2026-11-01\r\n"
                                "Casablanca,1H42,Léa,2026-12-01,2026-12-01\r\n"));
        // A second of margin, so that a stored time cut to a coarser unit than this clock does not
        // seem to precede the import.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto shown = run(*liste, "mnuimport", path);
        QVERIFY(!shown.isEmpty());
        const QString today = FilmLoans::frenchDate(QDate::currentDate());
        QVERIFY2(shown.first().text.contains(
                     QStringLiteral("2 prêts aux dates impossibles, corrigés :\r\n"
                                    "    ligne 2 : prêté le 1 janvier 2099, date à venir : daté du jour de "
                                    "l'importation ; retour prévu le 1 janvier 2000, avant le prêt du ") +
                     today +
                     QStringLiteral(" : retour prévu laissé vide\r\n"
                                    "    ligne 3 : retour prévu le 1 novembre 2026, avant le prêt du 1 "
                                    "décembre 2026 : retour prévu laissé vide")),
                 qPrintable(shown.first().text));
        // Sorted by title, so index 0 is Alien, 1 Brazil and 2 Casablanca; ifnull lets a cleared
        // date be compared as empty text.
        const QList<QStringList> loans = catalogue.rows(
            QStringLiteral("SELECT f.Titre, p.\"Prêté le\", ifnull(p.\"Retour prévu\", '') FROM \"Prêts\" p "
                           "JOIN Films f ON f.\"Numéro\" = p.Film ORDER BY f.Titre"));
        QCOMPARE(loans.size(), 3);
        // The exact moment cannot be known, so the stored time has to fall between the clock
        // before the import and the clock now.
        const QDateTime alienLent = FilmLoans::timeOf(loans.at(0).at(1));
        QVERIFY2(alienLent >= before && alienLent <= QDateTime::currentDateTimeUtc(),
                 qPrintable(loans.at(0).at(1)));
        QCOMPARE(loans.at(0).at(2), QString());
        // A day without a time is taken as its first moment in the local zone.
        QCOMPARE(FilmLoans::timeOf(loans.at(1).at(1)), QDate(2026, 12, 1).startOfDay());
        QCOMPARE(loans.at(1).at(2), QString());
        QCOMPARE(loans.at(2).at(2), QStringLiteral("2026-12-01"));
    }
};

// The tests open windows and dialogs, which need a QApplication; this macro creates it before
// running them.
QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
