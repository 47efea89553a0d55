// Layout of the main window: controls at their design places in twips, the
// menus, the resize rules and the status-line hints.
#include "app/Liste.h"

#include "services/DataGrid.h"
#include "services/Design.h"
#include "services/PictureBox.h"
#include "services/Twips.h"
#include "store/Catalogue.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>

namespace
{

// Outer frame of the window in twips, as the layout rules count it: borders
// left and right, title bar, menu bar and borders top and bottom.
constexpr double frameWidthTwips = 120;
// Subtracting the two frame sizes from an outer size gives the client area: 7440 high outside is
// 6750 inside.
constexpr double frameHeightTwips = 690;
// Both minimums are outer sizes, so the client area goes down to 4880 by 6740 twips.
constexpr double minimumOuterWidth = 5000;
constexpr double minimumOuterHeight = 7430;

const QString backgroundHint = QStringLiteral(" Séléctionnez une commande");
const QString countHint = QStringLiteral(" Affiche le nombre total de films dans la base");

// One row describes a command button together with the icon laid over it; both run the same
// handler. A null hint marks a button whose status text depends on the current state.
struct CommandDesign {
    const char* button;
    const char* caption;
    double top;
    const char* picture;
    double pictureTop;
    const char* icon;
    const char* hint;
    void (Liste::*handler)();
};

// The tops of the buttons count from Frame1, those of the pictures from the client area. Frame1
// starts at 480, so Command1 at 240 lies at 720 in the client area and its picture at 780 sits 60
// twips inside it. A button that moves must take its picture along.
const CommandDesign commands[] = {
    {"Command1", "&Nouveau", 240, "Picture2", 780, "nouveau", " Ajoute un nouveau film à la liste",
     &Liste::Command1_Click},
    {"Command4", "&Modifier", 960, "Picture3", 1500, "modifier", " Modifie le film sélectionné",
     &Liste::Command4_Click},
    {"Command3", "&Supprimer", 1680, "Picture4", 2220, "supprimer", " Supprime le film sélectionné",
     &Liste::Command3_Click},
    {"Command6", "&Rechercher", 2400, "Picture5", 2940, "rechercher", " Recherche un film dans la base",
     &Liste::Command6_Click},
    {"Command5", "&Imprimer", 3120, "Picture1", 3660, "imprimer", " Prévisualise et imprime la liste",
     &Liste::Command5_Click},
    {"Command7", "&Trier", 3840, "Picture7", 4395, "trier", nullptr, &Liste::Command7_Click},
    {"Command2", "&Quitter", 4560, "Picture6", 5115, "quitter",
     " Quitte le programme (enregistrement automatique)", &Liste::Command2_Click},
};

// The menu entries that exchange films with other programs, and their status-line hints.
const struct {
    const char* name;
    const char* caption;
    QKeyCombination shortcut;
    const char* hint;
    void (Liste::*handler)();
} exchangeCommands[] = {
    {"mnuexport", "&Exporter la liste...", Qt::CTRL | Qt::Key_E,
     " Enregistre la liste pour un tableur (CSV) ou en document PDF", &Liste::mnuexport_Click},
    {"mnuimport", "&Importer des films...", Qt::CTRL | Qt::Key_I,
     " Ajoute à la liste les films d'un fichier CSV d'un autre programme", &Liste::mnuimport_Click},
};

QFont arialBold12()
{
    return Design::font("Arial", 12, true);
}

QFrame* captionlessFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setMouseTracking(true);
    return frame;
}

} // namespace

