#include "backup/CatalogueTransfer.h"

#include "backup/Save.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/StagedCopy.h"
#include "store/AccessConversion.h"
#include "store/CatalogueCopy.h"

#include <QFileInfo>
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

// The error number the user is shown for what the catalogue says; a step of
// the window's own that failed (NotReplaced) has its number from the window.
Save::Error saveError(CatalogueSession::TransferFailure failure)
{
    using Failure = CatalogueSession::TransferFailure;
    switch (failure) {
    case Failure::None:
    case Failure::NotReplaced:
        break;
    case Failure::ListBusy:
        return Save::CatalogueBusy;
    case Failure::ServerUnavailable:
        return Save::ServerUnavailable;
    case Failure::NotClosed:
        return Save::CatalogueNotClosed;
    case Failure::RestoredUnreadable:
        return Save::RestoredListUnreadable;
    }
    return Save::NoError;
}

// Renames the staged file over the catalogue, locked before it gets there.
Save::Error putInPlace(StagedCopy& staged, const CatalogueSession::LockHold& hold)
{
    hold.coverReplacement(staged.stagedPath());
    return staged.commit();
}

// What a restore asks of the main window: closing the list and opening it
// again; for a list kept in a file, the restored file put in place of the
// catalogue, a copy of the previous one kept aside until the restored list is open.
class WindowSteps final : public CatalogueSession::RestoreSteps
{
public:
    WindowSteps(MainListAccess& liste, StagedCopy& restored, const QString& catalogue)
        : m_liste(liste), m_restored(restored), m_catalogue(catalogue)
    {
    }

    Save::Error error() const { return m_error; }

    bool closeList() override { return m_liste.closeCatalogue(); }
    bool reopenList(QString* error) override { return m_liste.reopenCatalogue(error); }

    bool replaceFile(const CatalogueSession::LockHold& hold) override
    {
        {
            // No other program may be in the middle of writing to the file that is
            // replaced: its journal would be played back into the restored list.
            const CatalogueCopy::FileHold exclusive(m_catalogue);
            m_error = exclusive.isHeld() ? m_previous.stage(m_catalogue, m_catalogue) : Save::CatalogueBusy;
            if (m_error == Save::NoError)
                runHook(beforeReplace());
            if (m_error == Save::NoError)
                m_error = putInPlace(m_restored, hold);
        }
        if (m_error == Save::NoError)
            runHook(beforeReopen());
        return m_error == Save::NoError;
    }

    QString putBackFile(const CatalogueSession::LockHold& hold) override
    {
        if (putInPlace(m_previous, hold) == Save::NoError)
            return {};
        m_previous.keep();
        return m_previous.stagedPath();
    }

private:
    MainListAccess& m_liste;
    StagedCopy& m_restored;
    StagedCopy m_previous;
    const QString m_catalogue;
    Save::Error m_error = Save::NoError;
};

void tellSettingsNotInCopy(QWidget* parent)
{
    MessageBox::show(parent,
                     QStringLiteral("Les derniers changements des réglages de la liste (tri, panneau de "
                                    "détail, chemin de sauvegarde) n'ont pas pu être enregistrés :\r\n"
                                    "ils ne figurent pas dans cette copie."),
                     MessageBox::programTitle(), MessageBox::Icon::Information);
}

// A backup is an ordinary catalogue file, which opens anywhere: a whole copy
// made by the catalogue in a scratch folder, then copied to its destination.
int backUpCatalogue(const CatalogueSession& session, const QString& catalogue, const QString& destination,
                    QWidget* parent)
{
    if (session.keepsListIn(destination))
        return reported(Save::SameFile, parent);
    const QTemporaryDir scratch;
    const QString file = scratch.isValid() ? scratch.filePath(QFileInfo(catalogue).fileName()) : QString();
    const Save::Error error = saveError(session.backUp(file));
    if (error != Save::NoError)
        return reported(error, parent);
    return Save::ShellCopy(file, destination, parent);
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
    const int error = backUpCatalogue(liste.catalogue(), catalogue, destination, parent);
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
    WindowSteps steps(liste, restored, catalogue);
    const CatalogueSession::TransferOutcome outcome = liste.catalogue().restore(restored.stagedPath(), steps);
    error = outcome.failure == CatalogueSession::TransferFailure::NotReplaced ? steps.error()
                                                                              : saveError(outcome.failure);
    reported(error, parent);
    if (!outcome.explanation.isEmpty())
        MessageBox::show(parent, outcome.explanation, MessageBox::programTitle(), MessageBox::Icon::Critical);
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
