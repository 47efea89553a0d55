/*
 * Takes a file copy from its checks to the message about its outcome. The paths are compared, the
 * user is asked about an existing destination, the bytes go to a staged copy, and commit puts that
 * copy in place. The first step that does not give NoError ends the copy, and its value becomes
 * the number shown and returned.
 */
#include "backup/Save.h"

#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "services/StagedCopy.h"
#include "store/CatalogueCopy.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace Save
{

namespace
{

constexpr int progressSteps = 1000;

Error copy(const QString& source, const QString& destination, QWidget* parent)
{
    // Tested before the question, so the user is not asked to replace a file by itself.
    if (CatalogueCopy::isSameFile(source, destination))
        return SameFile;
    if (!FileDialog::replaceAccepted(destination, parent))
        return ReplaceDeclined;
    StagedCopy staged;
    const Error error = stageWithProgress(staged, source, destination, parent);
    // commit runs only after a complete stage; otherwise the stage's own error is passed on.
    return error == NoError ? staged.commit() : error;
}

} // namespace

int ShellCopy(const QString& source, const QString& destination, QWidget* parent)
{
    return ShellFileOp(source, destination, Operation::Copy, parent);
}

int ShellFileOp(const QString& source, const QString& destination, Operation operation, QWidget* parent)
{
    Error error = NoError;
    switch (operation) {
    case Operation::Copy:
        error = copy(source, destination, parent);
        break;
    }
    reportOutcome(error, parent);
    return error;
}

Error stageWithProgress(StagedCopy& copy, const QString& source, const QString& destination, QWidget* parent)
{
    QProgressDialog progress(parent);
    progress.setWindowTitle(MessageBox::programTitle());
    progress.setLabelText(QStringLiteral("Copie de « %1 »...").arg(QFileInfo(source).fileName()));
    progress.setWindowModality(Qt::WindowModal);
    progress.setRange(0, progressSteps);
    return copy.stage(source, destination, [&progress](qint64 copied, qint64 total) {
        // Scaled to thousandths, so sizes beyond the range of int still fit the bar: 3 MB of 12 MB
        // gives 250. std::min holds it at 1000 if more arrives than announced, and a total of zero
        // shows a full bar instead of dividing by zero.
        progress.setValue(total > 0 ? static_cast<int>(std::min(copied, total) * progressSteps / total)
                                    : progressSteps);
        return !progress.wasCanceled();
    });
}

void reportOutcome(int error, QWidget* parent)
{
    MessageBox::show(parent,
                     error == NoError ? QStringLiteral("Fichier copié avec succès")
                                      : QStringLiteral("ERREUR N° ") + QString::number(error),
                     MessageBox::programTitle(), MessageBox::Icon::Information);
}

} // namespace Save
