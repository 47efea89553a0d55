#include "app/Startup.h"
#include "backup/ServerSwitch.h"

#include <QApplication>
#include <QTextStream>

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
    return runPelirex();
}
