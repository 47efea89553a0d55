#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

// What the about box asks of the desktop: open a link in its program, find a
// program on this system and start it. Tests switch it to recording (nothing is
// opened or started, each request is kept for reading) and answer the search.
namespace Desktop
{

bool openUrl(const QUrl& url);
// The full path of the program, or an empty text when the system has none.
QString findProgram(const QString& name);
// Starts the program by its path alone: no shell, no arguments.
bool startProgram(const QString& path);

// Test double.
void setRecording(bool recording);
void setProgramFinderForTests(std::function<QString(const QString&)> finder);
QList<QUrl> takeOpenedUrls();
QStringList takeStartedPrograms();

} // namespace Desktop
