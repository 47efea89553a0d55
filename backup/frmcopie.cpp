/*
 * Shows the dialog that copies the film list to a backup or brings one back, and leaves the
 * copying and its messages to CatalogueTransfer. The constructor builds the widgets, then
 * Form_Load fills the two paths: the hidden Text1 holds the catalogue, Text2 the backup. Copying
 * goes from the first to the second, restoring from the second to the first. Both then store the
 * backup path in the settings row and close the dialog.
 */
#include "backup/frmcopie.h"

#include "backup/CatalogueTransfer.h"
#include "services/Design.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "services/PictureButton.h"
#include "services/ProgramFolder.h"
#include "services/Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>

namespace
{

// In the user's documents folder as the desktop names it; Qt names one even
// where the account has none, and home is offered then.
QString defaultBackupPath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Sauvegarde DivX.mdb"));
}

// One picture button. left and width are in twips, name is the object name that button() looks
// for, and picture is the file name that icon() completes.
struct ButtonDesign {
    const char* name;
    const char* caption;
    const char* picture;
    const char* toolTip;
    double left;
    double width;
    void (frmcopie::*handler)();
};

// Laid out from left to right with equal gaps: 1080 + 1455 ends at 2535, and the next starts 225
// further on at 2760. The buttons are also created in this order, which Qt takes as the order of
// the Tab key.
const ButtonDesign buttons[] = {
    {"Command1", "&Copier", "copier", "Crée une copie de sauvegarde de la base de données des films", 1080,
     1455, &frmcopie::Command1_Click},
    {"Command3", "&Restaurer", "restaurer", "Remplace la liste des films existante par votre sauvegarde",
     2760, 1455, &frmcopie::Command3_Click},
    {"Command2", "&Annuler", "annuler", "Ferme la fenêtre", 4440, 1335, &frmcopie::Command2_Click},
};

QString icon(const char* name)
{
    return QStringLiteral(":/backup/icons/%1.svg").arg(QLatin1String(name));
}

} // namespace

frmcopie::frmcopie(MainListAccess& liste, QWidget* parent) : QDialog(parent), m_liste(liste)
{
    setObjectName(QStringLiteral("frmcopie"));
    setWindowTitle(QStringLiteral("Copie de sauvegarde et restauration de la liste"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Twips::rect(0, 0, 6975, 2490).size());
    // Must come before Form_Load, which writes into the line edits made here.
    buildControls();
    Form_Load();
}

void frmcopie::open(MainListAccess& liste)
{
    frmcopie dialog(liste, liste.dialogParent());
    Design::centreOnScreen(dialog);
    dialog.exec();
}

void frmcopie::buildControls()
{
    auto* frame2 = new QGroupBox(QStringLiteral("Chemin de la copie de sauvegarde"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(Twips::rect(120, 120, 6735, 615));

    // A child of the dialog, not of frame2, so its position counts from the dialog's corner. Being
    // created after frame2, it is drawn above it.
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(Twips::rect(240, 360, 4815, 285));
    m_text2->setToolTip(QStringLiteral("Chemin de la sauvegarde Ex : Mes Documents, Disquette..."));

    // The spaces before the caption leave room for the picture laid over the button.
    Design::button(new QPushButton(QStringLiteral("     &Parcourir..."), frame2), "Command4",
                   Twips::rect(5040, 160, 1575, 375), this, &frmcopie::Command4_Click)
        ->setToolTip(QStringLiteral("Cliquez ici pour rechercher le fichier"));

    // Drawn over the button's left end; a click goes through to the button.
    auto* picture = new QLabel(frame2);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(Twips::rect(5160, 230, 240, 240));
    picture->setPixmap(svgPixmap(icon("parcourir"), picture->size()));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (const ButtonDesign& design : buttons) {
        Design::button(new PictureButton(QString::fromUtf8(design.caption), icon(design.picture), this),
                       design.name, Twips::rect(design.left, 1320, design.width, 855), this, design.handler)
            ->setToolTip(QString::fromUtf8(design.toolTip));
    }
    // Looks the button up by object name, so it has to follow the loop; without a Command1 the
    // pointer would be null.
    button(QStringLiteral("Command1"))->setDefault(true);

    // Stays hidden and carries the catalogue's path from Form_Load to the copy and restore
    // handlers.
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->hide();
}

QPushButton* frmcopie::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

void frmcopie::Form_Load()
{
    m_text1->setText(ProgramFolder::databasePath());
    const QString lastPath = m_liste.settingsRow().backupPath();
    m_text2->setText(lastPath.isEmpty() ? defaultBackupPath() : lastPath);
}

void frmcopie::Command4_Click()
{
    const QString chosen =
        FileDialog::getSaveFileName(this, QStringLiteral("Copie / Restauration du fichier..."),
                                    QStringLiteral("Base de données (*.mdb)"));
    // A null text means the file dialog was cancelled; the file chosen earlier in this opening
    // then stays.
    if (!chosen.isNull())
        m_chosenFile = chosen;
    m_text2->setText(m_chosenFile);
}

void frmcopie::Command1_Click()
{
    // backUp tells the outcome itself, so the path is stored and the dialog closes whatever number
    // it returns.
    CatalogueTransfer::backUp(m_liste, m_text1->text().trimmed(), m_text2->text().trimmed(), this);
    storeBackupPath();
    accept();
}

void frmcopie::Command3_Click()
{
    if (MessageBox::show(this, QStringLiteral("Votre sauvegarde remplacera la liste actuelle, continuer ?"),
                         QStringLiteral("Attention"), MessageBox::Icon::None,
                         MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return;
    // The backup goes first and the catalogue second, the reverse of backUp. Both are QString, so
    // the compiler would not notice them exchanged.
    CatalogueTransfer::restore(m_liste, m_text2->text().trimmed(), m_text1->text().trimmed(), this);
    // Follows the restore because the settings row belongs to the list: a path stored earlier
    // would be replaced along with it.
    storeBackupPath();
    accept();
}

void frmcopie::Command2_Click()
{
    reject();
}

void frmcopie::storeBackupPath()
{
    m_liste.settingsRow().setBackupPath(m_text2->text());
}
