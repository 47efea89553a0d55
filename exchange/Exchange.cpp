/*
 * Drives the export and the import of the main list, from the choice of a file to the closing
 * message. An export settles the destination first, then writes CSV from the grid's model, PDF
 * from films read again through the catalogue, or a web page from a grid, its sort orders and its
 * loans. An import runs in two stages: the file is first sorted out into an ImportPlan, with
 * nothing stored, then the films the user confirms go to FilmBatch::add. The stages share one
 * error string and the FilmImport::Outcome values, and both report through Progress, whose
 * callback carries a cancellation back to the worker. The order matters: the stored films are
 * brought up to date before the plan is made, and the largest key is noted before the addition so
 * that the new films can be told apart.
 */
#include "exchange/Exchange.h"

#include "exchange/CollectionFile.h"
#include "exchange/Csv.h"
#include "exchange/FilmImport.h"
#include "exchange/ListExport.h"
#include "report/DataR.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "store/Catalogue.h"
#include "store/FailureReason.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>

#include <memory>

namespace Exchange
{

namespace
{

const QString exportTitle = QStringLiteral("Exporter la liste");
const QString importTitle = QStringLiteral("Importer des films");
// Beyond these, reading or storing takes long enough to show a progress window.
constexpr qsizetype largeFileCharacters = 256 * 1024;
// Counts records or films, whereas largeFileCharacters counts the characters of decoded text, not
// the bytes of the file. Both are compared with >=, so a collection of exactly 2000 records
// already gets the window.
constexpr size_t largeImportFilms = 2000;
// Larger files are refused before they are read into memory.
constexpr qint64 largestImportBytes = qint64{512} * 1024 * 1024;
// Refused lines listed one by one in the summary; the rest are counted.
constexpr size_t listedRefusals = 15;

QString quoted(const QString& text)
{
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

// "1 film", "3 films".
QString counted(qsizetype count, const QString& singular, const QString& plural)
{
    // French keeps the singular for zero: 0 gives "0 film", 1 gives "1 film" and 2 gives "2
    // films".
    return QString::number(count) + QLatin1Char(' ') + (count > 1 ? plural : singular);
}

// The grid's column bound to field, shown or not; -1 when none is.
int columnOf(const DataGrid& grid, const QString& field)
{
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (grid.columnDataField(column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

bool savePrintedList(const CatalogueSession& catalogue, const QString& path, QString* error)
{
    // Works from the catalogue session alone, so the columns shown or moved in the grid have no
    // effect on the PDF. Both ways to fail, opening the data and writing the file, report through
    // error.
    DataE dataE;
    QString reason;
    if (!dataE.open(catalogue, &reason)) {
        *error = QStringLiteral("La liste des films ne peut pas être lue :\r\n") + reason;
        return false;
    }
    return ListExport::savePdf(path, DataR(dataE.takeFilms()), error);
}

// A progress window with a cancel button, shown only for long work.
class Progress
{
public:
    Progress(QWidget* parent, const QString& label, bool shown)
    {
        // Without a dialog the object stays usable: callback() finds m_dialog null and answers
        // true, so short work runs to its end and callers need no special case.
        if (!shown)
            return;
        m_dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Annuler"), 0, steps, parent);
        m_dialog->setWindowTitle(importTitle);
        // With window modality, QProgressDialog handles pending events inside setValue; that is
        // what lets a click on "Annuler" be noticed while the work keeps the event loop waiting.
        m_dialog->setWindowModality(Qt::WindowModal);
        // The default is to wait a few seconds before showing the window; the size of the work has
        // already been judged by the caller, so no further delay is wanted.
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
    }

    FilmImport::Progress callback()
    {
        // The function captures this, so the Progress must outlive the work it is passed to;
        // callers keep it in a local variable for that time. A false answer asks the worker to
        // stop.
        return [this](qint64 done, qint64 total) {
            if (!m_dialog)
                return true;
            // Multiplying before dividing keeps the fraction: 500 of 2000 gives 500 * 1000 / 2000
            // = 250, where 500 / 2000 alone would give 0. The product is computed in 64 bits, so
            // sizes up to the import limit do not overflow. A total of zero counts as finished
            // instead of dividing by it.
            const int value = total > 0 ? static_cast<int>(done * steps / total) : steps;
            // Once on screen, drawn a few times a second rather than at every
            // film: drawing costs more than reading a line. The dialog shows
            // itself at one value and draws and takes clicks from the next.
            const bool onScreen = m_dialog->isVisible();
            // An unchanged value is never redrawn. While the window is hidden, each change goes
            // through so that it can appear; once visible, the first change is drawn at once
            // because m_drawn has not started, and later ones wait until more than 40 ms have
            // passed. isValid is tested first since elapsed time means nothing on a timer never
            // started.
            if (value != m_dialog->value() &&
                (!onScreen || !m_drawn.isValid() || m_drawn.hasExpired(redrawMs))) {
                m_dialog->setValue(value);
                if (onScreen)
                    m_drawn.start();
            }
            // Asked at each call, even when nothing was drawn, so a cancellation already noticed
            // stops the work at the next report.
            return !m_dialog->wasCanceled();
        };
    }

private:
    static constexpr int steps = 1000;
    static constexpr qint64 redrawMs = 40;
    // Owned here: the window closes when the Progress goes out of scope, whether the work
    // succeeded, failed or was cancelled.
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_drawn;
};

QString unreadableReason(const QFile& file)
{
    // The order of the tests decides the message: a missing file is not readable either, and would
    // be blamed on access rights if its existence were not checked first. The last reason covers a
    // file that passes these tests but still failed to open or read.
    if (!file.exists())
        return QStringLiteral("il n'existe pas");
    if (QFileInfo(file).isDir())
        return QStringLiteral("c'est un dossier");
    if (!QFileInfo(file).isReadable())
        return QStringLiteral("vous n'avez pas le droit de le lire");
    return QStringLiteral("la lecture a échoué");
}

QString cannotRead(const QString& path, const QString& reason)
{
    return QStringLiteral("Le fichier ") + quoted(path) + QStringLiteral(" ne peut pas être lu : ") + reason +
           QLatin1Char('.');
}

// Opens a file to import, or says why it cannot be read.
bool openImported(QFile& file, QString* error)
{
    QString reason;
    // The size is checked before opening, and exactly 512 Mo is still accepted. A missing file has
    // size zero, so it passes this test and gets its reason from the failed open. A folder is
    // refused even if the system lets it be opened. When the result is true, the file is left open
    // for the caller.
    if (file.size() > largestImportBytes)
        reason = QStringLiteral("il est trop grand pour une liste de films (plus de 512 Mo)");
    else if (!file.open(QIODevice::ReadOnly) || QFileInfo(file).isDir())
        reason = unreadableReason(file);
    if (reason.isEmpty())
        return true;
    *error = cannotRead(file.fileName(), reason);
    return false;
}

bool readText(QFile& file, QString& text, QString* error)
{
    // readAll has no failure value of its own: it returns what it could read, so only error()
    // tells a truncated read from a complete one. That is checked before the content is judged,
    // and text is left untouched on failure.
    const QByteArray bytes = file.readAll();
    QString reason;
    if (file.error() != QFileDevice::NoError)
        reason = unreadableReason(file);
    else if (Csv::isBinary(bytes))
        reason = QStringLiteral("ce n'est pas un fichier texte");
    if (!reason.isEmpty()) {
        *error = cannotRead(file.fileName(), reason);
        return false;
    }
    text = Csv::decode(bytes);
    return true;
}

// Another program's collection, read whole before anything is planned.
bool readCollection(QFile& file, CollectionFile::Table& table, QString* error)
{
    // Override cursors are stacked, so this call must be matched by one restore whatever the
    // result; that is why the result is kept in a variable and examined only afterwards. The
    // number of records, which decides on a progress window, is not known until this reading is
    // over.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reason;
    const bool read = CollectionFile::read(file, table, &reason);
    QApplication::restoreOverrideCursor();
    if (!read)
        *error = QStringLiteral("Le fichier ") + quoted(file.fileName()) +
                 QStringLiteral(" ne peut pas être importé.\r\n") + reason;
    return read;
}

// Sorts the films of the chosen file out, whatever its format.
FilmImport::Outcome planImport(const QString& path, FilmImport& import, ImportPlan& plan, QWidget* parent,
                               QString* error)
{
    QFile file(path);
    if (!openImported(file, error))
        return FilmImport::Outcome::Failed;
    const QString label =
        QStringLiteral("Lecture de ") + quoted(QFileInfo(path).fileName()) + QStringLiteral("...");
    // The file must already be open here, since the format is first sought in its content. Both
    // branches end in an overload of FilmImport::read that fills the same plan, so the rest of the
    // import does not depend on the format.
    if (CollectionFile::formatOf(file) == CollectionFile::Format::Csv) {
        QString text;
        if (!readText(file, text, error))
            return FilmImport::Outcome::Failed;
        Progress progress(parent, label, text.size() >= largeFileCharacters);
        return import.read(text, plan, error, progress.callback());
    }
    CollectionFile::Table table;
    if (!readCollection(file, table, error))
        return FilmImport::Outcome::Failed;
    Progress progress(parent, label, table.records.size() >= largeImportFilms);
    return import.read(table, plan, error, progress.callback());
}

// The captions of the extra columns in use (empty for the others), or of those not in use.
QStringList extraCaptions(MainListAccess& liste, bool inUse)
{
    QStringList captions;
    // Unwanted columns leave an empty string instead of being dropped, so an index keeps
    // designating the same extra column. With A and C in use and B not, the list for true is "A",
    // "", "C" and the one for false is "", "B", "".
    for (const ExtraColumnSetting& setting : liste.extraColumns())
        captions << (SettingsRow::offeredInFilmDialogs(setting.visible) == inUse ? setting.nom : QString());
    return captions;
}

// Up to listedRefusals lines, then how many more there are.
void appendListed(QStringList& lines, const QStringList& items)
{
    // With 18 items, 15 are listed and the last line reads "et 3 autres."; with 16 it reads "et 1
    // autre."; with 15 or fewer no such line is added.
    const auto listed = std::min(items.size(), static_cast<qsizetype>(listedRefusals));
    for (qsizetype i = 0; i < listed; ++i)
        lines << QStringLiteral("    ") + items.at(i);
    if (items.size() > listed)
        lines << QStringLiteral("    et ") +
                     counted(items.size() - listed, QStringLiteral("autre."), QStringLiteral("autres."));
}

QString describedDuplicate(const ImportPlan::Duplicate& duplicate, const QString& recordName)
{
    // Records are numbered from 1, which leaves an otherLine of 0 free to mean a film already in
    // the list rather than another record of the file.
    const QString where =
        duplicate.otherLine == 0
            ? QStringLiteral("déjà dans la liste")
            : QStringLiteral("déjà à la %1 %2 du fichier").arg(recordName).arg(duplicate.otherLine);
    // Titles are joined with + instead of being passed through arg(): a title containing "%1"
    // would otherwise be taken for a placeholder by the next arg(). The other title is mentioned
    // only when its spelling differs, as two titles can match without being identical.
    return QStringLiteral("%1 %2 : ").arg(recordName).arg(duplicate.line) + quoted(duplicate.film.title) +
           QStringLiteral(" (%1) ").arg(duplicate.film.runningTime) + where +
           (duplicate.otherTitle == duplicate.film.title
                ? QString()
                : QStringLiteral(" sous le titre ") + quoted(duplicate.otherTitle));
}

// Probable and possible duplicates apart, those of the list before those of the file.
void appendDuplicates(QStringList& lines, const ImportPlan& plan)
{
    using DuplicateKey::Likeness;
    // The duplicates are gone through twice for each likeness, first those of the list, then those
    // of the file; within each pass they keep the plan's order. A likeness without items gets no
    // heading.
    for (const Likeness likeness : {Likeness::Probable, Likeness::Possible}) {
        QStringList items;
        for (const bool ofList : {true, false}) {
            for (const ImportPlan::Duplicate& duplicate : plan.duplicates) {
                if (duplicate.likeness == likeness && (duplicate.otherLine == 0) == ofList)
                    items << describedDuplicate(duplicate, plan.recordName);
            }
        }
        if (items.isEmpty())
            continue;
        lines << (likeness == Likeness::Probable
                      ? counted(items.size(), QStringLiteral("doublon probable (même titre, même durée) :"),
                                QStringLiteral("doublons probables (même titre, même durée) :"))
                      : counted(items.size(), QStringLiteral("doublon possible (même titre, autre durée) :"),
                                QStringLiteral("doublons possibles (même titre, autre durée) :")));
        appendListed(lines, items);
    }
}

void appendIgnoredColumns(QStringList& lines, const ImportPlan& plan)
{
    QStringList unknown;
    QStringList inactive;
    for (qsizetype i = 0; i < plan.ignoredColumns.size(); ++i) {
        const QString& header = plan.ignoredColumns.at(i);
        // ignoredValues runs parallel to ignoredColumns: entry i counts the values found under
        // header i, and both must have the same length. A header then reads "X (3 valeurs)", or "X
        // (vide)" when the count is 0, which tells the user whether anything is lost.
        const int values = plan.ignoredValues.at(static_cast<size_t>(i));
        (plan.inactiveColumns.contains(header) ? inactive : unknown)
            << header + QStringLiteral(" (") +
                   (values == 0 ? QStringLiteral("vide")
                                : counted(values, QStringLiteral("valeur"), QStringLiteral("valeurs"))) +
                   QLatin1Char(')');
    }
    if (!unknown.isEmpty())
        lines << QStringLiteral("Colonnes ignorées, aucune colonne de la liste ne portant ce nom : ") +
                     unknown.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!inactive.isEmpty())
        lines << QStringLiteral(
                     "Colonnes ignorées parce qu'elles ne sont pas utilisées dans cette liste : ") +
                     inactive.join(QStringLiteral(", ")) +
                     QStringLiteral(". Pour garder leurs valeurs, utilisez-les d'abord par « Ajout / "
                                    "Suppression de colonnes ».");
}

// A count, then what was said of each record.
void appendByRecord(QStringList& lines, const ImportPlan& plan, const std::vector<ImportPlan::Refusal>& said,
                    const QString& one, const QString& many)
{
    // No heading is written for an empty list, so the summary never announces zero refusals or
    // zero corrected loans.
    if (said.empty())
        return;
    lines << counted(static_cast<qsizetype>(said.size()), one, many);
    QStringList items;
    for (const ImportPlan::Refusal& record : said)
        items << QStringLiteral("%1 %2 : ").arg(plan.recordName).arg(record.line) + record.reason;
    appendListed(lines, items);
}

QString summary(const ImportPlan& plan)
{
    // The ending is agreed by hand to match counted(): 1 film gives "1 film prêt à être ajouté."
    // and 3 give "3 films prêts à être ajoutés."
    QStringList lines{counted(static_cast<qsizetype>(plan.films.size()), QStringLiteral("film prêt"),
                              QStringLiteral("films prêts")) +
                      QStringLiteral(" à être ajouté") +
                      (plan.films.size() > 1 ? QStringLiteral("s.") : QStringLiteral("."))};
    appendDuplicates(lines, plan);
    // The wording is feminine and its plural only adds an "s", as "à la" in describedDuplicate
    // also supposes: recordName must be a feminine noun with a regular plural, as "ligne" would
    // be.
    appendByRecord(lines, plan, plan.refused, plan.recordName + QStringLiteral(" refusée :"),
                   plan.recordName + QStringLiteral("s refusées :"));
    appendByRecord(lines, plan, plan.correctedLoans, QStringLiteral("prêt aux dates impossibles, corrigé :"),
                   QStringLiteral("prêts aux dates impossibles, corrigés :"));
    appendIgnoredColumns(lines, plan);
    return lines.join(QStringLiteral("\r\n"));
}

// Whether the user wants the duplicates added too; asked only when there are some.
bool duplicatesWanted(const ImportPlan& plan, QWidget* parent)
{
    // Answering no leaves only the duplicates out; the import goes on to confirmed(), which has
    // the last word before anything is stored.
    if (plan.duplicates.empty())
        return false;
    const QString question =
        QStringLiteral("\r\n\r\nLes doublons sont laissés de côté. Les ajouter quand même à la liste ?");
    return MessageBox::show(parent, summary(plan) + question, importTitle, MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

// The plan's summary before anything is written; true when the user wants the films added.
bool confirmed(const QString& planSummary, size_t films, QWidget* parent)
{
    // films is the number finally chosen, after the answer about duplicates, so it can differ from
    // the count of ready films given in planSummary.
    if (films == 0) {
        MessageBox::show(parent, planSummary + QStringLiteral("\r\n\r\nAucun film n'a été ajouté."),
                         importTitle, MessageBox::Icon::Information);
        return false;
    }
    const QString question = films == 1
                                 ? QStringLiteral("\r\n\r\nAjouter ce film à la liste ?")
                                 : QStringLiteral("\r\n\r\nAjouter ces %1 films à la liste ?").arg(films);
    return MessageBox::show(parent, planSummary + question, importTitle, MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

// The main list as stored before the import is planned against it: read
// again, in its order, when someone else changed the table or a change is pending.
bool showStoredFilms(MainListAccess& liste, QString* error)
{
    CatalogueSession& catalogue = liste.catalogue();
    return catalogue.filmsAreCurrent() || catalogue.refreshFilms(error);
}

// The main window shows the new films, numbered above after, as the film
// dialogs leave it after an addition.
void showAddedFilms(MainListAccess& liste, qint64 after, qsizetype added)
{
    QWidget* parent = liste.dialogParent();
    QString error;
    // The films are already stored by now. A failure to read them again concerns the display
    // alone, which is why both messages still announce them as added.
    const bool reread = liste.catalogue().takeAddedFilms(after, &error);
    const QString done =
        counted(added, QStringLiteral("film a été ajouté"), QStringLiteral("films ont été ajoutés")) +
        QStringLiteral(" à la liste.");
    if (reread)
        MessageBox::show(parent, done, importTitle, MessageBox::Icon::Information);
    else
        MessageBox::show(parent,
                         done +
                             QStringLiteral("\r\nLa liste affichée n'a pas pu être relue ; ils y "
                                            "apparaîtront au prochain démarrage.\r\nDétail : ") +
                             error,
                         importTitle, MessageBox::Icon::Critical);
}

void reportStoreOutcome(MainListAccess& liste, FilmImport::Outcome outcome, qint64 after, qsizetype films,
                        const QString& error)
{
    QWidget* parent = liste.dialogParent();
    // films and after matter only for Done, and error only for Failed. The other two messages
    // state that nothing was added, which relies on FilmBatch::add storing all the films or none.
    switch (outcome) {
    case FilmImport::Outcome::Done:
        showAddedFilms(liste, after, films);
        break;
    case FilmImport::Outcome::Cancelled:
        MessageBox::show(parent, QStringLiteral("L'importation a été arrêtée : aucun film n'a été ajouté."),
                         importTitle, MessageBox::Icon::Information);
        break;
    case FilmImport::Outcome::Failed:
        MessageBox::show(parent,
                         QStringLiteral("Les films n'ont pas pu être ajoutés : la liste est restée telle "
                                        "qu'elle était.\r\nDétail : ") +
                             FailureReason::explain(error),
                         importTitle, MessageBox::Icon::Critical);
        break;
    }
}

// Returns nothing so that importFilms, itself void, can report and leave in a single return
// statement.
void fail(QWidget* parent, const QString& text)
{
    MessageBox::show(parent, text, importTitle, MessageBox::Icon::Critical);
}

// When films are out, the user may add who has each of them since when and
// until when as the last columns of the table: the import reads them back.
QList<ListExport::AddedColumn> loanColumns(MainListAccess& liste)
{
    const FilmLoans& loans = liste.catalogue().loans();
    // The empty test comes first, so no question is asked when no film is out.
    if (loans.out().isEmpty() ||
        MessageBox::show(
            liste.dialogParent(),
            QStringLiteral("Des films de la liste sont prêtés.\r\nAjouter au tableau les colonnes "
                           "« Prêté à », « Prêté le » et « Retour prévu » qui disent qui a chacun, "
                           "depuis quand et jusqu'à quand ?"),
            exportTitle, MessageBox::Icon::Question, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return {};
    // The columns hold functions, not values: the loan is looked up when a cell is written,
    // through a reference to liste, which must therefore outlive them. The row received must be a
    // row of films(), since it is turned into a key there; a film that is not out gives an empty
    // cell. The text functions are plain pointers, so the lambdas given below cannot capture
    // anything.
    const auto column = [&liste](const QString& caption, QString (*text)(const Loan&)) {
        return ListExport::AddedColumn{caption, [&liste, text](int row) {
                                           const std::optional<Loan> loan = liste.catalogue().loans().outLoan(
                                               liste.catalogue().films().keyAt(row));
                                           return loan ? text(*loan) : QString();
                                       }};
    };
    return {column(QStringLiteral("Prêté à"), [](const Loan& loan) { return loan.borrower; }),
            // The local time with its offset: readable, and the same instant wherever it is read.
            column(QStringLiteral("Prêté le"),
                   [](const Loan& loan) {
                       // A local time is written in ISO form without its offset, hence the second
                       // conversion: 12:00 UTC in a zone one hour ahead becomes "13:00:00+01:00"
                       // instead of a bare "13:00:00".
                       const QDateTime local = loan.lentOn.toLocalTime();
                       return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
                   }),
            column(QStringLiteral("Retour prévu"),
                   [](const Loan& loan) { return loan.dueOn.toString(Qt::ISODate); })};
}

// The films out, by their row in the list.
QHash<int, Loan> loansByRow(CatalogueSession& catalogue)
{
    const QHash<qint64, Loan>& out = catalogue.loans().out();
    const FilmList& films = catalogue.films();
    QHash<int, Loan> loans;
    // Loans are keyed by film, not by row, so the list is walked and each key looked up. The walk
    // is skipped altogether when nothing is out, and a loan whose film is not in the list is left
    // out.
    for (int row = 0; !out.isEmpty() && row < films.count(); ++row) {
        const auto loan = out.constFind(films.keyAt(row));
        if (loan != out.constEnd())
            loans.insert(row, *loan);
    }
    return loans;
}

} // namespace

QList<int> shownColumns(const DataGrid& grid)
{
    const QHeaderView* header = grid.view()->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Users can move columns, so the header is walked in the order seen on screen while the
        // model's own indexes are returned. If the screen shows columns 2, 0, 1 and column 0 is
        // hidden, the result is 2, 1.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

WebPage::Content webPageOf(MainListAccess& liste)
{
    const DataGrid& grid = liste.DataGrid1();
    // The values are given by position and must follow the order of the members of
    // WebPage::Content. The title and running time columns are sought among hidden ones too, so
    // they may be absent from shownColumns, or be -1.
    return {grid,
            shownColumns(grid),
            columnOf(grid, Catalogue::Film::title()),
            columnOf(grid, Catalogue::Film::runningTime()),
            grid.rowsInOrder(Catalogue::byTitles()),
            grid.rowsInOrder(Catalogue::byRunningTimes()),
            loansByRow(liste.catalogue()),
            QDateTime::currentDateTime()};
}

void exportList(MainListAccess& liste)
{
    QWidget* parent = liste.dialogParent();
    QString filter;
    const QString chosen = FileDialog::getSaveFileName(parent, QStringLiteral("Exporter la liste des films"),
                                                       ListExport::filters(), &filter);
    if (chosen.isEmpty())
        return;
    // The path finally written depends on the chosen filter as well as on the name typed, so the
    // question about replacing a file is asked for destination.path, not for chosen.
    const ListExport::Destination destination = ListExport::destination(chosen, filter);
    if (!FileDialog::replaceAccepted(destination.path, parent))
        return;
    // Asked before the wait cursor is set, so that the question does not appear under it; the
    // other formats get no added columns.
    const QList<ListExport::AddedColumn> loans =
        destination.format == ListExport::Format::Csv ? loanColumns(liste) : QList<ListExport::AddedColumn>();
    // No branch of the switch returns early, so the restore after it is always reached and the
    // closing message appears with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool saved = false;
    switch (destination.format) {
    case ListExport::Format::Csv:
        saved = ListExport::saveCsv(destination.path, *liste.DataGrid1().view()->model(),
                                    shownColumns(liste.DataGrid1()), &error, loans);
        break;
    case ListExport::Format::Pdf:
        saved = savePrintedList(liste.catalogue(), destination.path, &error);
        break;
    case ListExport::Format::Html:
        saved = ListExport::saveHtml(destination.path, webPageOf(liste), &error);
        break;
    }
    QApplication::restoreOverrideCursor();
    if (saved)
        MessageBox::show(parent,
                         QStringLiteral("La liste des films a été exportée dans le fichier ") +
                             quoted(destination.path) + QLatin1Char('.'),
                         exportTitle, MessageBox::Icon::Information);
    else
        MessageBox::show(parent, error, exportTitle, MessageBox::Icon::Critical);
}

void importFilms(MainListAccess& liste)
{
    QWidget* parent = liste.dialogParent();
    const QString path = FileDialog::getOpenFileName(
        parent, QStringLiteral("Importer des films"),
        QStringLiteral("Listes de films (*.csv *.txt *.tc *.xml *.gcs *.mdb);;Tableaux CSV (*.csv *.txt);;"
                       "Collections Tellico (*.tc *.xml);;Collections GCstar (*.gcs);;"
                       "Listes au format Access (*.mdb);;"
                       "Tous les fichiers (*)"));
    if (path.isEmpty())
        return;
    QString error;
    // The two lists have the same length and complete each other, which lets an extra column that
    // exists but is not in use be told from an unknown one.
    FilmImport import(extraCaptions(liste, true), extraCaptions(liste, false));
    // The refresh must come first: the existing films are what duplicates are sought against, and
    // stale ones would let films stored meanwhile by someone else pass as new. If it fails, the
    // second call is not made and error keeps its reason.
    if (!showStoredFilms(liste, &error) || !import.readExistingFilms(liste.catalogue(), &error))
        return fail(parent, QStringLiteral("La liste des films ne peut pas être lue.\r\nDétail : ") + error);
    ImportPlan plan;
    FilmImport::Outcome outcome = planImport(path, import, plan, parent, &error);
    if (outcome == FilmImport::Outcome::Failed)
        return fail(parent, error);
    // The user cancelled the reading and nothing has been stored, so there is nothing to announce.
    if (outcome == FilmImport::Outcome::Cancelled)
        return;
    const bool withDuplicates = duplicatesWanted(plan, parent);
    // The summary is built before the next statement, which moves the plan: afterwards its content
    // can no longer be relied on.
    const QString planned = summary(plan);
    const std::vector<Film> films = std::move(plan).filmsToAdd(withDuplicates);
    if (!confirmed(planned, films.size(), parent))
        return;
    // Must be taken before the addition: the films added are recognised by their keys being above
    // this one.
    const qint64 after = liste.catalogue().films().largestKey();
    {
        // The inner block destroys the progress window before the outcome is reported, so the
        // message does not open over it.
        Progress progress(parent, QStringLiteral("Ajout des films à la liste..."),
                          films.size() >= largeImportFilms);
        outcome = FilmBatch::add(liste.catalogue(), films, &error, progress.callback());
    }
    reportStoreOutcome(liste, outcome, after, static_cast<qsizetype>(films.size()), error);
}

} // namespace Exchange
