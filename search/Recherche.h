#pragma once

#include "store/FilmSearch.h"

#include <QDialog>

class CatalogueSession;
class FoundFilmsModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QModelIndex;
class QPushButton;
class QStatusBar;
class QTreeView;

// The search window: lists the films whose title (or running time) matches
// the search text as it is typed, through a connection of its own on the catalogue.
class Recherche : public QDialog
{
    Q_OBJECT

public:
    // Opens the connection, builds the columns, and starts in title mode.
    explicit Recherche(CatalogueSession& catalogue, QWidget* parent = nullptr);

    // Shows a new search window modally; it is destroyed, and its connection
    // closed, as soon as it closes.
    static void open(CatalogueSession& catalogue, QWidget* parent);
    using QDialog::open;

    void txtSearch_Change();
    void lsvResult_ItemClick(const QModelIndex& item);
    // The controls keep their design names, which speak of a first and a last
    // name: mnuPrenom switches the search between titles and running times,
    // txtNom shows the chosen film's title, txtPrenom its running time.
    void mnuPrenom_Click(); // toggles between search by title and by running time
    void Command1_Click();
    void mnuQuitter_Click();

    SearchMode mode() const;
    bool isConnected() const { return m_search.isOpen(); }
    // True from opening until the keyring has answered, when a password is needed.
    bool isWaitingForPassword() const { return m_access == Access::WaitingForPassword; }
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Where the window stands with its connection.
    enum class Access { Connected, WaitingForPassword, PasswordNotFound, PasswordRefused, Unreachable };

    void Form_Load();
    void readPassword();
    void connectWith(const QString& password);
    QWidget* buildControls();
    QMenuBar* buildMenus();
    QStatusBar* buildStatusBar();
    void buildColumns(SearchMode mode);
    void emptyDetails();
    void showStatus(const QString& text);
    void centreOnScreen();

    CatalogueSession& m_catalogue;
    FilmSearch m_search;
    Access m_access = Access::Unreachable;
    bool m_passwordAsked = false;
    FoundFilmsModel* m_results = nullptr;

    QLineEdit* m_txtSearch = nullptr;
    QTreeView* m_lsvResult = nullptr;
    QLineEdit* m_txtNom = nullptr;    // the chosen film's title
    QLineEdit* m_txtPrenom = nullptr; // the chosen film's running time
    QPushButton* m_command1 = nullptr;
    QAction* m_mnuPrenom = nullptr; // "Recherche par &Durée"
    QLabel* m_info = nullptr;
};
