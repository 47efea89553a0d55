#include "backup/CatalogueTransfer.h"

#include "backup/Save.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/StagedCopy.h"
#include "store/AccessConversion.h"
#include "store/CatalogueCopy.h"
#include "store/FailureReason.h"
#include "store/WriteInFlight.h"

#include <QFileInfo>

#include <QDir>
#include <QTemporaryDir>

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
    return liste.catalogue().storePendingChanges();
}

std::function<void()>& beforeReplace()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& beforeReopen()
{
    static std::function<void()> hook;
    return hook;
}

void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Renames the staged file over the catalogue, locked before it gets there.
Save::Error putInPlace(StagedCopy& staged, const CatalogueSession::LockHold& hold)
{
    hold.coverReplacement(staged.stagedPath());
    return staged.commit();
}

// The catalogue is closed, its lock held, and a copy of it kept aside; puts
// that copy back when the restored file cannot be opened.
Save::Error replaceClosedCatalogue(MainListAccess& liste, const CatalogueSession::LockHold& hold,
                                   StagedCopy& restored, const QString& catalogue, QString* keptAside)
{
    StagedCopy previous;
    Save::Error error = Save::NoError;
    {
        // No other program may be in the middle of writing to the file that is
        // replaced: its journal would be played back into the restored list.
        const CatalogueCopy::FileHold exclusive(catalogue);
        error = exclusive.isHeld() ? previous.stage(catalogue, catalogue) : Save::CatalogueBusy;
        if (error == Save::NoError)
            runHook(beforeReplace());
        if (error == Save::NoError)
            error = putInPlace(restored, hold);
    }
    if (error == Save::NoError)
        runHook(beforeReopen());
    if (error != Save::NoError || liste.reopenCatalogue())
        return error;
    if (putInPlace(previous, hold) != Save::NoError) {
        previous.keep();
        *keptAside = previous.stagedPath();
    }
    return Save::RestoredListUnreadable;
}

QString cannotReopenText(const QString& reason)
{
    return QStringLiteral("La liste des films ne peut pas être rouverte :\r\n") +
           FailureReason::explain(reason) + QStringLiteral("\r\nVeuillez relancer le programme.");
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
        return cannotReopenText(reason);
    if (error == Save::RestoredListUnreadable)
        return QStringLiteral(
            "La sauvegarde ne peut pas être ouverte : la liste précédente a été remise en place.");
    return {};
}

void tellSettingsNotInCopy(QWidget* parent)
{
    MessageBox::show(parent,
                     QStringLiteral("Les derniers changements des réglages de la liste (tri, panneau de "
                                    "détail, chemin de sauvegarde) n'ont pas pu être enregistrés :\r\n"
                                    "ils ne figurent pas dans cette copie."),
                     MessageBox::programTitle(), MessageBox::Icon::Information);
}

bool onServer(MainListAccess& liste)
{
    return liste.catalogue().onServer();
}

// A backup is an ordinary catalogue file, which opens anywhere: a whole copy
// made by the catalogue in a scratch folder, then copied to its destination.
int backUpCatalogue(MainListAccess& liste, const QString& catalogue, const QString& destination,
                    QWidget* parent)
{
    if (!onServer(liste) && Save::isSameFile(catalogue, destination))
        return reported(Save::SameFile, parent);
    const QTemporaryDir scratch;
    const QString file = scratch.filePath(QFileInfo(catalogue).fileName());
    if (!scratch.isValid() || !CatalogueCopy::write(liste.catalogue(), file))
        return reported(onServer(liste) ? Save::ServerUnavailable : Save::CatalogueBusy, parent);
    return Save::ShellCopy(file, destination, parent);
}

// The list on the server is replaced in one transaction: it is the backup's
// afterwards, or as it was.
int restoreServer(MainListAccess& liste, const QString& staged, QWidget* parent)
{
    if (!liste.closeCatalogue())
        return reported(Save::CatalogueNotClosed, parent);
    const bool replaced = [&liste, &staged] {
        const WriteInFlight write("La restauration en cours n'a pas eu lieu : la liste du serveur est restée "
                                  "telle qu'avant.");
        return CatalogueCopy::replaceOnServer(liste.catalogue(), staged);
    }();
    QString reason;
    if (!liste.reopenCatalogue(&reason)) {
        reported(Save::ServerUnavailable, parent);
        MessageBox::show(parent, cannotReopenText(reason), MessageBox::programTitle(),
                         MessageBox::Icon::Critical);
        return Save::ServerUnavailable;
    }
    return reported(replaced ? Save::NoError : Save::ServerUnavailable, parent);
}

