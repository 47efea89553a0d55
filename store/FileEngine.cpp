#include "store/AccessConversion.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueEngine.h"
#include "store/CatalogueLock.h"
#include "store/CatalogueUpgrade.h"
#include "store/DataControl.h"
#include "store/FailureReason.h"

#include <QDir>
#include <QFileInfo>

namespace
{

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool FileEngine::prepare(const CatalogueSession::OpeningNeeds& needs, QString* problem) const
{
    return !needs.provideFile || needs.provideFile(problem);
}

bool FileEngine::lock(CatalogueSession& session, QString* error)
{
    if (!session.m_lock || !session.m_lock->tryLock()) {
        session.m_lock.reset();
        session.m_openFailure = CatalogueSession::OpenFailure::AlreadyOpen;
        setError(error, CatalogueLock::alreadyOpenText());
        return false;
    }
    return true;
}

bool FileEngine::beforeTables(CatalogueSession& session, QString* error) const
{
    const QString& path = session.m_filePath;
    if (!session.m_lock || session.m_lock->databasePath() != path)
        session.m_lock = std::make_unique<CatalogueLock>(path);
    if (!lock(session, error))
        return false;
    if (AccessConversion::isAccessFile(path) && !convertAccessList(session, error))
        return false;
    // A catalogue left in its earlier form still works inside the program (on a
    // read-only medium, say): its conversion is tried again at the next opening.
    QString& problem = session.m_conversionProblem;
    problem.clear();
    if (CatalogueUpgrade::removeTitleCollation(path, &problem) &&
        CatalogueUpgrade::addLoanTable(path, &problem))
        CatalogueUpgrade::zoneLoanTimes(path, &problem);
    return true;
}

// A list kept in the Access format becomes the program's own, the original
// kept beside it.
bool FileEngine::convertAccessList(CatalogueSession& session, QString* error)
{
    AccessConversion::Summary summary;
    QString kept;
    if (!AccessConversion::convertInPlace(session.m_filePath, &summary, &kept, error)) {
        session.m_lock.reset();
        session.m_openFailure = CatalogueSession::OpenFailure::AccessDatabase;
        return false;
    }
    session.m_accessConversion =
        CatalogueSession::tr("Votre liste de films au format Access a été convertie au format de Pelirex.\r\n"
                             "%1\r\nLe fichier Access d'origine est conservé tel quel sous le nom « %2 ».")
            .arg(AccessConversion::summaryText(summary), QDir::toNativeSeparators(kept));
    // Still held on the folder: locked again, the lock moves to the converted file.
    return lock(session, error);
}

// The loans table came with the conversion at opening, or the conversion said why not.
bool FileEngine::afterTables(CatalogueSession& session, QString* error) const
{
    if (!checkOpenedFile(session, error))
        return false;
    session.m_loans->reload();
    return true;
}

// A folder whose path the connection text cannot carry leaves the file to the
// registration: it must be this program's own file, the one it locked.
bool FileEngine::checkOpenedFile(CatalogueSession& session, QString* error)
{
    OdbcApi::Statement list(session.m_films->connection());
    QString opened;
    if (list.execute(QStringLiteral("PRAGMA database_list")) && list.fetch())
        opened = list.value(2).toString();
    list.release();
    const QString& path = session.m_filePath;
    if (!opened.isEmpty() && QFileInfo(opened).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return true;
    session.closeTables();
    session.m_openFailure = CatalogueSession::OpenFailure::OtherFile;
    setError(error,
             CatalogueSession::tr("La source de données « %1 » désigne le fichier « %2 » et non la liste "
                                  "de ce programme, « %3 » : elle n'a pas été ouverte. Relancez le "
                                  "programme.")
                 .arg(session.m_target.dataSource, QDir::toNativeSeparators(opened),
                      QDir::toNativeSeparators(path)));
    return false;
}

bool FileEngine::keepsListIn(const CatalogueSession& session, const QString& path) const
{
    return CatalogueCopy::isSameFile(session.filePath(), path);
}

CatalogueEngine::TransferFailure FileEngine::backUp(const CatalogueSession& session, const QString& path,
                                                    QString* error) const
{
    return !path.isEmpty() && CatalogueCopy::copyFile(session.filePath(), path, error)
               ? TransferFailure::None
               : TransferFailure::ListBusy;
}

namespace
{

// After a failed restore the catalogue is closed, or open on a file already
// put back: opens the previous list again and says what became of it.
CatalogueSession::TransferOutcome recovered(CatalogueSession::RestoreSteps& steps,
                                            CatalogueSession::TransferFailure failure,
                                            const QString& keptAside)
{
    if (!keptAside.isEmpty())
        return {failure,
                QStringLiteral("La sauvegarde ne peut pas être ouverte et la liste précédente n'a pas pu "
                               "être remise en place.\r\nElle est conservée dans le fichier « %1 ».\r\n"
                               "Veuillez relancer le programme.")
                    .arg(keptAside)};
    QString reason;
    if (!steps.reopenList(&reason))
        return {failure, CatalogueEngine::cannotReopenText(reason)};
    if (failure == CatalogueSession::TransferFailure::RestoredUnreadable)
        return {failure, QStringLiteral("La sauvegarde ne peut pas être ouverte : la liste précédente a été "
                                        "remise en place.")};
    return {failure, {}};
}

} // namespace

CatalogueEngine::TransferOutcome FileEngine::restore(CatalogueSession& session, const QString& /*staged*/,
                                                     CatalogueSession::RestoreSteps& steps) const
{
    // No other Pelirex may open the list from its closing until the restored
    // one is open: it would hold the list too, or write into the replaced file.
    const CatalogueSession::LockHold hold = session.holdLock();
    if (!steps.closeList())
        return {TransferFailure::NotClosed, {}};
    if (!steps.replaceFile(hold))
        return recovered(steps, TransferFailure::NotReplaced, {});
    if (steps.reopenList(nullptr))
        return {};
    return recovered(steps, TransferFailure::RestoredUnreadable, steps.putBackFile(hold));
}

QString FileEngine::refusalDetail(const QString& error) const
{
    return FailureReason::isDriverDiagnostic(error) ? FailureReason::explain(error) : QString();
}
