#include "app/Liste.h"

#include "about/frmAbout.h"
#include "app/Intro.h"
#include "backup/ServerSwitch.h"
#include "backup/frmcopie.h"
#include "backup/frmserveur.h"
#include "columns/frmcol.h"
#include "editing/Doublons.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "exchange/Exchange.h"
#include "report/DataR.h"
#include "search/Recherche.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/Catalogue.h"
#include "store/FailureReason.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>

namespace
{

// Start-up and the "Par titres" entry name the running time in lower case;
// field names are matched without regard to case, so it sorts as byTitles() does.
QString titlesAsLoaded()
{
    return Catalogue::sortText(Catalogue::Film::title(), Catalogue::Film::runningTime().toLower());
}

} // namespace

Liste::Liste(QWidget* parent) : QMainWindow(parent), m_catalogue(ProgramFolder::databasePath())
{
    setObjectName(QStringLiteral("Liste"));
    setWindowTitle(QStringLiteral("PELIREX - Liste des films DivX"));
    // Settings that someone else changed, or that a conflict brought back, show at once.
    connect(&m_catalogue, &CatalogueSession::settingsChanged, this, &Liste::showStoredColumns);
    connect(&m_catalogue, &CatalogueSession::filmsChanged, this, &Liste::followFilms);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { storePendingSettings(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { storePendingSettings(); });
}

Liste::~Liste()
{
    // The grid outlives the catalogue, whose rows it shows, by a moment.
    m_catalogue.close(nullptr, true);
    if (m_dataGrid1)
        m_dataGrid1->setFilmList(nullptr);
}

bool Liste::openCatalogue(QString* error)
{
    m_openError.clear();
    m_catalogue.setFilePath(ProgramFolder::databasePath());
    const bool opened = m_catalogue.open(&m_openError);
    if (error)
        *error = m_openError;
    return opened;
}

bool Liste::Form_Load()
{
    bool registered = true;
    bool started = false;
    Intro::showModal(nullptr, [&] { started = startBehindSplash(registered); });
    // What the user is shown, messages or the list, comes once the splash has closed.
    const CatalogueSession::OpenFailure failure = m_catalogue.openFailure();
    if (!started && failure == CatalogueSession::OpenFailure::AccessDatabase) {
        MessageBox::show(this, m_openError, MessageBox::programTitle(), MessageBox::Icon::Critical);
        return false;
    }
    // The data source named another folder's list, which was not opened; it names this one now.
    if (!started && failure == CatalogueSession::OpenFailure::OtherFile) {
        MessageBox::show(this, m_openError, MessageBox::programTitle(), MessageBox::Icon::Critical);
        return false;
    }
    if (!started && failure == CatalogueSession::OpenFailure::AlreadyOpen) {
        MessageBox::show(this, m_openError, MessageBox::programTitle(), MessageBox::Icon::Information);
        return false;
    }
    if (!registered)
        MessageBox::show(this, CatalogueSession::registrationFailureText());
    if (started) {
        if (!m_catalogue.accessConversion().isEmpty())
            MessageBox::show(this, m_catalogue.accessConversion(), MessageBox::programTitle(),
                             MessageBox::Icon::Information);
        if (m_catalogue.films().count() == 0)
            MessageBox::show(
                this, QStringLiteral("La liste ne contient aucun film.\r\nAjoutez-en un avec « Nouveau »."),
                MessageBox::programTitle(), MessageBox::Icon::Information);
        tellConversionProblemOnce();
        if (!m_catalogue.hasProgramFunctions())
            MessageBox::show(
                this,
                QStringLiteral("Les fonctions de Pelirex n'ont pas pu être ajoutées à la base de "
                               "données (ordre alphabétique, majuscules accentuées) :\r\n"
                               "la recherche et l'impression de la liste ne fonctionneront pas."),
                MessageBox::programTitle(), MessageBox::Icon::Critical);
        return true;
    }
    if (failedOnServer())
        return false;
    MessageBox::show(this,
                     QStringLiteral("La configuration est établie,\r\nvous pouvez relancer le programme"),
                     QStringLiteral("Premier lancement de Pelirex"), MessageBox::Icon::Question);
    return false;
}

// Everything up to the filled grid, ready to be drawn, while the splash is on
// screen: the controls with their fonts and pictures, then the catalogue. The
// record sets open through the data source as registered before this start.
bool Liste::startBehindSplash(bool& registered)
{
    buildControls();
    buildCommands();
    buildMenus();
    setDesignSize();
    openCatalogue();
    m_databasePath = ProgramFolder::databasePath();
    registered = m_catalogue.registerDataSource();
    if (!runStartupSteps())
        return false;
    prepareToShow();
    return true;
}

bool Liste::runStartupSteps()
{
    if (!m_catalogue.isOpen())
        return false;
    RefreshFilmCount(); // an empty list is opened, and said so once shown
    if (!settingsRow().setSortOrder(SortOrder::ByTitles))
        return false;
    setSortChecks(true);
    if (!appendExtraColumns())
        return false;
    // The list just read opens on its first film as stored, in the order of titles.
    m_catalogue.setCurrentRow(0);
    return m_catalogue.sortFilms(titlesAsLoaded());
}

void Liste::prepareToShow()
{
    ensurePolished();
    for (QWidget* child : findChildren<QWidget*>())
        child->ensurePolished();
    if (layout())
        layout()->activate();
    grab(); // draws every control once, so that fonts and pictures are ready for the first paint
}

bool Liste::appendExtraColumns()
{
    const SettingsRow settings = settingsRow();
    const FilmList& films = m_catalogue.films();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        ExtraColumnSetting& entry = m_extraColumns[static_cast<size_t>(i - 1)];
        if (!settings.readExtraColumn(i, entry))
            return false;
        const std::optional<bool> shown = SettingsRow::shownInGrid(entry.visible);
        const std::optional<float> width = SettingsRow::gridWidth(entry.taille);
        if (!shown || !width ||
            !m_dataGrid1->appendColumn(entry.nom, films.fieldName(Catalogue::Film::extra(i)), *width, *shown))
            return false;
    }
    return true;
}

