/*
 * Builds the search window and runs its searches. The catalogue is opened at once or, when a
 * stored password is needed, after the keyring has answered; m_access keeps the outcome and
 * decides what the status bar may say. Each edit of the search text runs txtSearch_Change, which
 * hands the films found to the model behind the list, and choosing a row copies that film into the
 * two detail boxes. The controls must exist before Form_Load, which sizes the columns and writes
 * the first status.
 */
#include "search/Recherche.h"

#include "search/FoundFilmsModel.h"
#include "services/Design.h"
#include "services/Keyring.h"
#include "services/ProgramSettings.h"
#include "services/Twips.h"
#include "store/CatalogueSession.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{

QFont sansSerif()
{
    return Design::font("MS Sans Serif", 8.25);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* detailBox(QWidget* parent, const char* name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    box->setReadOnly(true);
    QPalette palette = box->palette();
    // A read-only box takes the colour of a button, so that it does not look like a place to type.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

void showDetail(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0); // a long title shows its beginning
}

QTreeView* resultList(QWidget* parent, QAbstractItemModel* model)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(QStringLiteral("lsvResult"));
    list->setFont(sansSerif());
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    // With equal heights the view need not measure every row, which matters when a search lists
    // thousands of films.
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = list->header();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    return list;
}

} // namespace

// The model is created with the members because buildControls gives it to the list. The catalogue
// is kept by reference and its loans by pointer, so the session must outlive the window.
Recherche::Recherche(CatalogueSession& catalogue, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_catalogue(catalogue), m_results(new FoundFilmsModel(this))
{
    setObjectName(QStringLiteral("Recherche"));
    m_results->setLoans(&catalogue.loans());
    setWindowTitle(QStringLiteral("Rechercher un film..."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog takes the size its fixed-size parts add up to, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(buildMenus());
    layout->addWidget(buildControls());
    layout->addWidget(buildStatusBar());
    Form_Load();
    centreOnScreen();
}

void Recherche::open(CatalogueSession& catalogue, QWidget* parent)
{
    // exec runs its own event loop, so the timers and the keyring's answer still arrive while this
    // call blocks.
    Recherche dialog(catalogue, parent);
    dialog.exec();
}

QMenuBar* Recherche::buildMenus()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&Fichier"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* quit = file->addAction(QStringLiteral("&Fermer"));
    quit->setObjectName(QStringLiteral("mnuQuitter"));
    connect(quit, &QAction::triggered, this, &Recherche::mnuQuitter_Click);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOpt"));
    m_mnuPrenom = options->addAction(QStringLiteral("Recherche par &Durée"));
    m_mnuPrenom->setObjectName(QStringLiteral("mnuPrenom"));
    m_mnuPrenom->setCheckable(true);
    // triggered comes from the user's choice, not from setChecked, so mnuPrenom_Click can set the
    // check mark without running itself again.
    connect(m_mnuPrenom, &QAction::triggered, this, &Recherche::mnuPrenom_Click);
    return bar;
}

QWidget* Recherche::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixelsX(8400), Twips::toPixelsY(5880));
    client->setFont(Design::font("Arial", 8.25));

    auto* frame1 = new QGroupBox(client);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(Twips::rect(120, 120, 8175, 735));
    label(frame1, "Label1", QStringLiteral("Recherche :"), Twips::rect(120, 240, 1455, 255))
        ->setFont(Design::font("Arial", 12, true));

    m_txtSearch = new QLineEdit(client);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    m_txtSearch->setGeometry(Twips::rect(1800, 360, 6375, 375));
    m_txtSearch->setFont(sansSerif());
    m_txtSearch->setToolTip(QStringLiteral("Tapez ici le terme recherché"));
    m_txtSearch->setFocus();
    connect(m_txtSearch, &QLineEdit::textChanged, this, &Recherche::txtSearch_Change);

    m_lsvResult = resultList(client, m_results);
    m_lsvResult->setGeometry(Twips::rect(120, 960, 8175, 3735));
    // A click that also changes the current cell reaches lsvResult_ItemClick through both
    // connections; the second call writes the same texts again.
    connect(m_lsvResult, &QTreeView::clicked, this, &Recherche::lsvResult_ItemClick);
    // Moving through the list with the keyboard shows the details as a click does.
    connect(m_lsvResult->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Recherche::lsvResult_ItemClick);

    auto* frame2 = new QGroupBox(QStringLiteral("Détail :"), client);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(Twips::rect(120, 4800, 6735, 975));
    label(frame2, "lblNom", QStringLiteral("Titre :"), Twips::rect(120, 240, 615, 255));
    label(frame2, "lblPrenom", QStringLiteral("Durée :"), Twips::rect(120, 600, 615, 255));
    m_txtNom = detailBox(client, "txtNom", Twips::rect(960, 5040, 5775, 285));
    m_txtPrenom = detailBox(client, "txtPrenom", Twips::rect(960, 5400, 5775, 285));

    m_command1 = Design::button(new QPushButton(QStringLiteral("&Fermer"), client), "Command1",
                                Twips::rect(6960, 4920, 1335, 855), this, &Recherche::Command1_Click);
    m_command1->setToolTip(QStringLiteral("Ferme la fenêtre"));
    Design::setPicture(*m_command1, QStringLiteral(":/search/fermer.svg"));
    // The cancel button, never the default one: Enter in the search box does not close the window.
    m_command1->setAutoDefault(false);
    // Escape presses the button instead of taking a path of its own, so the keyboard and the mouse
    // both close the window through Command1_Click.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_command1, &QPushButton::click);
    return client;
}

