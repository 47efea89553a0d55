/*
 * Lays out one line of controls per extra column, fills the lines from the settings row, and on
 * "&Valider" turns them into grid columns and stored settings. The controls are built before
 * anything is loaded, because Form_Load and fillFromSettings reach them through m_rows.
 * Command2_Click checks for empty texts and then reads the widths before it changes anything. From
 * there the order counts: the old columns are found by the titles still in the settings row, so
 * that row is overwritten only after they are removed. The key filter covers typing only, so
 * readWidths judges the whole text again.
 */
#include "columns/frmcol.h"

#include "columns/ColumnWidth.h"
#include "services/DataGrid.h"
#include "services/Design.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "store/Catalogue.h"
#include "store/FailureReason.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace
{

// In twips, and shared by the numbers in the frame and the controls in the dialog, so that both
// keep the same pitch.
constexpr double rowHeight = 360;

// Suggestions only, since the box is editable and any other title can be typed.
const QStringList columnNames = {QStringLiteral("Réalisateur"),
                                 QStringLiteral("Taille du fichier"),
                                 QStringLiteral("Date"),
                                 QStringLiteral("En prêt"),
                                 QStringLiteral("Genre"),
                                 QStringLiteral("Auteur"),
                                 QStringLiteral("Qualité"),
                                 QStringLiteral("Durée"),
                                 QStringLiteral("Codec audio"),
                                 QStringLiteral("Codec vidéo"),
                                 QStringLiteral("Frequence d'images"),
                                 QStringLiteral("Acteur principal")};
// Suggestions in twips, 1440 to the inch; another width can be typed, and readWidths decides
// whether it is accepted.
const QStringList columnWidths = {QStringLiteral("500"),   QStringLiteral("1000"), QStringLiteral("1500"),
                                  QStringLiteral("3000"),  QStringLiteral("5000"), QStringLiteral("7500"),
                                  QStringLiteral("10000"), QStringLiteral("15000")};

// The place is relative to the parent, here the frame and not the dialog. Callers give the
// horizontal alignment only; vertical centring is added below.
QLabel* heading(QWidget* parent, const QString& name, const QString& text, Qt::Alignment alignment,
                const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(Design::font("MS Sans Serif", 9.75, true));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(place);
    return label;
}

QComboBox* editableList(QWidget* parent, const QString& name, const QStringList& items,
                        const QString& toolTip, const QRect& place)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // Must come before setCompleter: making the box editable creates its line edit, and the
    // completer belongs to that line edit.
    combo->setEditable(true);
    combo->addItems(items);
    // What the user types stays as typed: no completion, and Enter adds nothing to the list.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setToolTip(toolTip);
    combo->setGeometry(place);
    return combo;
}

// Only an extra column goes: a design column bearing the same caption ("Durée") stays.
void removeExtraColumn(DataGrid& grid, const QString& caption)
{
    // The extra columns are appended after the design ones, so the search starts at the first
    // position past them. A caption not found there leaves the grid untouched.
    for (int column = Catalogue::designColumnCount; column < grid.columnCount(); ++column) {
        if (grid.columnCaption(column) == caption) {
            // The last column bearing the caption is an extra one, since they stand last.
            grid.removeColumn(caption);
            // One call removes one column at most. Stopping here also avoids going on with
            // positions that the removal has shifted.
            return;
        }
    }
}

} // namespace

void frmcol::open(MainListAccess& liste)
{
    // The dialog lives on the stack and exec blocks until it closes. Its result is not needed,
    // since Command2_Click does all the work before it accepts.
    frmcol dialog(liste, liste.dialogParent());
    dialog.exec();
}

frmcol::frmcol(MainListAccess& liste, QWidget* parent) : QDialog(parent), m_liste(liste)
{
    setObjectName(QStringLiteral("frmcol"));
    setWindowTitle(QStringLiteral("Ajout / Suppression de colonnes"));
    // CustomizeWindowHint turns off the default window decorations, so the title bar and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips::toPixelsX(7260), Twips::toPixelsY(5595));
    // The frame comes first: widgets created later under the same parent are stacked above it.
    // Built after the rows, it would cover them.
    buildFrame();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i)
        buildRow(i);
    buildButtons();
    Design::centreOnScreen(*this);
    // Disables the nine rows while their boxes are still unticked. It is needed before the
    // filling, because setChecked emits toggled only on a change, so a row that stays unticked
    // would never be disabled.
    Form_Load();
    fillFromSettings();
}

