#pragma once

#include "store/FilmLoans.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// « Prêts »: the films out now, by borrower or by date, the late ones first
// and marked; the history of the chosen film, of a film of the main list
// (showFilmHistory) or of anyone who ever borrowed; and the chosen film taken
// back. The lists and the history shown follow every change of the loans.
class frmprets : public QDialog
{
    Q_OBJECT

public:
    frmprets(FilmLoans& loans, QWidget* parent = nullptr);

    // Lists the films out as last read.
    void fillOut();
    void optDate_Click();       // by date
    void optEmprunteur_Click(); // by borrower
    void cmdRendre_Click();
    void cmdHistoFilm_Click();
    void cmdHistoEmprunteur_Click();
    // Shows the history of a film, out now or not.
    void showFilmHistory(qint64 film, const QString& title);

    QTreeWidget* outList() const { return m_out; }
    QTreeWidget* historyList() const { return m_history; }
    QLabel* historyCaption() const { return m_historyCaption; }
    // Everyone who ever borrowed a film; its choice is the borrower whose history is shown.
    QComboBox* borrowerChoice() const { return m_borrowerChoice; }
    // The loan of the chosen line of the list of films out, if any.
    std::optional<Loan> chosenLoan() const;

    // The text the window shows for a late loan.
    static QString lateMark() { return QStringLiteral("En retard"); }

private:
    void buildControls();
    void showHistory(const QString& caption, const std::vector<Loan>& loans, const QString& error);
    void showBorrowerHistory(const QString& borrower);
    void loansChanged();
    void updateButtons();

    FilmLoans& m_loans;
    QRadioButton* m_byDate = nullptr;
    QRadioButton* m_byBorrower = nullptr;
    QTreeWidget* m_out = nullptr;
    QLabel* m_historyCaption = nullptr;
    QTreeWidget* m_history = nullptr;
    QPushButton* m_giveBack = nullptr;
    QPushButton* m_filmHistory = nullptr;
    QPushButton* m_borrowerHistory = nullptr;
    QComboBox* m_borrowerChoice = nullptr;
    // Shows the history on display again, read anew; empty while none is shown.
    std::function<void()> m_showHistoryAgain;
};
