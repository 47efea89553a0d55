#pragma once

#include "services/MainListAccess.h"
#include "store/ServerAddress.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Chooses where the film list lives: the file on this computer, or a database
// on a PostgreSQL server shared by the household. The password goes to the
// desktop keyring only.
class frmserveur : public QDialog
{
    Q_OBJECT

public:
    frmserveur(MainListAccess& liste, QWidget* parent = nullptr);

    static void open(MainListAccess& liste);

    void cmdOK_Click();
    void cmdEnvoyer_Click(); // send this computer's list to an empty server database

    QRadioButton* optFichier() const { return m_optFichier; }
    QRadioButton* optServeur() const { return m_optServeur; }
    QLineEdit* txtServeur() const { return m_txtServeur; }
    QSpinBox* txtPort() const { return m_txtPort; }
    QLineEdit* txtBase() const { return m_txtBase; }
    QLineEdit* txtUtilisateur() const { return m_txtUtilisateur; }
    QLineEdit* txtMotDePasse() const { return m_txtMotDePasse; }

private:
    void buildControls();
    void enableServerFields();
    ServerAddress typedAddress() const;
    // Closes the list, switches, opens the chosen list; on failure the previous
    // list is opened again and the dialog stays open with what was typed.
    bool switchTo(bool server, bool sendFileList);

    MainListAccess& m_liste;
    QRadioButton* m_optFichier = nullptr;
    QRadioButton* m_optServeur = nullptr;
    QLineEdit* m_txtServeur = nullptr;
    QSpinBox* m_txtPort = nullptr;
    QLineEdit* m_txtBase = nullptr;
    QLineEdit* m_txtUtilisateur = nullptr;
    QLineEdit* m_txtMotDePasse = nullptr;
    QPushButton* m_cmdEnvoyer = nullptr;
};
