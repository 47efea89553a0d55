// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown.
// Arguments: the program folder, then optionally
//   "--wait": toggle the sort (a pending settings change), print "ready" and
//             run until asked to stop;
//   "--add PREFIX": add films one after the other through the new-film dialog,
//             printing "saved <title>" once each is reported saved, until killed.
#include "app/Intro.h"
#include "app/Liste.h"
#include "editing/Nouv.h"
#include "services/CatalogueLock.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"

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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const bool wait = argc > 2 && QByteArray(argv[2]) == "--wait";
    const bool add = argc > 3 && QByteArray(argv[2]) == "--add";
    ProgramFolder::setPathForTests(QString::fromLocal8Bit(argv[1]));
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    QTextStream out(stdout);
    const auto printMessages = [&out] {
        for (const MessageBox::Shown& shown : MessageBox::takeShown())
            out << "message=" << shown.title << '|'
                << QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) << '\n';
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
