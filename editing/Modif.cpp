#include "editing/Modif.h"

#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "store/Catalogue.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace
{

const QString checkedFolder = QStringLiteral(":/editing/pictures/dossier_coche.svg");

QString extraField(size_t index)
{
    return Catalogue::Film::extra(static_cast<int>(index) + 1);
}

} // namespace

Modif::Modif(MainListAccess& liste, QWidget* parent) : FilmDialog(liste, {2175, 480, 1680}, parent)
{
    setObjectName(QStringLiteral("Modif"));
    setWindowTitle(QStringLiteral("Modifier"));
    setWindowIcon(QIcon(svgPixmap(checkedFolder, QSize(32, 32))));

    m_command2 =
        addBottomButton("Command2", QStringLiteral("&OK"),
                        QStringLiteral("Valide et enregistre les modifications"), checkedFolder, 2640, 2295);
    m_command1 = addBottomButton("Command1", QStringLiteral("An&nuler"),
                                 QStringLiteral("Ferme la fenêtre sans enregistrer les modifications"),
                                 QStringLiteral(":/editing/pictures/croix.svg"), 5160, 2175);
    connect(m_command2, &QToolButton::clicked, this, &Modif::Command2_Click);
    connect(m_command1, &QToolButton::clicked, this, &Modif::Command1_Click);
    setFocusOrder();

    Form_Load();
    placeOnScreen();
    m_command2->setFocus();
}

void Modif::open(MainListAccess& liste)
{
    if (liste.catalogue().currentFilm().number == 0) {
        MessageBox::show(liste.dialogParent(),
                         QStringLiteral("Sélectionnez d'abord dans la liste le film à modifier."),
                         MessageBox::programTitle(), MessageBox::Icon::Information);
        return;
    }
    Modif dialog(liste, liste.dialogParent());
    dialog.PrepareExtraRows();
    dialog.fillFromCurrentFilm();
    dialog.exec();
}

void Modif::setFocusOrder()
{
    QList<QWidget*> order = {m_command2, m_titre, m_duree, m_command1, m_nombre};
    for (auto box = m_texts.rbegin(); box != m_texts.rend(); ++box)
        order.append(*box);
    order.append(m_command4);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void Modif::fillFromCurrentFilm()
{
    m_read = m_liste.catalogue().currentFilm();
    m_loaded.clear();
    // A field that holds no value leaves its box as loaded.
    showValue(m_titre, Catalogue::Film::title(), m_read.title);
    showValue(m_duree, Catalogue::Film::runningTime(), m_read.runningTime);
    showValue(m_nombre->lineEdit(), Catalogue::Film::cdCount(), m_read.cdCount);
    // An extra box shows only a value that is not empty.
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QString& value = m_read.extras[i];
        showValue(m_texts[i], extraField(i), value.isEmpty() ? QString() : value);
    }
}

void Modif::showValue(QLineEdit* box, const QString& field, const QString& value)
{
    if (!value.isNull()) {
        // A box holds the whole value, however long (a running time that is
        // too long is then refused by its check instead of being cut).
        if (value.size() > box->maxLength())
            box->setMaxLength(static_cast<int>(value.size()));
        box->setText(value);
    }
    m_loaded.insert(field, {value, box->text()});
}

// A box the user left as it was shown gives back the stored value itself, so
// that nothing the user did not edit is changed by the way a box shows it.
QString Modif::valueToWrite(const QString& field, const QString& text) const
{
    const auto loaded = m_loaded.constFind(field);
    if (loaded != m_loaded.constEnd() && text == loaded->shown && !loaded->stored.isEmpty())
        return loaded->stored;
    return text;
}

void Modif::Command2_Click()
{
    if (!hasRequiredFields()) {
        MessageBox::show(this, QStringLiteral("Renseignez au moins le titre, la durée et le nombre de CD"),
                         QStringLiteral("Données incomplètes"), MessageBox::Icon::Question);
        return;
    }
    if (!isRunningTimeValid()) {
        showBadRunningTime();
        m_duree->setFocus();
        return;
    }
    QString error;
    Film current;
    if (m_liste.catalogue().saveFilm(editedFilm(), m_read, &error, &current)) {
        reportListNotReread(error);
        accept();
        return;
    }
    if (current.number == 0)
        return reportRefusedSave(error);
    // Someone else changed the film: the boxes the user did not edit take its
    // values now, and a new « OK » stores this user's own changes knowingly.
    showCurrentValues(current);
    MessageBox::show(this, error, MessageBox::programTitle(), MessageBox::Icon::Critical);
}

// The values to store: a box the user left as it was shown gives back the
// stored value; an empty extra box is stored as one blank.
Film Modif::editedFilm() const
{
    Film film = m_read;
    film.title = valueToWrite(Catalogue::Film::title(), m_titre->text());
    film.runningTime = valueToWrite(Catalogue::Film::runningTime(), m_duree->text());
    film.cdCount = valueToWrite(Catalogue::Film::cdCount(), m_nombre->currentText());
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QString text = valueToWrite(extraField(i), m_texts[i]->text());
        film.extras[i] = text.isEmpty() ? QStringLiteral(" ") : text;
    }
    return film;
}

void Modif::showCurrentValues(const Film& current)
{
    const auto refresh = [&](QLineEdit* box, const QString& field) {
        const auto loaded = m_loaded.constFind(field);
        if (loaded != m_loaded.constEnd() && box->text() == loaded->shown)
            showValue(box, field, current.value(field));
    };
    refresh(m_titre, Catalogue::Film::title());
    refresh(m_duree, Catalogue::Film::runningTime());
    refresh(m_nombre->lineEdit(), Catalogue::Film::cdCount());
    for (size_t i = 0; i < m_texts.size(); ++i)
        refresh(m_texts[i], extraField(i));
    m_read = current;
}

void Modif::Command1_Click()
{
    reject();
}