QStatusBar* Recherche::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("stbInfo"));
    bar->setSizeGripEnabled(false);
    bar->setFixedSize(Twips::toPixelsX(8400), Twips::toPixelsY(375));
    m_info = new QLabel(bar);
    m_info->setObjectName(QStringLiteral("info"));
    bar->addWidget(m_info, 1);
    return bar;
}

void Recherche::centreOnScreen()
{
    // The window has not been shown yet, so its layout is still pending. Activating it gives the
    // dialog its final size, without which the centre would be computed from a provisional one.
    layout()->activate();
    Design::centreOnScreen(*this);
}

// Unless the password is awaited, connectWith settles m_access before showStatus reads it. A
// failed opening therefore shows its reason from the start, in place of the search mode.
void Recherche::Form_Load()
{
    // The keyring is asked only for a password that the engine checks and that
    // was stored; then only once the window is shown and holds the main window off.
    if (FilmSearch::needsPassword() && ProgramSettings::searchPasswordStored())
        m_access = Access::WaitingForPassword;
    else
        connectWith(QString());
    buildColumns(SearchMode::ByTitle);
    showStatus(QStringLiteral("Recherche par Titre"));
}

void Recherche::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive several show events, for instance when it is restored after being
    // minimised. The flag is raised before the timer fires, so the keyring is asked once; the zero
    // delay lets the current show event finish first.
    if (isWaitingForPassword() && !m_passwordAsked) {
        m_passwordAsked = true;
        QTimer::singleShot(0, this, &Recherche::readPassword);
    }
}

// Whatever the answer, m_access leaves WaitingForPassword before the status is written:
// connectWith sets one of its three outcomes, or the password is noted as not found. Writing the
// status earlier would leave the waiting message on screen.
void Recherche::readPassword()
{
    Keyring::current().read(
        QLatin1String(ProgramSettings::searchPasswordKey), this, [this](const Keyring::Answer& answer) {
            if (answer.found)
                connectWith(answer.secret);
            else
                m_access = Access::PasswordNotFound;
            // What was typed while waiting is searched now.
            if (m_txtSearch->text().isEmpty())
                showStatus(mode() == SearchMode::ByTitle ? QStringLiteral("Recherche par Titre")
                                                         : QStringLiteral("Recherche par Durée"));
            else
                txtSearch_Change();
        });
}

// Tries to open the search and records the result in m_access without touching the status bar; the
// callers refresh it afterwards. On success the preparation is only queued, and it reads mode()
// when it runs, so a mode changed in between is the one prepared.
void Recherche::connectWith(const QString& password)
{
    switch (m_search.open(m_catalogue.target(), password)) {
    case FilmSearch::Opening::Opened:
        m_access = Access::Connected;
        // The search is given a function, not a list: the films already held by the session are
        // fetched for whichever mode it asks about. The function captures this, which is sound
        // because m_search is a member and ends with the window.
        m_search.startFrom([this](SearchMode mode) { return m_catalogue.heldFilms(mode); });
        // Once the window is up, so that the first key only picks among the films.
        QTimer::singleShot(0, this, [this] { m_search.prepare(mode()); });
        return;
    case FilmSearch::Opening::PasswordRefused:
        m_access = Access::PasswordRefused;
        return;
    case FilmSearch::Opening::Unreachable:
        m_access = Access::Unreachable;
    }
}

