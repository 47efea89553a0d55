#pragma once

#include <QDialog>
#include <functional>

class MainListAccess;
class QLabel;
class QPushButton;
class QTableView;
class DuplicatePairsModel;

// The films of the list that may be one film twice: pairs whose titles give
// one key, the probable ones (same running time too) before the possible ones.
// A film of a pair is opened in the modify-film dialog or deleted from here.
class Doublons : public QDialog
{
    Q_OBJECT

public:
    // deleteCurrentFilm deletes the main list's current film as the main
    // window's own command does: confirmation first, the last film kept.
    Doublons(MainListAccess& liste, std::function<void()> deleteCurrentFilm, QWidget* parent = nullptr);

    static void open(MainListAccess& liste, const std::function<void()>& deleteCurrentFilm);
    using QDialog::open;

    // Reads the main list again and shows its pairs.
    void showPairs();

    void cmdModifier_Click();
    void cmdSupprimer_Click();

private:
    // The row of the film chosen in the list, or -1.
    int chosenRow() const;
    // Makes the film chosen here the main list's current film; false, and
    // said, when it is no longer in the list.
    bool selectChosenFilm();
    void enableCommands();

    MainListAccess& m_liste;
    std::function<void()> m_deleteCurrentFilm;
    QLabel* m_resume = nullptr;
    DuplicatePairsModel* m_pairs = nullptr;
    QTableView* m_lstDoublons = nullptr;
    QPushButton* m_cmdModifier = nullptr;
    QPushButton* m_cmdSupprimer = nullptr;
};
