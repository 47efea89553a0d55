#include "editing/Modif.h"

#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "store/Catalogue.h"
#include "store/DataControl.h"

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
    if (!liste.Adodc1().Recordset().hasCurrentRow()) {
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
    const RecordSet& rows = films();
    // A field that cannot be read or holds no value leaves its box as loaded.
    const auto read = [&rows](const QString& name) {
        bool ok = false;
        const QString value = rows.field(name, &ok);
        return ok ? value : QString();
    };
    m_filmKey = rows.currentKey();
    m_loaded.clear();
    showValue(m_titre, Catalogue::Film::title(), read(Catalogue::Film::title()));
    showValue(m_duree, Catalogue::Film::runningTime(), read(Catalogue::Film::runningTime()));
    showValue(m_nombre->lineEdit(), Catalogue::Film::cdCount(), read(Catalogue::Film::cdCount()));
    // An extra box shows only a value that is not empty.
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QString value = read(extraField(i));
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
    if (!selectEditedFilm())
        return;
    FieldValues values = enteredFilm();
    for (auto& [field, text] : values)
        text = valueToWrite(field, text);
    // An empty extra box is stored as one blank.
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QString text = valueToWrite(extraField(i), m_texts[i]->text());
        values.append({extraField(i), text.isEmpty() ? QStringLiteral(" ") : text});
    }
    if (storeFilm(false, values))
        accept();
}

void Modif::Command1_Click()
{
    reject();
}

// The film list may have moved since the dialog opened: the film is found
// again by its row's key before anything is written.
bool Modif::selectEditedFilm()
{
    if (films().moveToKey(m_filmKey))
        return true;
    reportRefusedSave(QStringLiteral("ce film ne figure plus dans la liste."));
    return false;
}
