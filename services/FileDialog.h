#pragma once

#include <QList>
#include <QString>

class QWidget;

// The program's file dialogs. Tests switch them to recording:
// nothing is shown, each opening is kept for reading, and queued replies
// (a file name or a cancel) answer in turn; with none queued it is cancelled.
namespace FileDialog
{

struct Shown {
    QString title;
    QString filter;
};

// The chosen file, or a null string when the user cancels; selectedFilter
// receives the filter shown when the file was chosen.
QString getSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        QString* selectedFilter = nullptr);
// An existing file to read, or a null string when the user cancels.
QString getOpenFileName(QWidget* parent, const QString& title, const QString& filter);
// Asks before an existing file is replaced; true when there is none or the user agrees.
bool replaceAccepted(const QString& destination, QWidget* parent);

// Test double.
void setRecording(bool recording);
void queueFileName(const QString& fileName, const QString& selectedFilter = QString());
void queueCancel();
QList<Shown> takeShown();

} // namespace FileDialog
