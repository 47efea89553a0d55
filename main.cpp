#include "app/Startup.h"
#include "services/CommandLine.h"

#include <QApplication>
#include <QTextStream>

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
    return runPelirex();
}
