#pragma once

#include "editing/FilmDialog.h"

class MainListAccess;
class QToolButton;

// The new-film dialog: adds one film and closes, or adds films one after the
// other while it stays open.
class Nouv : public FilmDialog
{
    Q_OBJECT

public:
    explicit Nouv(MainListAccess& liste, QWidget* parent = nullptr);

    // Prepares the dialog from the settings row and shows it modal.
    static void open(MainListAccess& liste);

    void Command2_Click(); // add and close
    void Command3_Click(); // add and stay open for the next film
    void Command1_Click(); // close without saving
    void duree_GotFocus();
    void Form_Unload();

    // Every way of closing (buttons, Escape, the close box) ends here.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool addFilm();
    void focusRunningTime();
    void clearForNextFilm();
    void setFocusOrder();

    QToolButton* m_command1 = nullptr;
    QToolButton* m_command2 = nullptr;
    QToolButton* m_command3 = nullptr;
};
