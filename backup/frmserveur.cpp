/*
 * Lets the user choose between the local file and a PostgreSQL database, and carries out the
 * switch while the dialog is still open. OK and the send button both go through switchTo, which
 * closes the current list, has ServerSwitch change the choice, registers it and opens the list
 * then chosen. The dialog is accepted only if the choice succeeded and its list opened; otherwise
 * a message gives the reason and the typed values remain.
 */
#include "backup/frmserveur.h"

#include "backup/ServerSwitch.h"
#include "services/Design.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/CatalogueSession.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

frmserveur::frmserveur(MainListAccess& liste, QWidget* parent) : QDialog(parent), m_liste(liste)
{
    setObjectName(QStringLiteral("frmserveur"));
    setWindowTitle(QStringLiteral("Liste partagée sur un serveur"));
    buildControls();
    // Only the address is filled in; the password box starts empty.
    const ServerAddress address = CatalogueSession::chosenTarget().server;
    m_txtServeur->setText(address.host);
    m_txtPort->setValue(address.port);
    m_txtBase->setText(address.database);
    m_txtUtilisateur->setText(address.user);
    (CatalogueSession::serverChosen() ? m_optServeur : m_optFichier)->setChecked(true);
    // Called directly because toggled fires only on a change: when the file option is checked,
    // m_optServeur was unchecked already, sends nothing, and its fields would stay enabled.
    enableServerFields();
}

void frmserveur::open(MainListAccess& liste)
{
    frmserveur dialog(liste, liste.dialogParent());
    dialog.adjustSize();
    Design::centreOnScreen(dialog);
    dialog.exec();
}

void frmserveur::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_optFichier = new QRadioButton(QStringLiteral("La liste de ce poste (fichier DIVX.mdb)"), this);
    m_optServeur = new QRadioButton(QStringLiteral("Une liste partagée sur un serveur PostgreSQL"), this);
    layout->addWidget(m_optFichier);
    layout->addWidget(m_optServeur);
    auto* form = new QFormLayout;
    // Makes one labelled line edit. addRow ties the label to it, so the letter after the ampersand
    // becomes its Alt shortcut.
    const auto field = [this, form](const QString& label, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    m_txtServeur = field(QStringLiteral("&Serveur :"), "txtServeur");
    m_txtServeur->setToolTip(QStringLiteral("Nom ou adresse de l'ordinateur qui garde la liste"));
    m_txtPort = new QSpinBox(this);
    m_txtPort->setObjectName(QStringLiteral("txtPort"));
    // Keeps the port within the TCP range, so typedAddress needs no test of its own. setValue is
    // held to the range too: 0 would become 1.
    m_txtPort->setRange(1, 65535);
    form->addRow(QStringLiteral("&Port :"), m_txtPort);
    m_txtBase = field(QStringLiteral("&Base :"), "txtBase");
    m_txtUtilisateur = field(QStringLiteral("&Utilisateur :"), "txtUtilisateur");
    m_txtMotDePasse = field(QStringLiteral("&Mot de passe :"), "txtMotDePasse");
    m_txtMotDePasse->setEchoMode(QLineEdit::Password);
    m_txtMotDePasse->setToolTip(QStringLiteral("Gardé dans le trousseau du bureau, jamais dans un fichier"));
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    m_cmdEnvoyer =
        buttons->addButton(QStringLiteral("&Envoyer la liste sur le serveur"), QDialogButtonBox::ActionRole);
    m_cmdEnvoyer->setObjectName(QStringLiteral("cmdEnvoyer"));
    m_cmdEnvoyer->setToolTip(QStringLiteral(
        "Copie les films et les réglages de ce poste dans une base vide du serveur, puis l'utilise"));
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdAnnuler"));
    layout->addWidget(buttons);

    // Each button's click is connected directly, not the box's accepted signal, so OK closes the
    // dialog only when switchTo succeeds.
    connect(ok, &QPushButton::clicked, this, &frmserveur::cmdOK_Click);
    connect(m_cmdEnvoyer, &QPushButton::clicked, this, &frmserveur::cmdEnvoyer_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // One connection serves both options: radio buttons with the same parent exclude each other,
    // so choosing the file unchecks the server.
    connect(m_optServeur, &QRadioButton::toggled, this, &frmserveur::enableServerFields);
}

void frmserveur::enableServerFields()
{
    const bool server = m_optServeur->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_txtServeur, m_txtPort, m_txtBase,
                                                           m_txtUtilisateur, m_txtMotDePasse, m_cmdEnvoyer})
        widget->setEnabled(server);
}

// Blanks around the names are cut off, while switchTo takes the password as typed, since a space
// can be part of it.
ServerAddress frmserveur::typedAddress() const
{
    return {m_txtServeur->text().trimmed(), m_txtPort->value(), m_txtBase->text().trimmed(),
            m_txtUtilisateur->text().trimmed()};
}

bool frmserveur::switchTo(bool server, bool sendFileList)
{
    QString reason;
    // Nothing has been chosen yet, so a list that cannot be closed ends the switch with the choice
    // as it was.
    if (!m_liste.closeCatalogue(&reason)) {
        MessageBox::show(this, QStringLiteral("La liste actuelle n'a pas pu être fermée :\r\n") + reason,
                         MessageBox::programTitle(), MessageBox::Icon::Critical);
        return false;
    }
    // Taken before the choice changes: it supplies the password for an empty box and is the way
    // back if the new list does not open.
    const CatalogueTarget previous = CatalogueSession::chosenTarget();
    QString failure;
    if (server)
        // An empty box keeps the password already in use.
        failure = ServerSwitch::useServer(
            typedAddress(), m_txtMotDePasse->text().isEmpty() ? previous.password : m_txtMotDePasse->text(),
            sendFileList, ProgramFolder::databasePath());
    else
        ServerSwitch::useFile();
    // Also runs after useServer has failed; the choice is then still the previous one, which is
    // simply registered again.
    ServerSwitch::registerChoice();
    // The reopening stands on the left of the condition so that it runs even when failure holds a
    // text. With the operands exchanged, a refused server would leave the main window with its
    // list closed.
    if (m_liste.reopenCatalogue(&reason) && failure.isEmpty())
        return true;
    if (failure.isEmpty()) {
        // The chosen list did not open (another program holds the file, say):
        // the list in use before comes back.
        CatalogueSession::choose(previous);
        ServerSwitch::registerChoice();
        // Called without the reason pointer, so that reason still says why the chosen list did not
        // open when the message below shows it.
        m_liste.reopenCatalogue();
    }
    MessageBox::show(this,
                     failure.isEmpty()
                         ? QStringLiteral("La liste choisie n'a pas pu être ouverte :\r\n") + reason
                         : failure,
                     MessageBox::programTitle(), MessageBox::Icon::Critical);
    return false;
}

void frmserveur::cmdOK_Click()
{
    if (switchTo(m_optServeur->isChecked(), false))
        accept();
}

void frmserveur::cmdEnvoyer_Click()
{
    // The button is enabled only while the server option is checked, so the option need not be
    // read again.
    if (switchTo(true, true))
        accept();
}
