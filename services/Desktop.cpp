/*
 * Passes requests to open links, find programs and start them on to Qt, or diverts them to one
 * shared recorder. While recording, links and programs are stored and reported as successes; the
 * take functions return what was stored and empty the list.
 */
#include "services/Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <utility>

namespace Desktop
{

namespace
{

struct Recorder {
    bool recording = false;
    std::function<QString(const QString&)> finder;
    QList<QUrl> urls;
    QStringList programs;
};

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

} // namespace

bool openUrl(const QUrl& url)
{
    if (recorder().recording) {
        recorder().urls.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

QString findProgram(const QString& name)
{
    // A finder set by a test answers whether or not recording is on.
    if (recorder().finder)
        return recorder().finder(name);
    return QStandardPaths::findExecutable(name);
}

bool startProgram(const QString& path)
{
    if (recorder().recording) {
        recorder().programs.append(path);
        return true;
    }
    return QProcess::startDetached(path, {});
}

void setRecording(bool recording)
{
    // The reset also drops the finder, so setProgramFinderForTests() has to come after this call.
    recorder() = Recorder{};
    recorder().recording = recording;
}

void setProgramFinderForTests(std::function<QString(const QString&)> finder)
{
    recorder().finder = std::move(finder);
}

QList<QUrl> takeOpenedUrls()
{
    return std::exchange(recorder().urls, {});
}

QStringList takeStartedPrograms()
{
    return std::exchange(recorder().programs, {});
}

} // namespace Desktop
