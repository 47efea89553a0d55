#pragma once

#include "services/MainListAccess.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Copies the film list to a backup file the user names, or the backup back
// over the list; remembers the backup path in field A of the settings row.
class frmcopie : public QDialog
{
    Q_OBJECT

public:
    frmcopie(MainListAccess& liste, QWidget* parent = nullptr);

    static void open(MainListAccess& liste);

    void Form_Load();
    void Command4_Click(); // choose the backup file
    void Command1_Click(); // back up
    void Command3_Click(); // restore
    void Command2_Click(); // close without copying or storing

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QPushButton* button(const QString& name) const;

private:
    void buildControls();
    void storeBackupPath();

    MainListAccess& m_liste;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    // The file chosen in the file dialog during this opening.
    QString m_chosenFile;
};