// A list that could not be converted works as it is; the user is told why
// once for each file and reason, not at every start.
void Liste::tellConversionProblemOnce()
{
    const QString problem = m_catalogue.conversionProblem();
    if (problem.isEmpty())
        return;
    QSettings settings;
    const QString key =
        QStringLiteral("Conversion/") +
        QString::fromLatin1(m_catalogue.filePath().toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    if (settings.value(key).toString() == problem)
        return;
    settings.setValue(key, problem);
    MessageBox::show(
        this,
        QStringLiteral("La liste n'a pas pu être convertie au format de cette version ; elle reste "
                       "utilisable telle quelle.\r\n") +
            problem,
        MessageBox::programTitle(), MessageBox::Icon::Information);
}

void Liste::showStoredColumns()
{
    removeExtraColumns();
    appendExtraColumns();
    setSortChecks(settingsRow().sortOrder() != SortOrder::ByRunningTimes);
}

void Liste::removeExtraColumns()
{
    while (m_dataGrid1->columnCount() > Catalogue::designColumnCount)
        m_dataGrid1->removeColumn(m_dataGrid1->columnCaption(m_dataGrid1->columnCount() - 1));
}

void Liste::writeCount(int count)
{
    m_text1->setText(QString::number(count));
}

QString Liste::filmCountText() const
{
    return m_text1->text();
}

void Liste::RefreshFilmCount()
{
    const int count = m_catalogue.films().count();
    m_catalogue.setCurrentRow(count - 1);
    writeCount(count);
}

void Liste::ApplyCurrentSort()
{
    m_catalogue.sortFilms(m_trietitre->isChecked() ? Catalogue::byTitles() : Catalogue::byRunningTimes());
}

// The list follows every change of the catalogue's films: in its order again,
// the film written (or the one current before a new reading) current, else the
// last one; a deletion leaves the order and the film after the one deleted.
void Liste::followFilms(CatalogueSession::FilmsChange change, qint64 film)
{
    if (change == CatalogueSession::FilmsChange::Removed) {
        writeCount(m_catalogue.films().count());
        return;
    }
    ApplyCurrentSort();
    if (m_catalogue.setCurrentFilm(film))
        writeCount(m_catalogue.films().count());
    else
        RefreshFilmCount();
}

void Liste::setSortChecks(bool byTitles)
{
    m_trietitre->setChecked(byTitles);
    m_trieduree->setChecked(!byTitles);
}

void Liste::sortBy(SortOrder order, const QString& sortText)
{
    m_catalogue.sortFilms(sortText);
    settingsRow().setSortOrder(order);
    setSortChecks(order == SortOrder::ByTitles);
}

void Liste::Command7_Click()
{
    if (settingsRow().sortOrder() == SortOrder::ByRunningTimes)
        sortBy(SortOrder::ByTitles, Catalogue::byTitles());
    else
        sortBy(SortOrder::ByRunningTimes, Catalogue::byRunningTimes());
}

void Liste::trietitre_Click()
{
    sortBy(SortOrder::ByTitles, titlesAsLoaded());
}

void Liste::trieduree_Click()
{
    sortBy(SortOrder::ByRunningTimes, Catalogue::byRunningTimes());
}

void Liste::showLastFilmKept()
{
    MessageBox::show(this,
                     QStringLiteral("Au moins un film doit rester présent dans la base.\r\n"
                                    "Utilisez Modifier pour changer le titre, la durée..."),
                     QStringLiteral("Impossible d'effacer le dernier film"), MessageBox::Icon::Critical);
}

void Liste::showRefusedDeletion(const QString& error)
{
    QString text = QStringLiteral("Impossible d'effacer cette ligne, vérifiez que\r\n"
                                  "vous n'essayez pas d'effacer une ligne vide\r\n"
                                  "ou que ce film n'est pas en double");
    // A refusal of the database itself has a reason of its own, said after;
    // so has, on a shared list, a film someone else changed meanwhile.
    const QString detail = m_catalogue.refusalDetail(error);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n\r\n") + detail;
    MessageBox::show(this, text, QStringLiteral("Erreur lors de l'effacement"), MessageBox::Icon::Critical);
}

void Liste::Command3_Click()
{
    if (m_text1->text().trimmed().toDouble() <= 1)
        return showLastFilmKept();
    if (MessageBox::show(this, deletionQuestion(), QStringLiteral("Effacement..."), MessageBox::Icon::None,
                         MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return;
    QString error;
    // On a shared list the database itself keeps the last film, whatever this window counted.
    if (!m_catalogue.deleteCurrentFilm(&error)) {
        if (m_catalogue.lastDeleteKeptLastFilm()) {
            showOthersChanges();
            showLastFilmKept();
        } else {
            showRefusedDeletion(error);
        }
    }
}

void Liste::Command1_Click()
{
    Nouv::open(*this);
}

void Liste::Command4_Click()
{
    Modif::open(*this);
}

void Liste::Command6_Click()
{
    Recherche::open(m_catalogue, this);
}

void Liste::Command5_Click()
{
    DataR::open(m_catalogue, this);
}

void Liste::personal_Click()
{
    frmcol::open(*this);
}

void Liste::mnucopie_Click()
{
    frmcopie::open(*this);
}

void Liste::mnuserveur_Click()
{
    frmserveur::open(*this);
}

bool Liste::failedOnServer()
{
    // Not a first start: the list on the server could not be read.
    const QString reason = m_catalogue.failedStartReason(m_openError);
    if (reason.isEmpty())
        return false;
    ServerSwitch::offerFileAfterFailedStart(this, reason);
    return true;
}

void Liste::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showOthersChanges();
}

void Liste::showOthersChanges()
{
    if (!m_catalogue.isOpen())
        return;
    if (m_catalogue.settingsChangedElsewhere())
        m_catalogue.reloadSettings();
    m_catalogue.loans().reload();
    if (m_catalogue.filmsChangedElsewhere())
        m_catalogue.refreshFilms();
}

void Liste::mnuexport_Click()
{
    Exchange::exportList(*this);
}

void Liste::mnuimport_Click()
{
    Exchange::importFilms(*this);
}

void Liste::mnudoublons_Click()
{
    Doublons::open(*this, [this] { Command3_Click(); });
}

void Liste::about_Click()
{
    frmAbout::open(this);
}

void Liste::Command2_Click()
{
    close();
}

bool Liste::storePendingSettings(QString* error)
{
    return m_catalogue.storeSettings(error);
}

void Liste::closeEvent(QCloseEvent* event)
{
    QString error;
    if (!storePendingSettings(&error)) {
        MessageBox::show(this,
                         QStringLiteral("Les réglages de la liste n'ont pas pu être enregistrés :\r\n") +
                             FailureReason::explain(error),
                         MessageBox::programTitle(), MessageBox::Icon::Critical);
    }
    event->accept();
}

bool Liste::closeCatalogue(QString* error)
{
    return m_catalogue.close(error);
}

bool Liste::reopenCatalogue(QString* error)
{
    removeExtraColumns();
    QString reason;
    if (!openCatalogue(&reason) || !runStartupSteps()) {
        if (error)
            *error = reason.isEmpty() ? tr("Le catalogue ne peut pas être lu.") : reason;
        return false;
    }
    return true;
}