// What a backup in the Access format became, or why it could not be converted.
struct AccessBackup {
    bool isAccess = false;
    QString told;
};

// A backup kept in the Access format is converted whole before anything is
// replaced; its conversion is what gets checked and restored.
Save::Error wholeCopy(const QString& backup, const QString& catalogue, StagedCopy& restored, QWidget* parent,
                      AccessBackup& access)
{
    if (!QFileInfo(backup).isFile() || !QFileInfo(backup).isReadable())
        return Save::SourceUnreadable;
    const QTemporaryDir scratch;
    const QString whole = scratch.filePath(QFileInfo(backup).fileName());
    access.isAccess = AccessConversion::isAccessFile(backup);
    if (access.isAccess) {
        AccessConversion::Summary summary;
        if (!scratch.isValid() || !AccessConversion::convert(backup, whole, &summary, &access.told))
            return Save::AccessNotConverted;
        access.told = AccessConversion::summaryText(summary);
    } else if (!scratch.isValid() || !CatalogueCopy::copyFile(backup, whole)) {
        return Save::NotACatalogue;
    }
    return Save::stageWithProgress(restored, whole, catalogue, parent);
}

void tellAccessBackup(const AccessBackup& access, int error, QWidget* parent)
{
    if (!access.isAccess || access.told.isEmpty())
        return;
    if (error == Save::AccessNotConverted)
        MessageBox::show(parent, access.told + QStringLiteral("\r\nLa liste actuelle n'a pas été remplacée."),
                         MessageBox::programTitle(), MessageBox::Icon::Critical);
    else if (error == Save::NoError)
        MessageBox::show(parent,
                         QStringLiteral("La sauvegarde au format Access a été convertie :\r\n") + access.told,
                         MessageBox::programTitle(), MessageBox::Icon::Information);
}

} // namespace

int backUp(MainListAccess& liste, const QString& catalogue, const QString& destination, QWidget* parent)
{
    // A catalogue that cannot take the settings (read-only medium, full disk) is
    // exactly when a copy is needed most: the file on disk is copied all the same.
    const bool pendingStored = storePendingWrites(liste);
    const int error = backUpCatalogue(liste, catalogue, destination, parent);
    if (error == Save::NoError && !pendingStored)
        tellSettingsNotInCopy(parent);
    return error;
}

int restore(MainListAccess& liste, const QString& backup, const QString& catalogue, QWidget* parent)
{
    // The very bytes that will replace the catalogue are the ones checked: a
    // whole copy of the backup, whatever journal it arrives with.
    StagedCopy restored;
    AccessBackup access;
    Save::Error error = wholeCopy(backup, catalogue, restored, parent, access);
    if (error == Save::NoError && !CatalogueCopy::isCatalogue(restored.stagedPath()))
        error = Save::NotACatalogue;
    if (error != Save::NoError) {
        reported(error, parent);
        tellAccessBackup(access, error, parent);
        return error;
    }
    // Settings that cannot be stored belong to the list being replaced.
    if (!storePendingWrites(liste))
        liste.catalogue().dropPendingChanges();
    if (onServer(liste)) {
        const int outcome = restoreServer(liste, restored.stagedPath(), parent);
        tellAccessBackup(access, outcome, parent);
        return outcome;
    }
    // No other Pelirex may open the list from its closing until the restored
    // one is open: it would hold the list too, or write into the replaced file.
    const CatalogueSession::LockHold hold = liste.catalogue().holdLock();
    if (!liste.closeCatalogue())
        return reported(Save::CatalogueNotClosed, parent);

    QString keptAside;
    error = replaceClosedCatalogue(liste, hold, restored, catalogue, &keptAside);
    const QString explanation =
        error == Save::NoError ? QString() : recoverFromFailedRestore(liste, error, keptAside);
    reported(error, parent);
    if (!explanation.isEmpty())
        MessageBox::show(parent, explanation, MessageBox::programTitle(), MessageBox::Icon::Critical);
    tellAccessBackup(access, error, parent);
    return error;
}

void setBeforeReplaceForTests(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}

void setBeforeReopenForTests(std::function<void()> hook)
{
    beforeReopen() = std::move(hook);
}

} // namespace CatalogueTransfer
