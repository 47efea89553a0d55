#pragma once

#include <QStringList>

#include <optional>

// The few options of the pelirex command; everything else the program takes
// from its window.
namespace CommandLine
{

struct Reply {
    QString text;
    int exitCode = 0;
    bool isError = false; // printed on the error output
};

// "--help" or "--version" among the arguments: what to print before ending,
// without a window (so it works without a display, before Qt starts).
std::optional<Reply> informationRequested(const QStringList& arguments);
// "--convertir ANCIEN.mdb NOUVEAU.mdb" as the first argument: converts the
// Access file into a new list, without a window; the summary or the reason.
std::optional<Reply> conversionRequested(const QStringList& arguments);
// What is left once Qt has taken its own options (-platform, -style...): any
// argument there is unknown.
std::optional<Reply> unknownArgument(const QStringList& arguments);
// Whether Qt has a screen to start on: a display named by the environment, or a
// platform chosen (QT_QPA_PLATFORM, -platform). Without one, Qt would end the
// program with its own English message before the arguments are looked at.
bool displayAvailable(const QStringList& arguments);

} // namespace CommandLine