void Recherche::buildColumns(SearchMode mode)
{
    // The mode must change first, since isTitleColumn reads it below. This also empties the list,
    // so a caller that wants films must search again.
    m_results->setMode(mode);
    // Five sixths go to the title and one sixth to the running time, each rounded down, so the two
    // never exceed the width: 545 pixels give 454 and 90.
    const int width = m_lsvResult->contentsRect().width();
    for (const int column : {0, 1})
        m_lsvResult->header()->resizeSection(column,
                                             m_results->isTitleColumn(column) ? width * 5 / 6 : width / 6);
}

SearchMode Recherche::mode() const
{
    return m_results->mode();
}

QString Recherche::statusText() const
{
    return m_info->text();
}

// Until the catalogue can be searched, the status says why in place of any other text.
void Recherche::showStatus(const QString& text)
{
    // There is no default case, so a compiler can warn when a value added to Access is not handled
    // here.
    switch (m_access) {
    case Access::Connected:
        m_info->setText(text);
        return;
    case Access::WaitingForPassword:
        m_info->setText(QStringLiteral("Lecture du mot de passe de recherche dans le trousseau..."));
        return;
    case Access::PasswordNotFound:
        m_info->setText(
            QStringLiteral("Mot de passe de recherche introuvable dans le trousseau : recherche impossible"));
        return;
    case Access::PasswordRefused:
        m_info->setText(
            QStringLiteral("Mot de passe de recherche refusé : vérifiez le mot de passe enregistré"));
        return;
    case Access::Unreachable:
        break;
    }
    m_info->setText(QStringLiteral("Base de données inaccessible : recherche impossible"));
}

void Recherche::emptyDetails()
{
    m_txtNom->clear();
    m_txtPrenom->clear();
}

void Recherche::txtSearch_Change()
{
    const QString typed = m_txtSearch->text();
    // Resetting the model clears the current row without emitting currentChanged, so the boxes
    // would otherwise keep showing a film from the previous results.
    emptyDetails();
    // A text of blanks only is searched, with an empty pattern; an empty text is not.
    FoundFilms films;
    if (!typed.isEmpty())
        films = m_search.run(mode(), FilmSearch::likePattern(typed));
    m_results->setFilms(std::move(films));
    // Counted in the model because films has just been moved from. An emptied search box gives "0
    // Films" when connected.
    const int count = m_results->rowCount();
    showStatus(QString::number(count) + QStringLiteral(" Films"));
}

void Recherche::lsvResult_ItemClick(const QModelIndex& item)
{
    // currentChanged can report an invalid index when no cell is current any more; its row would
    // be -1, which is no place in the list.
    if (!item.isValid())
        return;
    const FilmSummary& film = m_results->film(item.row());
    showDetail(m_txtNom, film.title);
    showDetail(m_txtPrenom, film.runningTime);
}

// Switches the mode, rebuilds the columns, then repeats the search on the trimmed text. The order
// matters: buildColumns sets the mode that txtSearch_Change reads, and it empties the list that
// the search refills.
void Recherche::mnuPrenom_Click()
{
    // The action has already turned its check mark when the menu runs this;
    // deriving the new mode from the old one makes a direct call work the same.
    const SearchMode next = mode() == SearchMode::ByTitle ? SearchMode::ByRunningTime : SearchMode::ByTitle;
    m_mnuPrenom->setChecked(next == SearchMode::ByRunningTime);
    emptyDetails();
    buildColumns(next);
    showStatus(next == SearchMode::ByRunningTime ? QStringLiteral("Recherche par Durée")
                                                 : QStringLiteral("Recherche par Nom"));
    {
        // Without the blocker, trimming " 120 " to "120" would emit textChanged and search once
        // here, then again through the call below. The block ends before that call, so later
        // typing is heard as usual.
        const QSignalBlocker blocker(m_txtSearch);
        m_txtSearch->setText(m_txtSearch->text().trimmed());
    }
    txtSearch_Change(); // even when trimming changed nothing
}

// Closing the dialog ends exec in Recherche::open, which then destroys the window.
void Recherche::Command1_Click()
{
    close();
}

void Recherche::mnuQuitter_Click()
{
    close();
}
