#include "app/Liste.h"
#include "services/CatalogueLock.h"
#include "services/CommandLine.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

namespace
{

int answer(const CommandLine::Reply& reply)
{
    QTextStream(reply.isError ? stderr : stdout) << reply.text;
    return reply.exitCode;
}

QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto reply = CommandLine::informationRequested(rawArguments(argc, argv)))
        return answer(*reply);
    QApplication application(argc, argv);
    if (const auto reply = CommandLine::unknownArgument(QCoreApplication::arguments()))
        return answer(*reply);
    QApplication::setOrganizationName(QStringLiteral("Pelirex"));
    QApplication::setApplicationName(QStringLiteral("Pelirex"));
    // Lets the desktop match the window with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelirex.Pelirex"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    QString problem;
    if (!ProgramFolder::provideCatalogue(&problem)) {
        MessageBox::show(nullptr, problem, MessageBox::programTitle(), MessageBox::Icon::Critical);
        return 1;
    }
    CatalogueLock lock(ProgramFolder::databasePath());
    if (!lock.tryLock()) {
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
