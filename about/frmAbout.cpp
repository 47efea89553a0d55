/*
 * Builds a frameless modal dialog in which one picture carries the text labels and two buttons lie
 * above it. The constructor lays everything out, and from then on the dialog only reacts to input.
 * An event filter on the picture and on the contact label turns mouse moves into colour changes,
 * and a left press and release into an opened mail link. The buttons close the dialog or try a
 * list of system information programs in turn.
 */
#include "about/frmAbout.h"

#include "services/Design.h"
#include "services/Desktop.h"
#include "services/MessageBox.h"
#include "services/PictureBox.h"
#include "services/ProgramSettings.h"
#include "services/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace
{

const QColor contactColour(0, 0, 192);
const QColor pointedContactColour(0, 0, 255);

// Programs that show what this system is made of, the most informative first.
const char* const systemInformationPrograms[] = {
    "hardinfo2", "hardinfo",          "kinfocenter", "gnome-system-monitor", "plasma-systemmonitor",
    "ksysguard", "xfce4-taskmanager",
};

// Changes a copy of the label's own palette, so its other colour roles stay as they were.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// The picture must be built before the buttons: siblings created later are stacked higher, and the
// picture spans nearly the whole dialog.
frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("À propos..."));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setFixedSize(Twips::rect(0, 0, 5715, 3690).size());
    buildPicture();
    buildButtons();
}

// The dialog lives on the stack: exec() blocks until it is closed, and the labels and buttons go
// with it on return.
void frmAbout::open(QWidget* parent)
{
    frmAbout about(parent);
    Design::centreOnScreen(about);
    about.exec();
}

void frmAbout::buildPicture()
{
    m_picIcon = new QLabel(this);
    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->setGeometry(Twips::rect(0, 0, 5700, 3690));
    m_picIcon->setPixmap(svgPixmap(QStringLiteral(":/about/pictures/fond.svg"), m_picIcon->size()));
    // Without tracking, Qt reports moves only while a mouse button is held, and the contact label
    // would not change colour on a mere hover.
    m_picIcon->setMouseTracking(true);
    m_picIcon->installEventFilter(this);

    addLabel("lblTitle", QStringLiteral("Gestion d'une liste de films"), Design::font("Arial", 12.75),
             contactColour, Twips::rect(790, 327, 4365, 240));
    // Kept in a member because mailLink() puts this text into the mail's subject.
    m_label1 = addLabel("Label1", QStringLiteral("Version 2.2"), Design::font("MS Sans Serif", 12, true),
                        Qt::black, Twips::rect(1920, 1320, 1935, 255));
    addLabel("lblDisclaimer", ProgramSettings::authorCredit(), Design::font("Times New Roman", 9.75),
             Qt::black, Twips::rect(1620, 2040, 2295, 825));
    m_label2 = addLabel("Label2", QStringLiteral("E-Mail : ") + ProgramSettings::contactAddress(),
                        Design::font("MS Sans Serif", 8.25, false, true), contactColour,
                        Twips::rect(1680, 2880, 2175, 255));
    // Undoes the wrapping set by addLabel(), so that the size hint below is the width of the whole
    // address on one line.
    m_label2->setWordWrap(false);
    m_label2->setToolTip(
        QStringLiteral("Cliquez ici pour me poser une question, me donner un avis, une idée..."));
    m_label2->setCursor(Qt::CrossCursor);
    m_label2->setMouseTracking(true);
    m_label2->installEventFilter(this);
    // A long address widens the label about its centre rather than being cut.
    const int overflow = m_label2->sizeHint().width() - m_label2->width();
    // Half of the overflow, rounded up, goes to each side: 7 pixels too many move both edges by 4,
    // so the label grows by 8 and its centre stays put.
    if (overflow > 0)
        m_label2->setGeometry(m_label2->geometry().adjusted(-(overflow + 1) / 2, 0, (overflow + 1) / 2, 0));
}

