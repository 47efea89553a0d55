#include "exchange/Exchange.h"

#include "exchange/Csv.h"
#include "exchange/FilmImport.h"
#include "exchange/ListExport.h"
#include "report/DataR.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "store/Catalogue.h"

#include <QApplication>
#include <QDateTime>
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
        if (!shown)
            return;
        m_dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Annuler"), 0, steps, parent);
        m_dialog->setWindowTitle(importTitle);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
    }

    FilmImport::Progress callback()
    {
        return [this](qint64 done, qint64 total) {
            if (!m_dialog)
                return true;
            const int value = total > 0 ? static_cast<int>(done * steps / total) : steps;
            if (value != m_dialog->value())
                m_dialog->setValue(value);
            return !m_dialog->wasCanceled();
        };
    }

private:
    static constexpr int steps = 1000;
    std::unique_ptr<QProgressDialog> m_dialog;
};

QString unreadableReason(const QFile& file)
{
    if (!file.exists())
        return QStringLiteral("il n'existe pas");
    if (QFileInfo(file).isDir())
        return QStringLiteral("c'est un dossier");
    if (!QFileInfo(file).isReadable())
        return QStringLiteral("vous n'avez pas le droit de le lire");
    return QStringLiteral("la lecture a échoué");
}

bool readText(const QString& path, QString& text, QString* error)
{
    QFile file(path);
    QString reason;
    if (file.size() > largestImportBytes)
        reason = QStringLiteral("il est trop grand pour une liste de films (plus de 512 Mo)");
    else if (!file.open(QIODevice::ReadOnly) || QFileInfo(file).isDir())
        reason = unreadableReason(file);
    if (reason.isEmpty()) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            text = Csv::decode(bytes);
            return true;
        }
        reason = unreadableReason(file);
    }
    *error = QStringLiteral("Le fichier ") + quoted(path) + QStringLiteral(" ne peut pas être lu : ") +
             reason + QLatin1Char('.');
    return false;
}

QStringList extraCaptions(MainListAccess& liste)
{
    QStringList captions;
    for (const ExtraColumnSetting& setting : liste.extraColumns())
        captions << (SettingsRow::offeredInFilmDialogs(setting.visible) ? setting.nom : QString());
    return captions;
}

QString summary(const ImportPlan& plan)
{
    QStringList lines{counted(static_cast<qsizetype>(plan.films.size()), QStringLiteral("film prêt"),
                              QStringLiteral("films prêts")) +
                      QStringLiteral(" à être ajouté") +
                      (plan.films.size() > 1 ? QStringLiteral("s.") : QStringLiteral("."))};
    if (plan.duplicates > 0)
        lines << counted(plan.duplicates, QStringLiteral("film déjà dans la liste, ignoré."),
                         QStringLiteral("films déjà dans la liste, ignorés."));
    if (!plan.refused.empty()) {
        lines << counted(static_cast<qsizetype>(plan.refused.size()), QStringLiteral("ligne refusée :"),
                         QStringLiteral("lignes refusées :"));
        for (size_t i = 0; i < std::min(plan.refused.size(), listedRefusals); ++i)
            lines << QStringLiteral("    ligne %1 : ").arg(plan.refused[i].line) + plan.refused[i].reason;
        if (plan.refused.size() > listedRefusals)
            lines << QStringLiteral("    et ") +
                         counted(static_cast<qsizetype>(plan.refused.size() - listedRefusals),
                                 QStringLiteral("autre."), QStringLiteral("autres."));
    }
    if (!plan.ignoredColumns.isEmpty())
        lines << QStringLiteral("Colonnes ignorées : ") + plan.ignoredColumns.join(QStringLiteral(", ")) +
                     QLatin1Char('.');
    return lines.join(QStringLiteral("\r\n"));
}