// Has to run before buildCommands(), which places its buttons in m_frame1 and its pictures in
// m_client. The places given here are starting values: Form_Resize() later recomputes those that
// depend on the window's size.
void Liste::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setMouseTracking(true);
    setMouseTracking(true);
    setCentralWidget(m_client);

    m_label2 = new QLabel(QStringLiteral(" Sélectionnez une commande"), m_client);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(Twips::rect(240, 120, 10455, 265));
    m_label2->setFont(arialBold12());
    m_label2->setAutoFillBackground(true);
    m_label2->setStyleSheet(QStringLiteral("color: white; background-color: #808080;"));

    m_dataGrid1 = new DataGrid(m_client);
    // The grid is given the address of a list that belongs to m_catalogue, which is why the
    // destructor takes it away again before the members go.
    m_dataGrid1->setFilmList(&m_catalogue.films());
    // The row chosen in the grid becomes the catalogue's current one, which is the film that
    // commands such as the deletion act on.
    connect(m_dataGrid1, &DataGrid::currentRowChosen, &m_catalogue, &CatalogueSession::setCurrentRow);
    markLentFilms();
    m_dataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    m_dataGrid1->setGeometry(Twips::rect(240, 600, 8175, 5175));
    m_dataGrid1->setCaption(QStringLiteral("Liste des films DivX / MP4"));
    // The design columns bear their field's name as caption.
    const struct {
        QString field;
        double width;
        bool visible;
    } designColumns[] = {{Catalogue::Film::number(), 915, false},
                         {Catalogue::Film::title(), 4995, true},
                         {Catalogue::Film::runningTime(), 1200, true},
                         {Catalogue::Film::cdCount(), 915, true}};
    // removeExtraColumns() strips columns from the end until Catalogue::designColumnCount are
    // left, so a change in the number of columns added here has to agree with that constant.
    for (const auto& design : designColumns)
        m_dataGrid1->appendColumn(design.field, design.field, design.width, design.visible);
    // These columns stay hidden; appendExtraColumns() later adds further ones for the same fields,
    // with caption, width and visibility taken from the settings.
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i)
        m_dataGrid1->appendColumn(Catalogue::Film::extra(i), Catalogue::Film::extra(i), 1740, false);
    // The grid reports mouse moves by a signal of its own, so it is not among the widgets given
    // the event filter below.
    connect(m_dataGrid1, &DataGrid::mouseMoved, this, [this] { showHint(m_dataGrid1); });

    m_frame1 = captionlessFrame(m_client, "Frame1");
    m_frame1->setGeometry(Twips::rect(8520, 480, 2175, 5295));

    m_frame2 = captionlessFrame(m_client, "Frame2");
    m_frame2->setGeometry(Twips::rect(240, 5760, 10455, 735));
    m_label1 = new QLabel(QStringLiteral("Nombre de films :  "), m_frame2);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::rect(120, 240, 2175, 255));
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label1->setFont(arialBold12());

    // A child of the client area rather than of Frame2, over which it lies. Being created later it
    // is stacked above the frame, but Form_Resize() has to move it separately.
    m_text1 = new QLineEdit(m_client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Twips::rect(2640, 6000, 1935, 285));
    m_text1->setReadOnly(true);
    m_text1->setFrame(false);
    // The field only displays the count, so neither Tab nor a click may give it the focus.
    // Command3_Click() reads the number back from it to protect the last film.
    m_text1->setFocusPolicy(Qt::NoFocus);
    m_text1->setFont(arialBold12());
    m_text1->setStyleSheet(QStringLiteral("color: black; background-color: palette(button);"));

    for (QWidget* watched : {static_cast<QWidget*>(m_frame2), static_cast<QWidget*>(m_label1),
                             static_cast<QWidget*>(m_text1), m_client}) {
        // The filter sees moves without a pressed button only on widgets that track the mouse.
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
}

// Once the menu bar holds its menus, so that its height is known.
void Liste::setDesignSize()
{
    // The client area is designed as 10935 by 6750 twips, which makes an outer size of 11055 by
    // 7440.
    setOuterSizeTwips(10935 + frameWidthTwips, 6750 + frameHeightTwips);
}

