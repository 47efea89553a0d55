#include "backup/CatalogueTransfer.h"

#include "backup/CatalogueFile.h"
#include "backup/Save.h"
#include "services/MainListAccess.h"
#include "services/MessageBox.h"
#include "services/StagedCopy.h"
#include "store/CatalogueRows.h"
#include "store/DataControl.h"
#include "store/FailureReason.h"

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
    return liste.Adodc1().Recordset().Update() && liste.Adodc2().Recordset().Update();
}

std::function<void()>& beforeReplace()
{
    static std::function<void()> hook;
    return hook;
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
        if (error == Save::NoError && beforeReplace())
            beforeReplace()();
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
    return liste.Adodc1().engine() == OdbcApi::Engine::Server;
}

// Every film and the settings as one moment of the list on the server.
bool readServerList(MainListAccess& liste, CatalogueRows& rows)
{
    OdbcApi::Connection connection;
    if (!connection.open(liste.Adodc1().connectionText()) || !connection.beginTransaction())
        return false;
    const bool read = readCatalogue(connection, rows);
    connection.rollback();
    return read && rows.settings.size() == 1 && !rows.films.empty();
}

// A backup of the list on a server is an ordinary catalogue file, which opens anywhere.
int backUpServer(MainListAccess& liste, const QString& destination, QWidget* parent)
{
    CatalogueRows rows;
    const QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("DIVX.mdb"));
    if (!scratch.isValid() || !readServerList(liste, rows) || !writeCatalogueFile(file, rows))
        return reported(Save::ServerUnavailable, parent);
    return Save::ShellCopy(file, destination, parent);
}

int backUpFile(MainListAccess& liste, const QString& catalogue, const QString& destination, QWidget* parent)
{
    const CatalogueFileLock lock(liste.Adodc1().connectionText(), CatalogueFileLock::Mode::Shared);
    if (!lock.isHeld())
        return reported(Save::CatalogueBusy, parent);
    return Save::ShellCopy(catalogue, destination, parent);
}

// The list on the server is replaced in one transaction: it is the backup's
// afterwards, or as it was.
int restoreServer(MainListAccess& liste, const QString& staged, QWidget* parent)
{
    CatalogueRows rows;
    if (!readCatalogueFile(staged, rows))
        return reported(Save::NotACatalogue, parent);
    if (!liste.closeCatalogue())
        return reported(Save::CatalogueNotClosed, parent);
    OdbcApi::Connection connection;
    const bool replaced =
        connection.open(liste.Adodc1().connectionText()) && replaceServerCatalogue(connection, rows);
    connection.close();
    QString reason;
    if (!liste.reopenCatalogue(&reason)) {
        reported(Save::ServerUnavailable, parent);
        MessageBox::show(parent, cannotReopenText(reason), MessageBox::programTitle(),
                         MessageBox::Icon::Critical);
        return Save::ServerUnavailable;
    }
    return reported(replaced ? Save::NoError : Save::ServerUnavailable, parent);
}

} // namespace

int backUp(MainListAccess& liste, const QString& catalogue, const QString& destination, QWidget* parent)
{
    // A catalogue that cannot take the settings (read-only medium, full disk) is
    // exactly when a copy is needed most: the file on disk is copied all the same.
    const bool pendingStored = storePendingWrites(liste);
    const int error = onServer(liste) ? backUpServer(liste, destination, parent)
                                      : backUpFile(liste, catalogue, destination, parent);
    if (error == Save::NoError && !pendingStored)
        tellSettingsNotInCopy(parent);
    return error;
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
    // Settings that cannot be stored belong to the list being replaced.
    if (!storePendingWrites(liste)) {
        liste.Adodc1().Recordset().CancelUpdate();
        liste.Adodc2().Recordset().CancelUpdate();
    }
    if (onServer(liste))
        return restoreServer(liste, restored.stagedPath(), parent);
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

void setBeforeReplaceForTests(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}

} // namespace CatalogueTransfer
