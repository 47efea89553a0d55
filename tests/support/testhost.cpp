// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown.
// Arguments: the program folder, then optionally "--wait": toggle the sort (a
// pending settings change), print "ready" and run until asked to stop.
#include "app/Intro.h"
#include "app/Liste.h"
#include "services/CatalogueLock.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const bool wait = argc > 2 && QByteArray(argv[2]) == "--wait";
    ProgramFolder::setPathForTests(QString::fromLocal8Bit(argv[1]));
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    QTextStream out(stdout);
    const auto printMessages = [&out] {
        for (const MessageBox::Shown& shown : MessageBox::takeShown())
            out << "message=" << shown.title << '|' << QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) << '\n';
    };
    CatalogueLock lock(ProgramFolder::databasePath());
    if (!lock.tryLock()) {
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
