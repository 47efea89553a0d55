#pragma once

#include "store/Catalogue.h"
#include "store/Film.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <array>
#include <utility>

class MainListAccess;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

// The layout, key hooks, extra rows and detail panel that the new-film and the
// modify-film dialogs share. Each dialog adds its own buttons and what it does
// with the accepted values.
class FilmDialog : public QDialog
{
    Q_OBJECT

public:
    // Captions and enables the rows of the active extra columns from the
    // settings row, and keeps what was read in the main window's extraColumns.
    void PrepareExtraRows();
    // Lays the dialog out with the detail panel shown or hidden.
    void ApplyDetailPanel(bool shown);
    // Switches the detail panel and records its state in field B of the settings row.
    void ToggleDetailPanel();

    void Command4_Click();
    int duree_KeyPress(int keyAscii);
    int nombre_KeyPress(int keyAscii);

protected:
    // Where the twin dialogs place their shared controls differently.
    struct Placement {
        double command4Width;
        double picflechLeft;
        double picflechBasLeft;
    };

    FilmDialog(MainListAccess& liste, const Placement& design, QWidget* parent);

    void Form_Load();
    // A button showing its picture above its caption, moved with the detail panel.
    QToolButton* addBottomButton(const char* name, const QString& caption, const QString& toolTip,
                                 const QString& picture, double left, double width);
    // Centres the dialog on the screen as it stands after loading.
    void placeOnScreen();

    // Adds the film, which the main list then shows as current. A refused film
    // is explained; false then.
    bool storeNewFilm(Film film);
    // A film was stored but the list could not be read again (reason, empty
    // when it was): the user is told that only the reading failed.
    void reportListNotReread(const QString& reason);
    void reportRefusedSave(const QString& reason);
    // Both dialogs refuse a wrongly shaped running time with the same message.
    void showBadRunningTime();
    // Title, running time and CD count as typed.
    Film enteredFilm() const;
    bool hasRequiredFields() const;
    bool isRunningTimeValid() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    MainListAccess& m_liste;
    QLineEdit* m_titre = nullptr;
    QLineEdit* m_duree = nullptr;
    QComboBox* m_nombre = nullptr;
    std::array<QLabel*, Catalogue::extraColumnCount> m_labels{};
    std::array<QLineEdit*, Catalogue::extraColumnCount> m_texts{};
    QGroupBox* m_frame2 = nullptr;
    QToolButton* m_command4 = nullptr;

private:
    void buildEntryControls();
    void buildDetailPanel();
    void setRowActive(int index, bool active);
    bool applyKeyFilter(QLineEdit* box, const QKeyEvent& event, int (FilmDialog::*handler)(int));

    QLabel* m_picflech = nullptr;
    QLabel* m_picflechBas = nullptr;
    QList<QToolButton*> m_bottomButtons;
    bool m_panelShown = false;
};
