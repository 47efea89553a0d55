// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown. Argument: the program folder.
#include "app/Intro.h"
#include "app/Liste.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    ProgramFolder::setPathForTests(QString::fromLocal8Bit(argv[1]));
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    QTextStream out(stdout);
    bool started = false;
    {
        Liste liste;
        started = liste.Form_Load();
        if (started)
            out << "films=" << liste.filmCountText() << '\n';
    }
    for (const MessageBox::Shown& shown : MessageBox::takeShown())
        out << "message=" << shown.title << '|' << QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) << '\n';
    return started ? 0 : 1;
}
