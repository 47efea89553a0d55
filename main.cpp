#include "app/Liste.h"
#include "backup/ServerSwitch.h"
#include "services/CatalogueLock.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/ProgramSettings.h"
#include "services/QuitOnSignal.h"
#include "store/EngineChoice.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

namespace
{

bool isServerCommand(int argc, char** argv)
{
    return argc > 1 && (qstrcmp(argv[1], "--serveur") == 0 || qstrcmp(argv[1], "--fichier") == 0);
}

// Scripted set-ups run without a screen.
int runServerCommand(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelirex"));
    QCoreApplication::setApplicationName(QStringLiteral("Pelirex"));
    QTextStream input(stdin);
    QTextStream output(stdout);
    return ServerSwitch::commandLine(QCoreApplication::arguments().mid(1), input, output);
}

} // namespace

int main(int argc, char** argv)
{
    if (isServerCommand(argc, argv))
        return runServerCommand(argc, argv);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelirex"));
    QApplication::setApplicationName(QStringLiteral("Pelirex"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    // Several programs share a list on a server; only the file is one program's at a time.
    const bool onServer = EngineChoice::usesServer();
    if (onServer)
        EngineChoice::setServerPassword(ProgramSettings::serverPassword());
    CatalogueLock lock(ProgramFolder::databasePath());
    if (!onServer && !lock.tryLock()) {
        MessageBox::show(nullptr, CatalogueLock::alreadyOpenText(), MessageBox::programTitle(),
                         MessageBox::Icon::Information);
        return 0;
    }
    quitOnTerminationSignals();
    Liste liste;
    if (!liste.Form_Load())
        return 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        liste.move(screen->availableGeometry().center() - liste.rect().center());
    liste.show();
    return QApplication::exec();
}