void frmcol::buildFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Paramètres des colonnes supplémentaires"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::rect(120, 120, 6975, 4335));
    heading(frame, QStringLiteral("Label12"), QStringLiteral("N°"), Qt::AlignRight,
            Twips::rect(240, 360, 255, 255));
    heading(frame, QStringLiteral("Label13"), QStringLiteral("Active"), Qt::AlignHCenter,
            Twips::rect(600, 360, 975, 255));
    heading(frame, QStringLiteral("Label10"), QStringLiteral("Titre de la colonne"), Qt::AlignHCenter,
            Twips::rect(1560, 360, 3735, 255));
    heading(frame, QStringLiteral("Label11"), QStringLiteral("Largueur"), Qt::AlignHCenter,
            Twips::rect(5400, 360, 1095, 255));
    // These tops count from the frame, which itself starts at 120. Number 3 stands at 840 + 720 =
    // 1560 in the frame, that is 1680 in the dialog, the same as 960 + 720 for its controls in
    // buildRow. Moving the frame means changing one of the two bases.
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        heading(frame, Design::numbered("Label", i), QString::number(i), Qt::AlignRight,
                Twips::rect(120, 840 + rowHeight * (i - 1), 255, 255));
    }
}

void frmcol::buildRow(int i)
{
    // The rows lie over the frame, placed in the dialog's own coordinates.
    const double top = 960 + rowHeight * (i - 1);
    // A reference into m_rows: the assignments below are what the other methods find later. The
    // widgets themselves belong to the dialog, their Qt parent.
    Row& entry = row(i);
    entry.check = new QCheckBox(QStringLiteral("Active"), this);
    entry.check->setObjectName(Design::numbered("Check", i));
    entry.check->setGeometry(Twips::rect(720, top, 855, 255));
    // i is captured by value, so each check box keeps its own row number after buildRow has
    // returned.
    connect(entry.check, &QCheckBox::toggled, this, [this, i] { Check_Click(i); });

    entry.nom = editableList(this, Design::numbered("Nom", i), columnNames,
                             QStringLiteral("Tapez ou sélectionnez un nom pour la colonne"),
                             Twips::rect(1680, top, 3735, 315));
    entry.taille = editableList(this, Design::numbered("Taille", i), columnWidths,
                                QStringLiteral("Tapez ou sélectionnez la largueur de la colonne"),
                                Twips::rect(5520, top, 1095, 315));
    // Composed input would go around the key filter; a width needs none.
    entry.taille->setAttribute(Qt::WA_InputMethodEnabled, false);
    entry.taille->setInputMethodHints(Qt::ImhDigitsOnly);
    // Both are watched because a combo box passes its key presses straight to its line edit, where
    // a filter on the line edit alone would miss them.
    entry.taille->installEventFilter(this);
    entry.taille->lineEdit()->installEventFilter(this);
}

void frmcol::buildButtons()
{
    // Creation order is also the default Tab order, so "&Valider" is reached before "&Fermer".
    const struct {
        const char* name;
        const char* caption;
        double left;
        const char* picture;
        void (frmcol::*handler)();
    } buttons[] = {{"Command2", "&Valider", 3840, "valider", &frmcol::Command2_Click},
                   {"Command1", "&Fermer", 5520, "fermer", &frmcol::Command1_Click}};
    for (const auto& design : buttons) {
        auto* button = Design::button(new QPushButton(QString::fromUtf8(design.caption), this), design.name,
                                      Twips::rect(design.left, 4560, 1575, 855), this, design.handler);
        Design::setPicture(*button, QStringLiteral(":/columns/%1.svg").arg(QLatin1String(design.picture)));
        // No default button: Enter presses a button only when it has the focus.
        button->setAutoDefault(false);
    }
}

void frmcol::Form_Load()
{
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i)
        Check_Click(i);
}

// Unticking greys the two boxes but keeps their texts. Those texts still count: inputIsComplete
// and readWidths look at all nine rows, ticked or not.
void frmcol::Check_Click(int i)
{
    Row& entry = row(i);
    const bool active = entry.check->isChecked();
    entry.nom->setEnabled(active);
    entry.taille->setEnabled(active);
}

void frmcol::fillFromSettings()
{
    const SettingsRow settings = m_liste.settingsRow();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        // A reference to the main window's own record, so opening the dialog refreshes that record
        // even if the user then closes without validating.
        ExtraColumnSetting& stored = m_liste.extraColumns()[static_cast<size_t>(i - 1)];
        // A field that cannot be read leaves its text null, and its row unticked.
        settings.readExtraColumn(i, stored);
        Row& entry = row(i);
        // Ticking emits toggled, which runs Check_Click and enables the two boxes of the row.
        entry.check->setChecked(SettingsRow::tickedInColumnDialog(stored.visible));
        entry.nom->setEditText(stored.nom);
        entry.taille->setEditText(stored.taille);
    }
}

bool frmcol::Taille_KeyPress(const QKeyEvent& event) const
{
    // Ctrl and Meta combinations are commands (copy, paste, undo), not typed characters.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    // UCS-4 makes one element of a character outside the basic plane, instead of two surrogates
    // judged apart.
    const QList<uint> typed = event.text().toUcs4();
    // Keys without text, such as the arrows, give an empty list, for which all_of is true, so they
    // pass. "5" passes as well, while "a" makes the result true and is dropped.
    return !std::all_of(typed.begin(), typed.end(),
                        [](uint character) { return ColumnWidth::keepsTypedCharacter(character); });
}

