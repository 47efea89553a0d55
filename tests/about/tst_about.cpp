/*
 * Drives the about form as a user would, with clicks, pointer moves and keys, and checks what it
 * shows and what it asks of the desktop. Desktop and MessageBox are put in recording mode before
 * each test, and the tests then take the recorded addresses, programs and messages to compare
 * them. Taking is expected to empty the record, so a later check in the same test sees just what
 * happened since. Each test builds its own form and finds the form's widgets by object name.
 */
#include "about/frmAbout.h"
#include "services/Desktop.h"
#include "services/MessageBox.h"
#include "services/ProgramSettings.h"
#include "tests/support/Captions.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace
{

// Hands the widget a move event directly, with no button held, so the result does not depend on
// where the real pointer is. sendEvent() returns once the event is handled, which lets the caller
// check the colour straight away.
void moveOver(QWidget* widget, QPoint at = QPoint(2, 2))
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// QLabel draws plain text in the WindowText role, so the palette tells the colour without
// rendering anything.
QColor textColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode moves the QStandardPaths writable locations to separate test folders, away from
    // the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test runs this before every test function and again before each data row.
    void init()
    {
        MessageBox::setRecording(true);
        Desktop::setRecording(true);
    }

    void contactLabelOpensTheMailProgramWithTheSubject()
    {
        frmAbout about;
        about.show();
        QLabel* contact = about.label(QStringLiteral("Label2"));
        const QString address = ProgramSettings::contactAddress();
        QCOMPARE(contact->text(), QStringLiteral("E-Mail : ") + address);
        QTest::mouseClick(contact, Qt::LeftButton);
        const auto opened = Desktop::takeOpenedUrls();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toString(),
                 QStringLiteral("mailto:") + address + QStringLiteral("?subject=Pelirex Version 2.2"));
        // The path ends at the question mark: the subject must travel as the query and not become
        // part of the address.
        QCOMPARE(opened.first().path(), address);
        QVERIFY(about.isVisible());

        // Pressed on the label, then released away from it: no click, nothing opens.
        QTest::mousePress(contact, Qt::LeftButton);
        // The point is 40 pixels past the bottom right corner, outside the label, yet the event
        // still goes to the label, as it does for a real drag that began there.
        QTest::mouseRelease(contact, Qt::LeftButton, {},
                            QPoint(contact->width() + 40, contact->height() + 40));
        QVERIFY(Desktop::takeOpenedUrls().isEmpty());
        // Released over the label after a press elsewhere: nothing either.
        QTest::mouseRelease(contact, Qt::LeftButton);
        QVERIFY(Desktop::takeOpenedUrls().isEmpty());
    }

    // Each row pairs an object name with the text expected on it. Label2 has two, one for its
    // caption and one for its tool tip. The credit and the address come from ProgramSettings, so
    // those rows check that the form shows them, not how they are worded.
    void captionsAreAsDesigned_data()
    {
        Captions::addColumns();
        Captions::row("frmAbout", QStringLiteral("À propos..."));
        Captions::row("lblTitle", QStringLiteral("Gestion d'une liste de films"));
        Captions::row("Label1", QStringLiteral("Version 2.2"));
        Captions::row("lblDisclaimer", ProgramSettings::authorCredit());
        Captions::row("Label2", QStringLiteral("E-Mail : ") + ProgramSettings::contactAddress());
        Captions::toolTipRow(
            "Label2",
            QStringLiteral("Cliquez ici pour me poser une question, me donner un avis, une idée..."));
        Captions::row("cmdOK", QStringLiteral("OK"));
        Captions::row("cmdSysInfo", QStringLiteral("&Infos système..."));
    }

    void captionsAreAsDesigned() { Captions::verifyRow(frmAbout()); }

    void backgroundIsTheDesignedPicture()
    {
        frmAbout about;
        QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
        const QImage background = about.label(QStringLiteral("picIcon"))->pixmap().toImage();
        QVERIFY(!background.isNull());
        // Samples the middle of the last row but one: alpha 255 means that the picture is opaque
        // there. The null check has to come first, since a null image has no pixel to read.
        QCOMPARE(background.pixelColor(background.width() / 2, background.height() - 2).alpha(), 255);
    }

    void pointingAtTheContactLabelBrightensIt()
    {
        frmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QLabel* contact = about.label(QStringLiteral("Label2"));
        const QColor dark(0, 0, 192);
        const QColor bright(0, 0, 255);
        QCOMPARE(textColour(contact), dark);
        QCOMPARE(contact->cursor().shape(), Qt::CrossCursor);

        moveOver(contact);
        QCOMPARE(textColour(contact), bright);
        // Passing over the other labels must leave the contact label bright; it goes dark again
        // when the pointer reaches the picture behind them.
        for (const char* other : {"lblTitle", "Label1", "lblDisclaimer"}) {
            QLabel* label = about.label(QLatin1String(other));
            moveOver(label);
            QCOMPARE(textColour(contact), bright);
        }
        moveOver(about.label(QStringLiteral("picIcon")));
        QCOMPARE(textColour(contact), dark);
    }

    void systemInformationProgramIsStartedOrItsAbsenceTold()
    {
        frmAbout about;
        QStringList asked;
        // Stands in for the search of installed programs: it notes each name asked for and finds
        // gnome-system-monitor alone, so the outcome does not depend on the machine.
        Desktop::setProgramFinderForTests([&asked](const QString& name) {
            asked << name;
            return name == QLatin1String("gnome-system-monitor")
                       ? QStringLiteral("/usr/bin/gnome-system-monitor")
                       : QString();
        });
        about.button(QStringLiteral("cmdSysInfo"))->click();
        QCOMPARE(Desktop::takeStartedPrograms(),
                 QStringList{QStringLiteral("/usr/bin/gnome-system-monitor")});
        // hardinfo was tried and not found, and the search stopped at the first program found,
        // since no name was asked for after it.
        QVERIFY(asked.contains(QStringLiteral("hardinfo")));
        QCOMPARE(asked.last(), QStringLiteral("gnome-system-monitor"));
        QVERIFY(MessageBox::takeShown().isEmpty());

        // With nothing to be found, the same button must start no program and show one message
        // instead.
        Desktop::setProgramFinderForTests([](const QString&) { return QString(); });
        about.button(QStringLiteral("cmdSysInfo"))->click();
        QVERIFY(Desktop::takeStartedPrograms().isEmpty());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Les informations système ne sont pas disponibles actuellement"));
        QCOMPARE(shown.first().title, QStringLiteral("Pelirex"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::None);
        QCOMPARE(shown.first().buttons, MessageBox::Buttons::Ok);
    }

    void enterAndEscapeClose_data()
    {
        // Key_Return is the main key and Key_Enter the one on the keypad; Qt tells them apart, so
        // each has its row.
        QTest::addColumn<int>("key");
        QTest::newRow("Entrée") << int(Qt::Key_Return);
        QTest::newRow("Entrée du pavé") << int(Qt::Key_Enter);
        QTest::newRow("Échap") << int(Qt::Key_Escape);
    }

    void enterAndEscapeClose()
    {
        QFETCH(int, key);
        frmAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, static_cast<Qt::Key>(key));
        QVERIFY(!about.isVisible());
        // Closing must be all that the key does: had it pressed the system information button, a
        // program or a message would be on record.
        QVERIFY(Desktop::takeStartedPrograms().isEmpty());
        QVERIFY(MessageBox::takeShown().isEmpty());
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