// The summary before anything is written; true when the user wants the films added.
bool confirmed(const ImportPlan& plan, QWidget* parent)
{
    if (plan.films.empty()) {
        MessageBox::show(parent, summary(plan) + QStringLiteral("\r\n\r\nAucun film n'a été ajouté."),
                         importTitle, MessageBox::Icon::Information);
        return false;
    }
    const QString question =
        plan.films.size() == 1
            ? QStringLiteral("\r\n\r\nAjouter ce film à la liste ?")
            : QStringLiteral("\r\n\r\nAjouter ces %1 films à la liste ?").arg(plan.films.size());
    return MessageBox::show(parent, summary(plan) + question, importTitle, MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

// The main window shows the new films as the film dialogs leave it after an addition.
void showAddedFilms(MainListAccess& liste, qsizetype added)
{
    QWidget* parent = liste.dialogParent();
    QString error;
    const bool reread = liste.catalogue().filmsControl().Refresh(&error);
    liste.ApplyCurrentSort();
    liste.RefreshFilmCount();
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

void reportStoreOutcome(MainListAccess& liste, FilmImport::Outcome outcome, qsizetype films,
                        const QString& error)
{
    QWidget* parent = liste.dialogParent();
    switch (outcome) {
    case FilmImport::Outcome::Done:
        showAddedFilms(liste, films);
        break;
    case FilmImport::Outcome::Cancelled:
        MessageBox::show(parent, QStringLiteral("L'importation a été arrêtée : aucun film n'a été ajouté."),
                         importTitle, MessageBox::Icon::Information);
        break;
    case FilmImport::Outcome::Failed:
        MessageBox::show(parent,
                         QStringLiteral("Les films n'ont pas pu être ajoutés : la liste est restée telle "
                                        "qu'elle était.\r\nDétail : ") +
                             error,
                         importTitle, MessageBox::Icon::Critical);
        break;
    }
}

void fail(QWidget* parent, const QString& text)
{
    MessageBox::show(parent, text, importTitle, MessageBox::Icon::Critical);
}

} // namespace

QList<int> shownColumns(const DataGrid& grid)
{
    const QHeaderView* header = grid.view()->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

WebPage::Content webPageOf(const DataGrid& grid)
{
    return {*grid.view()->model(), shownColumns(grid), columnOf(grid, Catalogue::Film::title()),
            columnOf(grid, Catalogue::Film::runningTime()), QDateTime::currentDateTime()};
}

void exportList(MainListAccess& liste)
{
    QWidget* parent = liste.dialogParent();
    QString filter;
    const QString chosen = FileDialog::getSaveFileName(parent, QStringLiteral("Exporter la liste des films"),
                                                       ListExport::filters(), &filter);
    if (chosen.isEmpty())
        return;
    const ListExport::Destination destination = ListExport::destination(chosen, filter);
    if (!FileDialog::replaceAccepted(destination.path, parent))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool saved = false;
    switch (destination.format) {
    case ListExport::Format::Csv:
        saved = ListExport::saveCsv(destination.path, *liste.DataGrid1().view()->model(),
                                    shownColumns(liste.DataGrid1()), &error);
        break;
    case ListExport::Format::Pdf:
        saved = savePrintedList(liste.catalogue(), destination.path, &error);
        break;
    case ListExport::Format::Html:
        saved = ListExport::saveHtml(destination.path, webPageOf(liste.DataGrid1()), &error);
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
    const QString path =
        FileDialog::getOpenFileName(parent, QStringLiteral("Importer des films"),
                                    QStringLiteral("Tableaux CSV (*.csv *.txt);;Tous les fichiers (*)"));
    if (path.isEmpty())
        return;
    QString text;
    QString error;
    if (!readText(path, text, &error))
        return fail(parent, error);

    FilmImport import(extraCaptions(liste));
    if (!import.readExistingFilms(liste.catalogue(), &error))
        return fail(parent, QStringLiteral("La liste des films ne peut pas être lue.\r\nDétail : ") + error);
    ImportPlan plan;
    FilmImport::Outcome outcome = FilmImport::Outcome::Done;
    {
        Progress progress(parent,
                          QStringLiteral("Lecture de ") + quoted(QFileInfo(path).fileName()) +
                              QStringLiteral("..."),
                          text.size() >= largeFileCharacters);
        outcome = import.read(text, plan, &error, progress.callback());
    }
    if (outcome == FilmImport::Outcome::Failed)
        return fail(parent, error);
    if (outcome == FilmImport::Outcome::Cancelled || !confirmed(plan, parent))
        return;
    {
        Progress progress(parent, QStringLiteral("Ajout des films à la liste..."),
                          plan.films.size() >= largeImportFilms);
        outcome = FilmBatch::add(liste.catalogue(), plan.films, &error, progress.callback());
    }
    reportStoreOutcome(liste, outcome, static_cast<qsizetype>(plan.films.size()), error);
}

} // namespace Exchange