bool frmcol::eventFilter(QObject* watched, QEvent* event)
{
    // Only the width boxes and their line edits are watched.
    if (event->type() == QEvent::KeyPress && Taille_KeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Enter in a text box is swallowed here: without the early return it would go on to QDialog, which
// has its own handling of that key. Escape takes the same way out as "&Fermer".
void frmcol::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            focused->click();
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        Command1_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmcol::Command1_Click()
{
    // Nothing typed has been written yet, so the grid and the settings row stay as they were.
    reject();
}

void frmcol::Command2_Click()
{
    if (!inputIsComplete()) {
        MessageBox::show(this,
                         QStringLiteral("Toutes les colonnes doivent comporter un Titre et une largueur"),
                         QStringLiteral("Données incomplètes"), MessageBox::Icon::Critical);
        return;
    }
    // All nine widths are read before the first change: a bad ninth one leaves the grid and the
    // settings exactly as they were.
    Widths widths{};
    if (!readWidths(widths))
        return;
    // From here on a step that fails is passed over and the next one runs.
    removeExtraColumns();
    // Has to follow removeExtraColumns, which still needs the old titles from the row that this
    // call overwrites.
    storeSettings();
    addExtraColumns(widths);
    // The list, read again, takes its order back from the main window.
    m_liste.catalogue().refreshFilms();
    saveSettings();
    accept();
}

bool frmcol::inputIsComplete() const
{
    // An empty title or width in an unticked row blocks the validation too, because hidden columns
    // are stored and rebuilt like the others.
    return std::none_of(m_rows.begin(), m_rows.end(), [](const Row& entry) {
        return entry.nom->currentText().isEmpty() || entry.taille->currentText().isEmpty();
    });
}

// Start-up reads the widths back by the same rule and stops on one it refuses:
// such a text never reaches the settings row.
bool frmcol::readWidths(Widths& widths)
{
    // Stops at the first refused width, so the user sees one message at a time. The array is then
    // only partly filled and must not be used.
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        QComboBox* taille = row(i).taille;
        const std::optional<float> twips = ColumnWidth::toTwips(taille->currentText());
        if (!twips) {
            MessageBox::show(this, ColumnWidth::refusalText(i, taille->currentText(), taille->isEnabled()),
                             QStringLiteral("Largeur incorrecte"), MessageBox::Icon::Critical);
            // A disabled box cannot take the focus. In that case the message itself tells the user
            // to tick the row first.
            if (taille->isEnabled()) {
                taille->setFocus();
                taille->lineEdit()->selectAll();
            }
            return false;
        }
        widths[static_cast<size_t>(i - 1)] = *twips;
    }
    return true;
}

void frmcol::removeExtraColumns()
{
    const SettingsRow settings = m_liste.settingsRow();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        QString& stored = m_liste.extraColumns()[static_cast<size_t>(i - 1)].nom;
        // The title comes from the settings row and not from the box, where the user may already
        // have typed a new one.
        stored = settings.nom(i);
        // When two extra columns bear the same title, each of the two passes asks for one removal,
        // so both go.
        removeExtraColumn(m_liste.DataGrid1(), stored);
    }
}

void frmcol::storeSettings()
{
    SettingsRow settings = m_liste.settingsRow();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        const Row& entry = row(i);
        // The width is written as typed, not as the number read from it; readWidths has already
        // accepted this same text.
        settings.writeExtraColumn(i, entry.check->isChecked(), entry.nom->currentText(),
                                  entry.taille->currentText());
    }
}

void frmcol::addExtraColumns(const Widths& widths)
{
    DataGrid& grid = m_liste.DataGrid1();
    const FilmList& films = m_liste.catalogue().films();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        const Row& entry = row(i);
        // Hidden columns are appended too, with their visibility as a flag. Going from 1 to 9
        // keeps the extra columns last and in order, which removeExtraColumn counts on.
        grid.appendColumn(entry.nom->currentText(), films.fieldName(Catalogue::Film::extra(i)),
                          widths[static_cast<size_t>(i - 1)], entry.check->isChecked());
    }
}

// The grid already shows the new columns; settings that cannot be stored must
// not go unnoticed, since the next start builds the columns from them.
void frmcol::saveSettings()
{
    QString error;
    if (m_liste.catalogue().storeSettings(&error))
        return;
    // The failure is only reported: Command2_Click then accepts the dialog all the same, and the
    // grid keeps its new columns.
    MessageBox::show(
        this,
        QStringLiteral("Les colonnes de la liste ont été modifiées, mais leurs réglages n'ont pas pu "
                       "être enregistrés dans la base :\r\n") +
            FailureReason::explain(error),
        QStringLiteral("Enregistrement impossible"), MessageBox::Icon::Critical);
}
