#pragma once

#include "editing/FilmDialog.h"
#include "store/Film.h"

#include <QHash>

class MainListAccess;
class QLineEdit;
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

    // Copies the current film into the boxes and remembers which film it is
    // and what each box showed.
    void fillFromCurrentFilm();

    void Command2_Click(); // check, write back, close
    void Command1_Click(); // close without saving

private:
    struct Loaded {
        QString stored; // the field's value when the dialog opened
        QString shown;  // the text its box showed then
    };

    Film editedFilm() const;
    void showCurrentValues(const Film& current);
    void setFocusOrder();
    void showValue(QLineEdit* box, const QString& field, const QString& value);
    QString valueToWrite(const QString& field, const QString& text) const;

    QToolButton* m_command1 = nullptr;
    QToolButton* m_command2 = nullptr;
    Film m_read; // the film as read when the dialog opened, or as stored at the last conflict
    QHash<QString, Loaded> m_loaded;
};
