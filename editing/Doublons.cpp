/*
 * Shows the pairs of likely duplicates in a table and lets the user modify or delete the chosen
 * film. Everything turns around showPairs, which computes the pairs again, refills the model and
 * the summary, and sets the state of the buttons. Both commands first call selectChosenFilm,
 * because neither the Modif dialog nor the delete callback is told which film is meant: they get
 * the main list's current one. Both then call showPairs, since the table is a copy that does not
 * follow the list.
 */
#include "editing/Doublons.h"

#include "editing/DuplicatePairsModel.h"
#include "editing/Modif.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "store/Catalogue.h"
#include "store/DuplicateKey.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Zero and one take the singular, as French does: "0 doublon", "1 doublon", "2 doublons".
QString counted(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count > 1 ? many : one);
}

} // namespace

// The list is kept by reference and must outlive the dialog. The table starts empty: showPairs has
// to run before the dialog is shown, as open does.
Doublons::Doublons(MainListAccess& liste, std::function<void()> deleteCurrentFilm, QWidget* parent)
    : QDialog(parent), m_liste(liste), m_deleteCurrentFilm(std::move(deleteCurrentFilm))
{
    setObjectName(QStringLiteral("Doublons"));
    setWindowTitle(QStringLiteral("Rechercher les doublons"));
    auto* layout = new QVBoxLayout(this);
    m_resume = new QLabel(this);
    m_resume->setObjectName(QStringLiteral("resume"));
    m_resume->setWordWrap(true);
    layout->addWidget(m_resume);

    m_pairs = new DuplicatePairsModel(this);
    m_lstDoublons = new QTableView(this);
    m_lstDoublons->setObjectName(QStringLiteral("lstDoublons"));
    // Must precede the lines on the header and the selection: column 1 exists only once the model
    // is set, and setModel creates the selection model connected below. Later refills keep this
    // same model, so that connection lasts.
    m_lstDoublons->setModel(m_pairs);
    m_lstDoublons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstDoublons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstDoublons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstDoublons->setWordWrap(false);
    m_lstDoublons->verticalHeader()->hide();
    m_lstDoublons->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lstDoublons->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_lstDoublons);

    auto* buttons = new QDialogButtonBox(this);
    // The action role leaves the dialog open after a click, whereas the reject role of "&Fermer"
    // leads to reject.
    m_cmdModifier = buttons->addButton(QStringLiteral("&Modifier..."), QDialogButtonBox::ActionRole);
    m_cmdModifier->setObjectName(QStringLiteral("cmdModifier"));
    m_cmdSupprimer = buttons->addButton(QStringLiteral("&Supprimer"), QDialogButtonBox::ActionRole);
    m_cmdSupprimer->setObjectName(QStringLiteral("cmdSupprimer"));
    QPushButton* fermer = buttons->addButton(QStringLiteral("&Fermer"), QDialogButtonBox::RejectRole);
    fermer->setObjectName(QStringLiteral("cmdFermer"));
    layout->addWidget(buttons);

    connect(m_cmdModifier, &QPushButton::clicked, this, &Doublons::cmdModifier_Click);
    connect(m_cmdSupprimer, &QPushButton::clicked, this, &Doublons::cmdSupprimer_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_lstDoublons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Doublons::enableCommands);
    connect(m_lstDoublons, &QTableView::activated, this, &Doublons::cmdModifier_Click);
    resize(640, 420);
}

void Doublons::open(MainListAccess& liste, const std::function<void()>& deleteCurrentFilm)
{
    Doublons dialog(liste, deleteCurrentFilm, liste.dialogParent());
    dialog.showPairs();
    dialog.exec();
}

void Doublons::showPairs()
{
    const FilmList& films = m_liste.catalogue().films();
    const std::vector<DuplicateKey::Pair> pairs = DuplicateKey::pairsAmong(films);
    m_pairs->setPairs(films, pairs);
    const auto probable = std::ranges::count_if(pairs, [](const DuplicateKey::Pair& pair) {
        return pair.likeness == DuplicateKey::Likeness::Probable;
    });
    // Whatever is not probable counts as possible, as in the model's captions: 5 pairs with 2
    // probable ones leave 3 possible.
    const auto possible = static_cast<qsizetype>(pairs.size()) - probable;
    m_resume->setText(pairs.empty() ? QStringLiteral("Aucun doublon dans la liste.")
                                    : counted(probable, QStringLiteral("doublon probable"),
                                              QStringLiteral("doublons probables")) +
                                          QStringLiteral(" (même titre, même durée), ") +
                                          counted(possible, QStringLiteral("doublon possible"),
                                                  QStringLiteral("doublons possibles")) +
                                          QStringLiteral(" (même titre)."));
    // Resetting the model clears the selection without emitting selectionChanged, so the buttons
    // would otherwise stay enabled with no film chosen.
    enableCommands();
}

int Doublons::chosenRow() const
{
    // Single selection of whole rows means that this list holds one index at most.
    const QModelIndexList rows = m_lstDoublons->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Doublons::enableCommands()
{
    const bool onFilm = chosenRow() >= 0;
    m_cmdModifier->setEnabled(onFilm);
    m_cmdSupprimer->setEnabled(onFilm);
}

bool Doublons::selectChosenFilm()
{
    const int row = chosenRow();
    if (row < 0)
        return false;
    // The film is looked up by key and not by position, since the list may have changed order
    // since the pairs were found.
    if (m_liste.catalogue().setCurrentFilm(m_pairs->keyAt(row)))
        return true;
    MessageBox::show(this, QStringLiteral("Ce film n'est plus dans la liste."), MessageBox::programTitle(),
                     MessageBox::Icon::Information);
    // Drops the rows that no longer match the list. The false that follows keeps the caller from
    // acting on whichever film is current.
    showPairs();
    return false;
}

void Doublons::cmdModifier_Click()
{
    if (!selectChosenFilm())
        return;
    Modif::open(m_liste);
    // A changed title or running time can make or undo a pair, so the pairs are computed again
    // however the dialog was closed.
    showPairs();
}

void Doublons::cmdSupprimer_Click()
{
    if (!selectChosenFilm())
        return;
    // The callback may leave the film in place, for instance when the user declines. Reading the
    // list again is right in both cases.
    m_deleteCurrentFilm();
    showPairs();
}
