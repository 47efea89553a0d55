#pragma once

#include "services/MainListAccess.h"
#include "store/CatalogueSession.h"

#include <QMainWindow>

class DataGrid;
class PictureBox;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The main window: the film grid with its count, seven commands with their
// icons, four menus and a status line that explains each command.
class Liste : public QMainWindow, public MainListAccess
{
    Q_OBJECT

public:
    explicit Liste(QWidget* parent = nullptr);
    ~Liste() override;

    // The start-up sequence; false when it took its failure path and the
    // program is to end.
    bool Form_Load();

    // MainListAccess
    CatalogueSession& catalogue() override { return m_catalogue; }
    DataGrid& DataGrid1() override { return *m_dataGrid1; }
    ExtraColumns& extraColumns() override { return m_extraColumns; }
    QWidget* dialogParent() override { return this; }
    bool closeCatalogue(QString* error = nullptr) override;
    bool reopenCatalogue(QString* error = nullptr) override;

    // The list's last film becomes current, and the count shows the films.
    void RefreshFilmCount();
    // The list takes the order the sort entries' check marks show.
    void ApplyCurrentSort();

    const QString& databasePath() const { return m_databasePath; }
    QString filmCountText() const;
    QString statusText() const;
    // The window's outer size in twips, as the layout rules count it.
    QSizeF outerSizeTwips() const;
    void setOuterSizeTwips(double width, double height);
    bool storePendingSettings(QString* error = nullptr);

    // Commands, named after the controls that run them.
    void Command1_Click(); // new film
    void Command4_Click(); // modify the selected film
    void Command3_Click(); // delete the selected film
    void Command6_Click(); // search
    void Command5_Click(); // print
    void Command7_Click(); // sort toggle
    void Command2_Click(); // quit
    void trietitre_Click();
    void trieduree_Click();
    void personal_Click();
    void mnucopie_Click();
    void mnuserveur_Click();
    void mnuexport_Click();
    void mnuimport_Click();
    void mnudoublons_Click();
    void about_Click();
    // Loans: lend or take back the selected film, and the « Prêts » window.
    void mnupreter_Click();
    void mnurendre_Click();
    void mnuprets_Click();
    // The loans of the selected film, out now or not.
    void mnuhistorique_Click();

    // Shows what others changed in the list since it was read, as when the window is activated.
    void showOthersChanges();

    QPushButton* button(const QString& name) const;
    PictureBox* picture(const QString& name) const;
    QAction* menuAction(const QString& name) const;
    QWidget* control(const QString& name) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildCommands();
    void buildMenus();
    void setDesignSize();
    void Form_Resize();
    void showHint(QObject* control);
    void Command7_MouseMove();
    void pressDefaultButton();
    void setSortChecks(bool byTitles);
    void sortBy(SortOrder order, const QString& sortText);
    bool startBehindSplash(bool& registered);
    bool runStartupSteps();
    void prepareToShow();
    bool appendExtraColumns();
    void removeExtraColumns();
    void showStoredColumns();
    void tellConversionProblemOnce();
    void writeCount(int count);
    void followFilms(CatalogueSession::FilmsChange change, qint64 film);
    bool openCatalogue(QString* error = nullptr);
    bool failedOnServer();
    void showRefusedDeletion(const QString& error);
    void showLastFilmKept();
    void markLentFilms();
    QString deletionQuestion();

    CatalogueSession m_catalogue;
    ExtraColumns m_extraColumns;
    QString m_databasePath;
    QString m_openError;

    QWidget* m_client = nullptr;
    QLabel* m_label2 = nullptr;
    DataGrid* m_dataGrid1 = nullptr;
    QFrame* m_frame1 = nullptr;
    QFrame* m_frame2 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QList<PictureBox*> m_pictures;
    QAction* m_trietitre = nullptr;
    QAction* m_trieduree = nullptr;
    bool m_laying = false;
};