void Liste::buildCommands()
{
    const QSize iconSize(Twips::toPixelsX(480), Twips::toPixelsY(480));
    for (const CommandDesign& design : commands) {
        // The leading spaces in the caption keep the text clear of the icon that lies over the
        // button's left part.
        auto* button = Design::button(
            new QPushButton(QStringLiteral("          ") + QString::fromUtf8(design.caption), m_frame1),
            design.button, Twips::rect(240, design.top, 1695, 615), this, design.handler);
        button->setMouseTracking(true);
        button->installEventFilter(this);

        auto* picture = new PictureBox(m_client);
        picture->setObjectName(QLatin1String(design.picture));
        picture->setSvg(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(design.icon)), iconSize);
        picture->setGeometry(
            QRect(QPoint(Twips::toPixelsX(8880), Twips::toPixelsY(design.pictureTop)), iconSize));
        // The picture is a sibling of Frame1, not a child of the button, so it must be stacked
        // above the frame to be seen.
        picture->raise();
        // The icon covers part of the button and takes the clicks made there, so it needs the
        // handler too.
        connect(picture, &PictureBox::clicked, this, design.handler);
        // Form_Resize() goes through this list to keep the icons over their buttons when Frame1
        // moves.
        m_pictures.append(picture);
    }
    button(QStringLiteral("Command1"))->setDefault(true);
    // A default button answers Enter by itself only in a dialog; in this main window shortcuts do
    // that work. Qt treats the main Return key and the keypad's Enter as two keys.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &Liste::pressDefaultButton);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Liste::Command2_Click);
}

// The parent test admits only the command buttons in Frame1. With the focus in the grid, or
// nowhere, Command1 is pressed. Going through click() runs the handler connected to the button.
void Liste::pressDefaultButton()
{
    // As in a dialog: Enter presses the focused button, or else the default one.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused && focused->parent() == m_frame1 ? focused : button(QStringLiteral("Command1")))->click();
}

