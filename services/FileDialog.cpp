/*
 * Asks the user for file names, or answers from a queue while recording. Both ways produce a
 * Reply, whose null file name stands for a cancel, so callers cannot tell them apart. Confirming a
 * replacement is a separate step, which goes through MessageBox.
 */
#include "services/FileDialog.h"

#include "services/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace FileDialog
{

namespace
{

struct Reply {
    QString fileName; // a null string is a cancel
    QString filter;
};

struct Recorder {
    bool recording = false;
    QList<Shown> shown;
    QList<Reply> replies;
};

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

Reply recordedReply(const QString& title, const QString& filter)
{
    recorder().shown.append({title, filter});
    // Replies leave in the order they were queued; an empty queue gives a null name, the same as
    // queueCancel().
    return recorder().replies.isEmpty() ? Reply{} : recorder().replies.takeFirst();
}

// Qt's own dialog, so that its texts come from Qt's French translation.
Reply ask(QFileDialog& dialog)
{
    dialog.setOptions(dialog.options() | QFileDialog::DontUseNativeDialog);
    // A cancelled dialog can still have a file highlighted, so the result code is tested before
    // the selection is read.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

} // namespace

QString getSaveFileName(QWidget* parent, const QString& title, const QString& filter, QString* selectedFilter)
{
    Reply reply;
    if (recorder().recording) {
        reply = recordedReply(title, filter);
    } else {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's dialog would otherwise put its own overwrite question. Here an existing file is
        // returned unasked, and the caller has to go through replaceAccepted() before writing.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        reply = ask(dialog);
    }
    // This runs after a cancel too, and then overwrites the caller's text with a null string.
    if (selectedFilter)
        *selectedFilter = reply.filter;
    return reply.fileName;
}

QString getOpenFileName(QWidget* parent, const QString& title, const QString& filter)
{
    if (recorder().recording)
        return recordedReply(title, filter).fileName;
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return ask(dialog).fileName;
}

bool replaceAccepted(const QString& destination, QWidget* parent)
{
    // isFile() is false for a missing path and for a directory, so neither brings up the question.
    if (!QFileInfo(destination).isFile())
        return true;
    // MessageBox has a recorder of its own: a test must switch that one to recording as well, or
    // this question really appears. With no answer queued there, it counts as No.
    return MessageBox::show(parent,
                            QStringLiteral("Le fichier « %1 » existe déjà.\r\nVoulez-vous le remplacer ?")
                                .arg(destination),
                            QStringLiteral("Confirmer le remplacement du fichier"),
                            MessageBox::Icon::Question,
                            MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes;
}

void setRecording(bool recording)
{
    // Replies queued earlier are lost here, so a test queues its own after this call.
    recorder() = Recorder{};
    recorder().recording = recording;
}

void queueFileName(const QString& fileName, const QString& selectedFilter)
{
    recorder().replies.append({fileName, selectedFilter});
}

void queueCancel()
{
    recorder().replies.append(Reply{});
}

QList<Shown> takeShown()
{
    return std::exchange(recorder().shown, {});
}

} // namespace FileDialog
