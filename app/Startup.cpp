#include "app/Startup.h"

#include "app/Liste.h"
#include "services/Design.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/ProgramSettings.h"
#include "services/QuitOnSignal.h"
#include "services/ServerWaitWindow.h"
#include "store/CatalogueSession.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int runPelirex(const std::function<void(Liste&)>& listShown)
{
    // From here on a request to stop ends the program, whatever it shows.
    quitOnTerminationSignals();
    const ServerWaitWindow::Installation serverWait;
    QApplication::setOrganizationName(QStringLiteral("Pelirex"));
    QApplication::setApplicationName(QStringLiteral("Pelirex"));
    // Lets the desktop match the window with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelirex.Pelirex"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    // Several programs share a list on a server; the file is one program's at a
    // time, which the catalogue's opening sees to.
    QString problem;
    if (!CatalogueSession::prepare({&ProgramSettings::serverPassword, &ProgramFolder::provideCatalogue},
                                   &problem)) {
        MessageBox::show(nullptr, problem, MessageBox::programTitle(), MessageBox::Icon::Critical);
        return 1;
    }
    Liste liste;
    if (!liste.Form_Load() || terminationRequested())
        return 0;
    Design::centreOnScreen(liste);
    liste.show();
    if (listShown)
        listShown(liste);
    return QApplication::exec();
}
