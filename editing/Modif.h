#pragma once

#include "editing/FilmDialog.h"

class MainListAccess;
class QToolButton;

// The modify-film dialog: shows the film that is current in the main window's
// list and writes the changed values back into that same film.
class Modif : public FilmDialog
{
    Q_OBJECT

public:
    explicit Modif(MainListAccess& liste, QWidget* parent = nullptr);

    // Prepares and fills the dialog from the current film and shows it modal;
    // without a current film there is nothing to modify and it does not open.
    static void open(MainListAccess& liste);

    // Copies the current film into the boxes and remembers which film it is.
    void fillFromCurrentFilm();

    void Command2_Click(); // check, write back, close
    void Command1_Click(); // close without saving

private:
    bool selectEditedFilm();
    void setFocusOrder();

    QToolButton* m_command1 = nullptr;
    QToolButton* m_command2 = nullptr;
    QString m_filmNumber;
};
