#pragma once

#include "services/MainListAccess.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QPushButton;

// Names, sizes, shows and hides the nine extra columns of the film grid. The
// dialog works on the main window's record sets and grid: "&Valider" stores the
// settings row, rebuilds the nine extra columns and sorts the list again.
class frmcol : public QDialog
{
    Q_OBJECT

public:
    // Opens the dialog modally, filled from the settings row.
    static void open(MainListAccess& liste);

    // Builds the dialog and fills it from the settings row, ready to be shown.
    explicit frmcol(MainListAccess& liste, QWidget* parent = nullptr);

    void Form_Load();
    // Shared by Check1 to Check9: the row's name and width follow its check box.
    void Check_Click(int row);
    // Shared by Taille1 to Taille9; true when the typed character is discarded.
    bool Taille_KeyPress(const QKeyEvent& event) const;
    void Command2_Click(); // "&Valider"
    void Command1_Click(); // "&Fermer"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QCheckBox* check = nullptr;
        QComboBox* nom = nullptr;
        QComboBox* taille = nullptr;
    };
    using Widths = std::array<float, Catalogue::extraColumnCount>;

    void buildFrame();
    void buildRow(int row);
    void buildButtons();
    void fillFromSettings();
    bool inputIsComplete() const;
    bool readWidths(Widths& widths);
    void removeExtraColumns();
    void storeSettings();
    void addExtraColumns(const Widths& widths);
    void saveSettings();
    Row& row(int i) { return m_rows[static_cast<size_t>(i - 1)]; }

    MainListAccess& m_liste;
    std::array<Row, Catalogue::extraColumnCount> m_rows;
};
