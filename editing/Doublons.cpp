#include "editing/Doublons.h"

#include "editing/Modif.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "store/Catalogue.h"
#include "store/DuplicateKey.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

constexpr int keyRole = Qt::UserRole;

QString counted(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count > 1 ? many : one);
}

} // namespace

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

    m_lstDoublons = new QTreeWidget(this);
    m_lstDoublons->setObjectName(QStringLiteral("lstDoublons"));
    m_lstDoublons->setHeaderLabels(
        {QStringLiteral("Titre"), QStringLiteral("Durée"), QStringLiteral("Nb CD")});
    m_lstDoublons->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lstDoublons->header()->setStretchLastSection(false);
    layout->addWidget(m_lstDoublons);

    auto* buttons = new QDialogButtonBox(this);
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
    connect(m_lstDoublons, &QTreeWidget::itemSelectionChanged, this, &Doublons::enableCommands);
    connect(m_lstDoublons, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            cmdModifier_Click();
    });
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
    const std::vector<DuplicateKey::Pair> pairs = DuplicateKey::pairsAmong(m_liste.catalogue().films());
    m_lstDoublons->clear();
    qsizetype probable = 0;
    for (const DuplicateKey::Pair& pair : pairs) {
        const bool isProbable = pair.likeness == DuplicateKey::Likeness::Probable;
        probable += isProbable ? 1 : 0;
        addPair(isProbable ? QStringLiteral("Doublon probable") : QStringLiteral("Doublon possible"),
                pair.first, pair.second);
    }
    m_lstDoublons->expandAll();
    const auto possible = static_cast<qsizetype>(pairs.size()) - probable;
    m_resume->setText(pairs.empty() ? QStringLiteral("Aucun doublon dans la liste.")
                                    : counted(probable, QStringLiteral("doublon probable"),
                                              QStringLiteral("doublons probables")) +
                                          QStringLiteral(" (même titre, même durée), ") +
                                          counted(possible, QStringLiteral("doublon possible"),
                                                  QStringLiteral("doublons possibles")) +
                                          QStringLiteral(" (même titre)."));
    enableCommands();
}

void Doublons::addPair(const QString& caption, int first, int second)
{
    const RecordSet& films = m_liste.catalogue().films();
    auto* pairItem = new QTreeWidgetItem(m_lstDoublons, {caption});
    pairItem->setFlags(Qt::ItemIsEnabled);
    pairItem->setFirstColumnSpanned(true);
    for (const int position : {first, second}) {
        const QStringList values{films.valueAt(position, films.fieldIndex(Catalogue::Film::title())),
                                 films.valueAt(position, films.fieldIndex(Catalogue::Film::runningTime())),
                                 films.valueAt(position, films.fieldIndex(Catalogue::Film::cdCount()))};
        auto* filmItem = new QTreeWidgetItem(pairItem, values);
        filmItem->setData(0, keyRole, films.keyAt(position));
    }
}

void Doublons::enableCommands()
{
    const QTreeWidgetItem* item = m_lstDoublons->currentItem();
    const bool onFilm = item && item->isSelected() && item->parent();
    m_cmdModifier->setEnabled(onFilm);
    m_cmdSupprimer->setEnabled(onFilm);
}

bool Doublons::selectChosenFilm()
{
    const QTreeWidgetItem* item = m_lstDoublons->currentItem();
    if (!item || !item->parent())
        return false;
    if (m_liste.catalogue().films().moveToKey(item->data(0, keyRole).toLongLong()))
        return true;
    MessageBox::show(this, QStringLiteral("Ce film n'est plus dans la liste."), MessageBox::programTitle(),
                     MessageBox::Icon::Information);
    showPairs();
    return false;
}

void Doublons::cmdModifier_Click()
{
    if (!selectChosenFilm())
        return;
    Modif::open(m_liste);
    showPairs();
}

void Doublons::cmdSupprimer_Click()
{
    if (!selectChosenFilm())
        return;
    m_deleteCurrentFilm();
    showPairs();
}
