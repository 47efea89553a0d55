// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown.
// Arguments: the program folder, then optionally
//   "--wait": toggle the sort (a pending settings change), print "ready" and
//             run until asked to stop;
//   "--add PREFIX": add films one after the other through the new-film dialog,
//             printing "saved <title>" once each is reported saved, until killed;
//   "--rename OLD NEW": give the film OLD the title NEW through the modify
//             dialog, printing "renamed" once it is reported saved.
#include "app/Intro.h"
#include "app/Liste.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "services/CatalogueLock.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"
#include "store/EngineChoice.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextStream>

namespace
{

void addFilmsUntilKilled(Liste& liste, const QString& prefix, QTextStream& out)
{
    Nouv dialog(liste);
    dialog.PrepareExtraRows();
    auto* titre = dialog.findChild<QLineEdit*>(QStringLiteral("titre"));
    for (int i = 0;; ++i) {
        const QString title = prefix + QString::number(i);
        titre->setText(title);
        const int before = liste.Adodc1().Recordset().RecordCount();
        dialog.Command3_Click();
        if (liste.Adodc1().Recordset().RecordCount() == before + 1 && MessageBox::takeShown().isEmpty())
            out << "saved " << title << Qt::endl;
    }
}

void rename(Liste& liste, const QString& from, const QString& to, QTextStream& out)
{
    RecordSet& films = liste.Adodc1().Recordset();
    for (int position = 0; position < films.RecordCount(); ++position) {
        if (films.valueAt(position, films.fieldIndex(QStringLiteral("Titre"))) == from)
            films.setCurrentPosition(position);
    }
    Modif dialog(liste);
    dialog.PrepareExtraRows();
    dialog.fillFromCurrentFilm();
    dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(to);
    dialog.Command2_Click();
    if (MessageBox::takeShown().isEmpty())
        out << "renamed" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const bool wait = argc > 2 && QByteArray(argv[2]) == "--wait";
    const bool add = argc > 3 && QByteArray(argv[2]) == "--add";
    const bool renames = argc > 4 && QByteArray(argv[2]) == "--rename";
    ProgramFolder::setPathForTests(QString::fromLocal8Bit(argv[1]));
    // The program settings and the server's password of the test that started this host.
    if (qEnvironmentVariableIsSet("PELIREX_TEST_SETTINGS"))
        EngineChoice::setSettingsFileForTests(qEnvironmentVariable("PELIREX_TEST_SETTINGS"));
    EngineChoice::setServerPassword(qEnvironmentVariable("PELIREX_TEST_SERVER_PASSWORD"));
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    QTextStream out(stdout);
    const auto printMessages = [&out] {
        for (const MessageBox::Shown& shown : MessageBox::takeShown())
            out << "message=" << shown.title << '|'
                << QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) << '\n';
    };
    CatalogueLock lock(ProgramFolder::databasePath());
    if (!EngineChoice::usesServer() && !lock.tryLock()) {
        MessageBox::show(nullptr, CatalogueLock::alreadyOpenText());
        printMessages();
        return 3;
    }
    bool started = false;
    {
        Liste liste;
        started = liste.Form_Load();
        if (started)
            out << "films=" << liste.filmCountText() << '\n';
        if (started && renames)
            rename(liste, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), out);
        if (started && add)
            addFilmsUntilKilled(liste, QString::fromLocal8Bit(argv[3]), out);
        if (started && wait) {
            quitOnTerminationSignals();
            liste.Command7_Click();
            out << "ready" << Qt::endl;
            QApplication::exec();
        }
    }
    printMessages();
    return started ? 0 : 1;
}
