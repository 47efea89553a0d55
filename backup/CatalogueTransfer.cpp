#include "backup/CatalogueTransfer.h"

#include "backup/CatalogueFile.h"
#include "backup/Save.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/StagedCopy.h"
#include "store/DataControl.h"
#include "store/FailureReason.h"

namespace CatalogueTransfer
{

namespace
{

int reported(int error, QWidget* parent)
{
    Save::reportOutcome(error, parent);
    return error;
}

bool storePendingWrites(MainListAccess& liste)
{
    return liste.Adodc1().Recordset().Update() && liste.Adodc2().Recordset().Update();
}

// The catalogue is closed and a copy of it kept aside; puts that copy back when
// the restored file cannot be opened.
Save::Error replaceClosedCatalogue(MainListAccess& liste, StagedCopy& restored, const QString& catalogue,
                                   QString* keptAside)
{
    StagedCopy previous;
    Save::Error error = Save::NoError;
    {
        // No other program may be in the middle of writing to the file that is
        // replaced: its journal would be played back into the restored list.
        const CatalogueFileLock exclusive(liste.Adodc1().connectionText(),
                                          CatalogueFileLock::Mode::Exclusive);
        error = exclusive.isHeld() ? previous.stage(catalogue, catalogue) : Save::CatalogueBusy;
        if (error == Save::NoError)
            error = restored.commit();
    }
    if (error != Save::NoError || liste.reopenCatalogue())
        return error;
    if (previous.commit() != Save::NoError) {
        previous.keep();
        *keptAside = previous.stagedPath();
    }
    return Save::RestoredListUnreadable;
}

// After a failed restore the catalogue is closed, or open on a file already put
// back: opens the previous list again and says what became of it.
QString recoverFromFailedRestore(MainListAccess& liste, Save::Error error, const QString& keptAside)
{
    if (!keptAside.isEmpty())
        return QStringLiteral("La sauvegarde ne peut pas être ouverte et la liste précédente n'a pas pu être "
                              "remise en place.\r\nElle est conservée dans le fichier « %1 ».\r\n"
                              "Veuillez relancer le programme.")
            .arg(keptAside);
    QString reason;
    if (!liste.reopenCatalogue(&reason))
        return QStringLiteral("La liste des films ne peut pas être rouverte :\r\n") +
               FailureReason::explain(reason) + QStringLiteral("\r\nVeuillez relancer le programme.");
    if (error == Save::RestoredListUnreadable)
        return QStringLiteral(
            "La sauvegarde ne peut pas être ouverte : la liste précédente a été remise en place.");
    return {};
}

} // namespace

int backUp(MainListAccess& liste, const QString& catalogue, const QString& destination, QWidget* parent)
{
    if (!storePendingWrites(liste))
        return reported(Save::PendingWritesNotStored, parent);
    const CatalogueFileLock lock(liste.Adodc1().connectionText(), CatalogueFileLock::Mode::Shared);
    if (!lock.isHeld())
        return reported(Save::CatalogueBusy, parent);
    return Save::ShellCopy(catalogue, destination, parent);
}

int restore(MainListAccess& liste, const QString& backup, const QString& catalogue, QWidget* parent)
{
    // The very bytes that will replace the catalogue are the ones checked.
    StagedCopy restored;
    Save::Error error = Save::stageWithProgress(restored, backup, catalogue, parent);
    if (error == Save::NoError && !isPelirexCatalogue(restored.stagedPath()))
        error = Save::NotACatalogue;
    if (error != Save::NoError)
        return reported(error, parent);
    if (!liste.closeCatalogue())
        return reported(Save::CatalogueNotClosed, parent);

    QString keptAside;
    error = replaceClosedCatalogue(liste, restored, catalogue, &keptAside);
    const QString explanation =
        error == Save::NoError ? QString() : recoverFromFailedRestore(liste, error, keptAside);
    reported(error, parent);
    if (!explanation.isEmpty())
        MessageBox::show(parent, explanation, MessageBox::programTitle(), MessageBox::Icon::Critical);
    return error;
}

} // namespace CatalogueTransfer
