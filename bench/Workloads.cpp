#include "bench/Workloads.h"

#include "app/Liste.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"

#include <QFile>
#include <QLineEdit>

// The dialogs are built and driven as a user would, without being shown.
void addFilmAsNewFilmDialog(Liste& liste, const QString& title, const QString& runningTime)
{
    Nouv dialog(liste);
    dialog.PrepareExtraRows();
    dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(title);
    dialog.findChild<QLineEdit*>(QStringLiteral("duree"))->setText(runningTime);
    dialog.Command2_Click();
}

void modifyFilmAsModifyDialog(Liste& liste, const QString& title)
{
    Modif dialog(liste);
    dialog.PrepareExtraRows();
    dialog.fillFromCurrentFilm();
    dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(title);
    dialog.Command2_Click();
}

// The file chosen in the open-file dialog and the summary answered with Yes.
void importFileAsMenuEntry(Liste& liste, const QString& path)
{
    FileDialog::setRecording(true);
    FileDialog::queueFileName(path);
    MessageBox::queueAnswer(MessageBox::Answer::Yes);
    liste.mnuimport_Click();
    MessageBox::takeShown();
}

// The peak resident size of this process image (VmHWM); unlike getrusage's
// figure it does not carry over what the parent held when it started us.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

long peakMemoryKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
