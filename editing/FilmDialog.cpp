// The layout, key hooks, extra rows and detail panel shared by Nouv and Modif.
#include "editing/FilmDialog.h"

#include "editing/FilmEntryRules.h"
#include "services/Design.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "services/Twips.h"
#include "store/FailureReason.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace
{

// This and the sizes below are in twips, converted to pixels where they are used.
constexpr double clientWidth = 7575;
// Title bar and borders: the window heights below count them, the client area does not.
constexpr double windowFrameHeight = 480;
constexpr double shownHeight = 7050;
constexpr double hiddenHeight = 3315;
constexpr double shownButtonTop = 5640;
constexpr double hiddenButtonTop = 1920;
// Half the difference between the two window heights, rounded up: (7050 - 3315) / 2 = 1867.5.
constexpr double panelMove = 1868;
constexpr double buttonHeight = 735;
constexpr double pictureSize = 480;

const QString upArrow = QStringLiteral(":/editing/pictures/fleche_haut.svg");
const QString downArrow = QStringLiteral(":/editing/pictures/fleche_bas.svg");

QLabel* rightAlignedLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                          const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

// Never shown: the label only stores a picture, which ApplyDetailPanel takes for the icon of the
// detail button. The geometry has to be set before the pixmap, which is drawn at the label's size.
QLabel* pictureHolder(QWidget* parent, const char* name, const QString& picture, double left)
{
    auto* holder = new QLabel(parent);
    holder->setObjectName(QLatin1String(name));
    holder->setGeometry(Twips::rect(left, 5760, pictureSize, pictureSize));
    holder->setPixmap(svgPixmap(picture, holder->size()));
    holder->hide();
    return holder;
}

// The character a key press types, in the way the filters count it: -1 for keys
// that type nothing (moves, Tab, Escape, Delete), a control code for Ctrl+letter.
int typedCharacter(const QKeyEvent& event)
{
    // Tab, Escape and Delete can carry a control character as their text, so they are sorted out
    // before the text is looked at.
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return -1;
    default:
        break;
    }
    // Gives the classic control codes: Ctrl+A is 1, Ctrl+C is 3, Ctrl+Z is 26. The handlers thus
    // see shortcuts as codes and not as letters.
    if (event.modifiers().testFlag(Qt::ControlModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return event.key() - Qt::Key_A + 1;
    if (event.key() == Qt::Key_Backspace)
        return FilmEntryRules::backspace;
    const QString text = event.text();
    // Only the first UTF-16 unit is judged. Arrows and function keys have no text and give -1.
    return text.isEmpty() ? -1 : text.at(0).unicode();
}

} // namespace

// The placement carries the measures that differ from one dialog to the other. Nothing is read
// from the settings here: Form_Load, PrepareExtraRows and placeOnScreen are separate steps for
// after the construction.
FilmDialog::FilmDialog(MainListAccess& liste, const Placement& design, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_liste(liste)
{
    setFixedSize(Twips::toPixelsX(clientWidth), Twips::toPixelsY(shownHeight - windowFrameHeight));
    // Comes before the detail panel, whose rows take their colours from m_titre through
    // setRowActive.
    buildEntryControls();
    buildDetailPanel();

    m_command4 = addBottomButton("Command4", QStringLiteral("Détail >>>"),
                                 QStringLiteral("Affiche les données complémentaires"), downArrow, 240,
                                 design.command4Width);
    connect(m_command4, &QToolButton::clicked, this, &FilmDialog::Command4_Click);
    m_picflech = pictureHolder(this, "Picflech", upArrow, design.picflechLeft);
    m_picflechBas = pictureHolder(this, "PicflechBas", downArrow, design.picflechBasLeft);
}

// The labels are children of the frame but the boxes are children of the dialog, so their tops
// differ by the frame's own 120: the title label at 240 lines up with its box at 360, and the
// running time label at 840 with its box at 960.
void FilmDialog::buildEntryControls()
{
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(Twips::rect(240, 120, 7095, 1575));
    const QFont labelFont = Design::font("Arial", 12, true);
    rightAlignedLabel(frame1, QStringLiteral("Label1"), QStringLiteral("Titre du film :"), labelFont,
                      Twips::rect(120, 240, 1695, 375));
    rightAlignedLabel(frame1, QStringLiteral("Label2"), QStringLiteral("Durée :"), labelFont,
                      Twips::rect(840, 840, 975, 375));
    rightAlignedLabel(frame1, QStringLiteral("Label3"), QStringLiteral("Nombre de CD :"), labelFont,
                      Twips::rect(3600, 840, 1935, 375));

    m_titre = new QLineEdit(this);
    m_titre->setObjectName(QStringLiteral("titre"));
    m_titre->setGeometry(Twips::rect(2160, 360, 4935, 375));

    m_duree = new QLineEdit(this);
    m_duree->setObjectName(QStringLiteral("duree"));
    m_duree->setGeometry(Twips::rect(2160, 960, 975, 375));
    // Just enough for one digit of hours, the H and two digits of minutes, as in 1H45.
    m_duree->setMaxLength(4);
    m_duree->setToolTip(QStringLiteral("Entrez la durée sous la forme 1H11"));
    // Every character then arrives as a key press and meets the filter.
    m_duree->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_duree->installEventFilter(this);

    m_nombre = new QComboBox(this);
    m_nombre->setObjectName(QStringLiteral("nombre"));
    m_nombre->setGeometry(Twips::rect(5880, 960, 1215, 315));
    m_nombre->setEditable(true);
    m_nombre->setInsertPolicy(QComboBox::NoInsert);
    m_nombre->setCompleter(nullptr);
    for (int count = 1; count <= 9; ++count)
        m_nombre->addItem(QString::number(count));
    // A new dialog proposes one CD. The list stops at 9, but the box is editable and
    // nombre_KeyPress decides what can be typed.
    m_nombre->setEditText(QStringLiteral("1"));
    m_nombre->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The combo box hands its key presses to its edit part directly, past any
    // filter of the edit part: both are watched.
    m_nombre->installEventFilter(this);
    m_nombre->lineEdit()->installEventFilter(this);
}

void FilmDialog::buildDetailPanel()
{
    m_frame2 = new QGroupBox(QStringLiteral("Données complémentaires"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(Twips::rect(240, 1800, 7095, 3615));
    // Stays hidden until ApplyDetailPanel decides, from the stored setting, whether it is shown.
    m_frame2->hide();
    const QFont labelFont = Design::font("MS Sans Serif", 9.75);
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        // Row 9 starts at 240 + 2880 = 3120 and its box ends at 3405, inside the panel's height of
        // 3615. A tenth row would not fit.
        const double top = 240 + 360 * (i - 1);
        const auto index = static_cast<size_t>(i - 1);
        m_labels[index] = rightAlignedLabel(m_frame2, Design::numbered("Label0", i), QString(), labelFont,
                                            Twips::rect(120, top, 2895, 255));
        m_texts[index] = new QLineEdit(m_frame2);
        m_texts[index]->setObjectName(Design::numbered("Text", i));
        m_texts[index]->setGeometry(Twips::rect(3120, top, 3735, 285));
        // Every row starts inactive with an empty label. PrepareExtraRows only switches rows on,
        // so it relies on this state.
        setRowActive(i - 1, false);
    }
}

QToolButton* FilmDialog::addBottomButton(const char* name, const QString& caption, const QString& toolTip,
                                         const QString& picture, double left, double width)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(toolTip);
    button->setIcon(
        QIcon(svgPixmap(picture, QSize(Twips::toPixelsX(pictureSize), Twips::toPixelsY(pictureSize)))));
    button->setIconSize(QSize(Twips::toPixelsX(360), Twips::toPixelsY(360)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Lets a click give the button the focus as well; by default a tool button takes it from Tab
    // only.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(Twips::rect(left, shownButtonTop, width, buttonHeight));
    // ApplyDetailPanel moves the buttons of this list when the panel opens or closes. A button
    // created in another way would stay behind at its old height.
    m_bottomButtons.append(button);
    return button;
}

// The index counts from 0, unlike the column numbers, which count from 1. An inactive box takes
// the dialog's button colour, so that it looks like part of the background.
void FilmDialog::setRowActive(int index, bool active)
{
    QLineEdit* box = m_texts[static_cast<size_t>(index)];
    box->setEnabled(active);
    QPalette colours = box->palette();
    const QColor background =
        active ? m_titre->palette().color(QPalette::Base) : palette().color(QPalette::Button);
    // The colour is set for the three groups because a disabled box, or one in a window without
    // the focus, is painted from another group than an active one.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Base, background);
    box->setPalette(colours);
}

void FilmDialog::placeOnScreen()
{
    // The frame height is passed along because the dialog's own size leaves out the title bar and
    // borders.
    Design::centreOnScreen(*this, Twips::toPixelsY(windowFrameHeight));
}

void FilmDialog::Form_Load()
{
    ApplyDetailPanel(m_liste.settingsRow().detailPanelShown());
}

void FilmDialog::PrepareExtraRows()
{
    const SettingsRow settings = m_liste.settingsRow();
    ExtraColumns& columns = m_liste.extraColumns();
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        ExtraColumnSetting& column = columns[static_cast<size_t>(i - 1)];
        bool read = false;
        const QString visible = settings.visible(i, &read);
        // A value that could not be read does not replace the one the main window already holds.
        if (read)
            column.visible = visible;
        // A column that is not offered keeps its blank label and its disabled box, and its title
        // is not read.
        if (!SettingsRow::offeredInFilmDialogs(visible))
            continue;
        const QString nom = settings.nom(i, &read);
        if (read)
            column.nom = nom;
        m_labels[static_cast<size_t>(i - 1)]->setText(nom);
        setRowActive(i - 1, true);
    }
}

// Brings the panel, the button's caption and arrow, the bottom row and the window height into one
// state. It does not store the choice, so Form_Load can call it without writing anything.
void FilmDialog::ApplyDetailPanel(bool shown)
{
    m_frame2->setVisible(shown);
    m_command4->setText(shown ? QStringLiteral("Détail <<<") : QStringLiteral("Détail >>>"));
    m_command4->setIcon(QIcon((shown ? m_picflech : m_picflechBas)->pixmap()));
    // The buttons keep their horizontal place and only change height: under the panel at 5640, or
    // right below the entry frame at 1920.
    const int buttonTop = Twips::toPixelsY(shown ? shownButtonTop : hiddenButtonTop);
    for (QToolButton* button : std::as_const(m_bottomButtons))
        button->move(button->x(), buttonTop);
    // The constants count the window frame, which a widget's height does not: 7050 - 480 = 6570
    // twips with the panel, 3315 - 480 = 2835 without.
    setFixedHeight(Twips::toPixelsY((shown ? shownHeight : hiddenHeight) - windowFrameHeight));
    // Moving by half the change of height keeps the dialog centred on the same
    // point. A dialog not yet on screen is centred when it is placed, and one
    // whose layout does not change stays where it is.
    if (isVisible() && shown != m_panelShown)
        move(x(), y() + Twips::toPixelsY(shown ? -panelMove : panelMove));
    // Updated last, because the test above compares the new state with the previous one. Set
    // earlier, it would keep the window from ever moving.
    m_panelShown = shown;
}

void FilmDialog::ToggleDetailPanel()
{
    SettingsRow settings = m_liste.settingsRow();
    // The new state comes from the settings row and not from m_panelShown: a panel recorded as
    // hidden is now to be shown.
    const bool show = settings.detailPanelHidden();
    ApplyDetailPanel(show);
    settings.setDetailPanelShown(show);
}

void FilmDialog::Command4_Click()
{
    ToggleDetailPanel();
}

// Like nombre_KeyPress, returns the same code to let the key through, another code to have that
// character typed instead, or FilmEntryRules::discarded to drop it. applyKeyFilter acts on this
// answer.
int FilmDialog::duree_KeyPress(int keyAscii)
{
    return FilmEntryRules::FilterRunningTimeKey(keyAscii);
}

int FilmDialog::nombre_KeyPress(int keyAscii)
{
    return FilmEntryRules::FilterCdCountKey(keyAscii);
}

// Returns true when the key press has been dealt with and must not reach the box. An accepted key
// returns false, and the box then handles it in its usual way, shortcuts and Backspace included.
bool FilmDialog::applyKeyFilter(QLineEdit* box, const QKeyEvent& event, int (FilmDialog::*handler)(int))
{
    const int typed = typedCharacter(event);
    if (typed < 0)
        return false;
    const int kept = (this->*handler)(typed);
    if (kept == typed)
        return false;
    // The replacement goes in at the cursor and takes the place of any selected text, as a typed
    // character would. insert also respects the maximum length of the box.
    if (kept != FilmEntryRules::discarded)
        box->insert(QString(QChar(kept)));
    return true;
}

bool FilmDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& keyEvent = *static_cast<QKeyEvent*>(event);
        if (watched == m_duree)
            return applyKeyFilter(m_duree, keyEvent, &FilmDialog::duree_KeyPress);
        // Either source leads to the same line edit, since the combo box itself has no text cursor
        // to insert at.
        if (watched == m_nombre || watched == m_nombre->lineEdit())
            return applyKeyFilter(m_nombre->lineEdit(), keyEvent, &FilmDialog::nombre_KeyPress);
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the three main fields only. The texts of the detail panel are not included, and the
// film's number keeps its default.
Film FilmDialog::enteredFilm() const
{
    Film film;
    film.title = m_titre->text();
    film.runningTime = m_duree->text();
    film.cdCount = m_nombre->currentText();
    return film;
}

bool FilmDialog::hasRequiredFields() const
{
    return FilmEntryRules::HasRequiredFields(m_titre->text(), m_duree->text(), m_nombre->currentText());
}

bool FilmDialog::isRunningTimeValid() const
{
    return FilmEntryRules::IsRunningTimeValid(m_duree->text());
}

void FilmDialog::showBadRunningTime()
{
    MessageBox::show(this, QStringLiteral("Tapez la durée sous la forme 'heuresHminutes'   Exemple : 1H45"),
                     QStringLiteral("Format incompatible"), MessageBox::Icon::Critical);
}

bool FilmDialog::storeNewFilm(Film film)
{
    QString error;
    // Two outcomes can carry a reason. False means the film was not stored; true with a reason
    // means it was stored but the list could not be read again.
    if (!m_liste.catalogue().addFilm(film, &error)) {
        reportRefusedSave(error);
        return false;
    }
    reportListNotReread(error);
    // True even when the list was not read again: the film is in the base, so a caller must not
    // treat this as a refused save.
    return true;
}

void FilmDialog::reportRefusedSave(const QString& reason)
{
    MessageBox::show(
        this, QStringLiteral("Le film n'a pas pu être enregistré :\r\n") + FailureReason::explain(reason),
        MessageBox::programTitle(), MessageBox::Icon::Critical);
}

void FilmDialog::reportListNotReread(const QString& reason)
{
    // An empty reason means that all went well, which lets storeNewFilm call this after each
    // successful save without a test of its own.
    if (reason.isEmpty())
        return;
    MessageBox::show(
        this,
        QStringLiteral("Le film est enregistré, mais la liste des films n'a pas pu être relue :\r\n") +
            FailureReason::explain(reason),
        MessageBox::programTitle(), MessageBox::Icon::Critical);
}
