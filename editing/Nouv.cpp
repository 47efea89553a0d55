/*
 * Collects a new film from the dialog's boxes and adds it to the catalogue, once or repeatedly
 * while the dialog stays open. Both add buttons first require a title, running time and CD count,
 * then call addFilm, which checks the shape of the running time before handing the film to the
 * base class. Success either closes the dialog or resets the boxes for the next film. Closing
 * passes through done, which moves the list to its last row.
 */
#include "editing/Nouv.h"

#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "store/Catalogue.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>

namespace
{

const QString starFolder = QStringLiteral(":/editing/pictures/dossier_etoile.svg");
const QString incompleteText = QStringLiteral("Renseignez au moins le titre,\r\nla durée et le nombre de CD");
const QString incompleteTitle = QStringLiteral("Données incomplètes");

} // namespace

Nouv::Nouv(MainListAccess& liste, QWidget* parent) : FilmDialog(liste, {1695, 360, 1320}, parent)
{
    setObjectName(QStringLiteral("Nouv"));
    setWindowTitle(QStringLiteral("Nouveau"));
    setWindowIcon(QIcon(svgPixmap(starFolder, QSize(32, 32))));
    // This default passes the running time check (digit, H, 00 to 59), so a film can be stored
    // without the box ever being visited.
    m_duree->setText(QStringLiteral("0H00"));

    m_command2 = addBottomButton("Command2", QStringLiteral("&Ajouter et fermer"),
                                 QStringLiteral("Enregistre le nouveau film et ferme la fenêtre"), starFolder,
                                 2040, 1695);
    m_command3 = addBottomButton("Command3", QStringLiteral("Ajouter un &suivant"),
                                 QStringLiteral("Enregistre le nouveau film sans fermer la fenêtre"),
                                 QStringLiteral(":/editing/pictures/dossier.svg"), 3840, 1695);
    m_command1 = addBottomButton("Command1", QStringLiteral("&Fermer"),
                                 QStringLiteral("Ferme la fenêtre sans enregister les modifications"),
                                 QStringLiteral(":/editing/pictures/croix.svg"), 5640, 1695);
    connect(m_command2, &QToolButton::clicked, this, &Nouv::Command2_Click);
    connect(m_command3, &QToolButton::clicked, this, &Nouv::Command3_Click);
    connect(m_command1, &QToolButton::clicked, this, &Nouv::Command1_Click);
    // Needs the three buttons created above, since their pointers go into the tab chain.
    setFocusOrder();

    Form_Load();
    placeOnScreen();
    // Focus on m_duree would empty its default, so typing starts in the title.
    m_titre->setFocus();
}

void Nouv::open(MainListAccess& liste)
{
    Nouv dialog(liste, liste.dialogParent());
    dialog.PrepareExtraRows();
    dialog.exec();
}

void Nouv::setFocusOrder()
{
    const QList<QWidget*> order = {m_titre,    m_duree,    m_nombre,   m_command2,
                                   m_command3, m_command1, m_texts[0], m_command4};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
    // Starts at 1 because m_texts[0] is already in the chain; previous still holds m_command4, so
    // the other extra boxes follow that button.
    for (size_t i = 1; i < m_texts.size(); ++i) {
        setTabOrder(previous, m_texts[i]);
        previous = m_texts[i];
    }
}

void Nouv::Command2_Click()
{
    if (!hasRequiredFields()) {
        MessageBox::show(this, incompleteText, incompleteTitle, MessageBox::Icon::Question);
        return;
    }
    // A refused film leaves the dialog open with the other boxes as typed.
    if (addFilm())
        accept();
}

void Nouv::Command3_Click()
{
    if (!hasRequiredFields()) {
        MessageBox::show(this, incompleteText, incompleteTitle, MessageBox::Icon::Information);
        m_titre->setFocus();
        return;
    }
    if (!addFilm())
        return;
    // Reached only once the film is stored, so a refusal never wipes the title or extras.
    clearForNextFilm();
    m_titre->setFocus();
}

void Nouv::Command1_Click()
{
    reject();
}

bool Nouv::addFilm()
{
    if (!isRunningTimeValid()) {
        showBadRunningTime();
        focusRunningTime();
        return false;
    }
    Film film = enteredFilm();
    // An empty extra box leaves its field without a value.
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (!m_texts[i]->text().isEmpty())
            film.extras[i] = m_texts[i]->text();
    }
    return storeNewFilm(film);
}

void Nouv::focusRunningTime()
{
    m_duree->setFocus();
    // The box may hold the focus already, or get it only once the window is
    // active again: it is emptied either way.
    duree_GotFocus();
}

void Nouv::clearForNextFilm()
{
    m_titre->clear();
    m_duree->setText(QStringLiteral("0H00"));
    m_nombre->setEditText(QStringLiteral("1"));
    for (QLineEdit* box : m_texts)
        box->clear();
}

void Nouv::duree_GotFocus()
{
    m_duree->clear();
}

// However it closes, the dialog leaves the list's last film current.
void Nouv::Form_Unload()
{
    // Rows count from zero: with 3 films the last row is 2, and an empty list gives -1.
    CatalogueSession& catalogue = m_liste.catalogue();
    catalogue.setCurrentRow(catalogue.films().count() - 1);
}

void Nouv::done(int result)
{
    // Must come before the base call, which hides the dialog and ends exec, so the caller resumes
    // with the row already moved.
    Form_Unload();
    FilmDialog::done(result);
}

bool Nouv::eventFilter(QObject* watched, QEvent* event)
{
    // Tab, a click or setFocus empties the box before it handles the event itself; the event still
    // goes on to the base filter.
    if (watched == m_duree && event->type() == QEvent::FocusIn) {
        // Coming back to the window or out of a context menu is no new visit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            duree_GotFocus();
    }
    return FilmDialog::eventFilter(watched, event);
}