QLabel* frmAbout::addLabel(const char* name, const QString& text, const QFont& font, const QColor& colour,
                           const QRect& place)
{
    // The labels are children of the picture, so m_picIcon must exist first and the places count
    // from the picture's corner.
    auto* label = new QLabel(text, m_picIcon);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, colour);
    return label;
}

void frmAbout::buildButtons()
{
    // The names given here are the ones that button() looks up, so a renamed entry must be renamed
    // at its lookups too.
    const struct {
        const char* name;
        const char* caption;
        QRect place;
        void (frmAbout::*handler)();
    } designs[] = {
        {"cmdOK", "OK", Twips::rect(4260, 2760, 1260, 345), &frmAbout::cmdOK_Click},
        {"cmdSysInfo", "&Infos système...", Twips::rect(4260, 3187, 1245, 345), &frmAbout::cmdSysInfo_Click},
    };
    for (const auto& design : designs) {
        auto* button = Design::button(new QPushButton(QString::fromUtf8(design.caption), this), design.name,
                                      design.place, this, design.handler);
        // A caption wider than the designed button widens it leftwards, away from the window's edge.
        const int overflow = button->sizeHint().width() - button->width();
        // With a hint 10 pixels wider than the button, the left edge moves 10 pixels left and the
        // right edge stays.
        if (overflow > 0)
            button->setGeometry(button->geometry().adjusted(-overflow, 0, 0, 0));
    }
    button(QStringLiteral("cmdOK"))->setDefault(true);
    button(QStringLiteral("cmdOK"))->setFocus();
}

QLabel* frmAbout::label(const QString& name) const
{
    return findChild<QLabel*>(name);
}

// Finds a child by object name; the result is null when no button bears that name.
QPushButton* frmAbout::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched == m_label2) {
        Label2_MouseMove();
        return true; // the picture under the label must not see this move
    }
    // A move that reaches the picture is off the contact label, so the resting colour comes back.
    // Presses and releases on the label are only observed here and still go on to it.
    if (event->type() == QEvent::MouseMove && watched == m_picIcon)
        picIcon_MouseMove();
    else if (watched == m_label2)
        followLabel2Click(*event);
    return QDialog::eventFilter(watched, event);
}

// A click is a press and a release of the left button both over the label: a
// press that the user drags away before releasing opens nothing.
void frmAbout::followLabel2Click(const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonRelease)
        return;
    // The cast is valid only because the test above lets nothing but mouse presses and releases
    // through.
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    if (mouse.button() != Qt::LeftButton)
        return;
    // Qt sends the release to the label that took the press even when the pointer has left it, so
    // the position has to be tested.
    const bool over = m_label2->rect().contains(mouse.position().toPoint());
    if (event.type() == QEvent::MouseButtonPress) {
        m_label2Pressed = over;
        return;
    }
    const bool clicked = m_label2Pressed && over;
    // Cleared before the link opens, so that each press counts for one release at most.
    m_label2Pressed = false;
    if (clicked)
        Label2_Click();
}

void frmAbout::Label2_MouseMove()
{
    setTextColour(m_label2, pointedContactColour);
}

void frmAbout::picIcon_MouseMove()
{
    setTextColour(m_label2, contactColour);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

QUrl frmAbout::mailLink() const
{
    // Address and subject go in as parts of their own, so that no character of
    // the address can change what the link does.
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(ProgramSettings::contactAddress());
    // With the label as built, the subject reads "Pelirex Version 2.2".
    link.setQuery(QStringLiteral("subject=Pelirex ") + m_label1->text());
    return link;
}

void frmAbout::Label2_Click()
{
    Desktop::openUrl(mailLink());
}

// The first program that is both found and started ends the search. One that is found but does not
// start is passed over for the next name, and the message appears only when the whole list has
// failed.
void frmAbout::StartSysInfo()
{
    for (const char* name : systemInformationPrograms) {
        const QString path = Desktop::findProgram(QLatin1String(name));
        if (!path.isEmpty() && Desktop::startProgram(path))
            return;
    }
    MessageBox::show(this, QStringLiteral("Les informations système ne sont pas disponibles actuellement"));
}