void Liste::buildMenus()
{
    // The object name is what menuAction() searches for, and an empty key sequence leaves the
    // entry without a shortcut.
    auto addAction = [this](QMenu* menu, const char* name, const QString& caption, auto handler,
                            const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu* fichier = menuBar()->addMenu(QStringLiteral("&Fichier"));
    addAction(fichier, "print", QStringLiteral("Im&primer la liste"), &Liste::Command5_Click,
              QKeySequence(Qt::CTRL | Qt::Key_P));
    for (const auto& exchange : exchangeCommands) {
        QAction* action = addAction(fichier, exchange.name, QString::fromUtf8(exchange.caption),
                                    exchange.handler, QKeySequence(exchange.shortcut));
        const QString hint = QString::fromUtf8(exchange.hint);
        // The hint is captured by value because the connection outlives this pass of the loop.
        connect(action, &QAction::hovered, this, [this, hint] { m_label2->setText(hint); });
    }
    addAction(fichier, "mnucopie", QStringLiteral("Créer une copie / restaurer la liste"),
              &Liste::mnucopie_Click);
    fichier->addSeparator();
    addAction(fichier, "exit", QStringLiteral("&Quitter"), &Liste::Command2_Click,
              QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edition = menuBar()->addMenu(QStringLiteral("&Edition"));
    addAction(edition, "ajout", QStringLiteral("Ajouter un film"), &Liste::Command1_Click);
    addAction(edition, "modifi", QStringLiteral("Modifier le film sélectionné"), &Liste::Command4_Click);
    addAction(edition, "supprim", QStringLiteral("Supprimer le film sélectionné"), &Liste::Command3_Click);
    addAction(edition, "sch", QStringLiteral("&Rechercher un film"), &Liste::Command6_Click);
    addAction(edition, "mnudoublons", QStringLiteral("Rechercher les &doublons..."),
              &Liste::mnudoublons_Click);
    edition->addSeparator();
    addAction(edition, "mnupreter", QStringLiteral("&Prêter le film..."), &Liste::mnupreter_Click);
    addAction(edition, "mnurendre", QStringLiteral("Re&ndre le film"), &Liste::mnurendre_Click);
    addAction(edition, "mnuhistorique", QStringLiteral("&Historique des prêts du film..."),
              &Liste::mnuhistorique_Click);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* trier = options->addMenu(QStringLiteral("&Trier la liste"));
    // Both sort entries are kept in members: setSortChecks() marks them, and ApplyCurrentSort()
    // reads the order back from the title entry's mark.
    m_trietitre = addAction(trier, "trietitre", QStringLiteral("Par titres"), &Liste::trietitre_Click);
    m_trieduree = addAction(trier, "trieduree", QStringLiteral("Par durées"), &Liste::trieduree_Click);
    // A click toggles a checkable entry before its handler runs, so choosing the entry already
    // marked would clear it. Both handlers end in setSortChecks(), which sets the two marks again
    // so that exactly one is on.
    m_trietitre->setCheckable(true);
    m_trieduree->setCheckable(true);
    options->addSeparator();
    addAction(options, "personal", QStringLiteral("Ajout / Suppression de colonnes"), &Liste::personal_Click);
    addAction(options, "mnuprets", QStringLiteral("&Prêts..."), &Liste::mnuprets_Click);
    addAction(options, "mnuserveur", QStringLiteral("&Liste partagée sur un serveur..."),
              &Liste::mnuserveur_Click);
    QAction* printSettings = options->addAction(QStringLiteral("Paramètres d'impression"));
    printSettings->setObjectName(QStringLiteral("mnuparaimp"));
    printSettings->setEnabled(false);

    // An action placed directly in the menu bar runs at the click, without opening a menu.
    QAction* about = menuBar()->addAction(QStringLiteral("A &Propos...."));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, &Liste::about_Click);
}

// Computed from the client area plus fixed frame sizes, so the result does not depend on how high
// the real title bar and menu bar are.
QSizeF Liste::outerSizeTwips() const
{
    return {Twips::fromPixelsX(m_client->width()) + frameWidthTwips,
            Twips::fromPixelsY(m_client->height()) + frameHeightTwips};
}

// The inverse of outerSizeTwips(): 11055 by 7440 gives a client area of 10935 by 6750 twips, to
// which the window adds its real menu bar.
void Liste::setOuterSizeTwips(double width, double height)
{
    // resize() counts the menu bar as part of the window, so its height is added, or the client
    // area would come out too low.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(Twips::toPixelsX(width - frameWidthTwips),
           Twips::toPixelsY(height - frameHeightTwips) + menuHeight);
    // Offscreen and before the first show, no resize event arrives: lay out now.
    m_client->resize(Twips::toPixelsX(width - frameWidthTwips), Twips::toPixelsY(height - frameHeightTwips));
    // When Form_Resize() itself made the call, m_laying is set and this one returns at once.
    Form_Resize();
}

