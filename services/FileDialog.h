#pragma once

#include <QList>
#include <QString>

class QWidget;

// The save-file dialog of the backup window. Tests switch it to recording:
// nothing is shown, each opening is kept for reading, and queued replies
// (a file name or a cancel) answer in turn; with none queued it is cancelled.
namespace FileDialog
{

struct Shown {
    QString title;
    QString filter;
};

// The chosen file, or a null string when the user cancels.
QString getSaveFileName(QWidget* parent, const QString& title, const QString& filter);

// Test double.
void setRecording(bool recording);
void queueFileName(const QString& fileName);
void queueCancel();
QList<Shown> takeShown();

} // namespace FileDialog
