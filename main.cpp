/*
 * Decides from the arguments how the program runs, from the lightest answer to the full window.
 * Information and conversion requests are answered before any Qt application object exists, server
 * commands get a QCoreApplication, and only what is left creates a QApplication and enters
 * runPelirex. A step that handles the arguments returns its exit code at once.
 */
#include "app/Startup.h"
#include "backup/ServerSwitch.h"
#include "services/CommandLine.h"

#include <QApplication>
#include <QTextStream>

namespace
{

bool isServerCommand(int argc, char** argv)
{
    // Only the first argument counts; argc is tested first so that argv[1] is read only when
    // present.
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
    const QStringList arguments = rawArguments(argc, argv);
    if (const auto reply = CommandLine::informationRequested(arguments))
        return answer(*reply);
    if (const auto reply = CommandLine::conversionRequested(arguments))
        return answer(*reply);
    if (isServerCommand(argc, argv))
        return runServerCommand(argc, argv);
    // Without a screen Qt could not start anyway, so none of its options can
    // be meant: every argument is judged here, in French.
    if (!CommandLine::displayAvailable(arguments)) {
        if (const auto reply = CommandLine::unknownArgument(arguments))
            return answer(*reply);
    }
    QApplication application(argc, argv);
    // QApplication has removed the options Qt recognises, so only what is left is judged here.
    if (const auto reply = CommandLine::unknownArgument(QCoreApplication::arguments()))
        return answer(*reply);
    return runPelirex();
}