void Liste::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Liste::Form_Resize()
{
    // m_laying stops the recursion through setOuterSizeTwips(), which resizes the window and asks
    // for a layout again. Resize events may also come before buildControls() has made the client
    // area, and a minimized window keeps its last layout.
    if (m_laying || !m_client || isMinimized())
        return;
    m_laying = true;
    QSizeF outer = outerSizeTwips();
    if (outer.width() < minimumOuterWidth || outer.height() < minimumOuterHeight) {
        // Only the side that is too short is raised: 4000 by 8000 becomes 5000 by 8000. The size
        // is then read again, since the layout below works from it.
        setOuterSizeTwips(std::max(outer.width(), minimumOuterWidth),
                          std::max(outer.height(), minimumOuterHeight));
        outer = outerSizeTwips();
    }
    const double w = outer.width();
    const double h = outer.height();
    // The offsets are distances from the outer right and bottom edges. At the design size of 11055
    // by 7440, Frame2 goes to 5840 and the count to 6090, and the grid gets its designed 8175 by
    // 5175. The grid starts at 600 and so ends at h - 1665, 65 twips above Frame2.
    m_frame2->move(m_frame2->x(), Twips::toPixelsY(h - 1600));
    m_text1->move(m_text1->x(), Twips::toPixelsY(h - 1350));
    m_dataGrid1->setHeightTwips(h - 2265);
    m_dataGrid1->setWidthTwips(w - 2880);
    m_frame1->move(Twips::toPixelsX(w - 2540), m_frame1->y());
    m_frame1->resize(m_frame1->width(), Twips::toPixelsY(h - 2150));
    // Only the horizontal place follows Frame1, as the buttons keep their heights within it. They
    // start 240 twips inside the frame, so 360 puts each icon 120 twips inside its button.
    for (PictureBox* picture : m_pictures)
        picture->move(m_frame1->x() + Twips::toPixelsX(360), picture->y());
    m_frame2->resize(Twips::toPixelsX(w - 600), m_frame2->height());
    m_label2->resize(Twips::toPixelsX(w - 600), m_label2->height());
    // Gives the window the same limits as the test above, so that dragging its edge stops there.
    // The menu bar is added because the minimum applies to the whole window.
    setMinimumSize(Twips::toPixelsX(minimumOuterWidth - frameWidthTwips),
                   Twips::toPixelsY(minimumOuterHeight - frameHeightTwips) +
                       (menuWidget() ? menuWidget()->sizeHint().height() : 0));
    m_laying = false;
}

QString Liste::statusText() const
{
    return m_label2->text();
}

// Command7 is handled first because its table row has no hint. A control that matches none of the
// cases leaves the status line as it is.
void Liste::showHint(QObject* control)
{
    const QString name = control->objectName();
    if (name == QLatin1String("Command7")) {
        Command7_MouseMove();
        return;
    }
    for (const CommandDesign& design : commands) {
        if (name == QLatin1String(design.button) && design.hint) {
            m_label2->setText(QString::fromUtf8(design.hint));
            return;
        }
    }
    if (control == m_text1 || control == m_label1)
        m_label2->setText(countHint);
    else if (control == m_client || control == m_frame2 || control == m_dataGrid1)
        m_label2->setText(backgroundHint);
}

// Names the order that a click would switch to, not the present one: a list sorted by running
// times announces titles. When no sort order can be read, the optional is empty, equals neither
// value, and the text stays.
void Liste::Command7_MouseMove()
{
    const std::optional<SortOrder> sort = settingsRow().sortOrder();
    if (sort == SortOrder::ByRunningTimes)
        m_label2->setText(QStringLiteral(" Trie la liste de films par Titres"));
    if (sort == SortOrder::ByTitles)
        m_label2->setText(QStringLiteral(" Trie la liste de films par Durées"));
}

// Observes mouse moves without consuming them, so the controls still receive their events.
bool Liste::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // A move over a child reaches its containers too; only the control
        // right under the pointer sets the hint.
        const auto* container = static_cast<QWidget*>(watched);
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Over Label1 the move can go on to Frame2 and then to the client area. Both find a child
        // at that point and stay silent, so the count's hint is not replaced by the general one.
        const bool overChild = (watched == m_client || watched == m_frame2) && container->childAt(position);
        if (!overChild)
            showHint(watched);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Searches inside Frame1 only, so it must not be called before buildControls(); an unknown name
// gives null.
QPushButton* Liste::button(const QString& name) const
{
    return m_frame1->findChild<QPushButton*>(name);
}

PictureBox* Liste::picture(const QString& name) const
{
    return m_client->findChild<PictureBox*>(name, Qt::FindDirectChildrenOnly);
}

QAction* Liste::menuAction(const QString& name) const
{
    return findChild<QAction*>(name);
}

QWidget* Liste::control(const QString& name) const
{
    // Searches the whole window at any depth, unlike button() and picture(), and gives null for an
    // unknown name.
    return findChild<QWidget*>(name);
}
