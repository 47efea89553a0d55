#include "services/FileDialog.h"

#include <QFileDialog>
#include <utility>

namespace FileDialog
{

namespace
{

struct Recorder {
    bool recording = false;
    QList<Shown> shown;
    QList<QString> replies; // a null string is a cancel
};

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

} // namespace

QString getSaveFileName(QWidget* parent, const QString& title, const QString& filter)
{
    if (recorder().recording) {
        recorder().shown.append({title, filter});
        return recorder().replies.isEmpty() ? QString() : recorder().replies.takeFirst();
    }
    // Qt's own dialog, so that its texts come from Qt's French translation.
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void setRecording(bool recording)
{
    recorder() = Recorder{};
    recorder().recording = recording;
}

void queueFileName(const QString& fileName)
{
    recorder().replies.append(fileName);
}

void queueCancel()
{
    recorder().replies.append(QString());
}

QList<Shown> takeShown()
{
    return std::exchange(recorder().shown, {});
}

} // namespace FileDialog
