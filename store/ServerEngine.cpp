#include "store/CatalogueCopy.h"
#include "store/CatalogueEngine.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/FailureReason.h"
#include "store/ServerJoin.h"
#include "store/WriteInFlight.h"

bool ServerEngine::prepare(const CatalogueSession::OpeningNeeds& needs, QString* /*problem*/) const
{
    if (needs.serverPassword)
        EngineChoice::setServerPassword(needs.serverPassword());
    return true;
}

// A list made before loans existed gets their table here; the times earlier
// versions wrote without a zone get theirs; a list set up by an earlier
// version gets what the server keeps of its rules. Without them the list works.
bool ServerEngine::afterTables(CatalogueSession& session, QString* /*error*/) const
{
    openLoans(session);
    keepRules(session);
    return true;
}

void ServerEngine::openLoans(CatalogueSession& session)
{
    QString reason;
    OdbcApi::Connection& connection = session.m_films->connection();
    FilmLoans& loans = *session.m_loans;
    const bool read = loans.reload();
    if (!read && !FilmLoans::addTableOnServer(connection, &reason)) {
        session.m_conversionProblem =
            CatalogueSession::tr("La table des prêts n'a pas pu être ajoutée à la liste du serveur : les "
                                 "prêts ne peuvent pas y être notés.\r\n\r\nDétail technique : %1")
                .arg(reason);
        return;
    }
    bool zoned = false;
    if (!FilmLoans::zoneTimesOnServer(connection, &reason, &zoned))
        session.m_conversionProblem =
            CatalogueSession::tr(
                "Les dates des prêts de la liste du serveur n'ont pas pu recevoir leur fuseau "
                "horaire : elles sont lues à l'heure de cet ordinateur.\r\n\r\nDétail "
                "technique : %1")
                .arg(reason);
    if (zoned || !read)
        loans.reload();
}

// Without its rules, the list is read again at every refresh.
void ServerEngine::keepRules(CatalogueSession& session)
{
    QString reason;
    if (ServerJoin::keepRules(session.m_films->connection(), &reason))
        return;
    session.m_conversionProblem =
        CatalogueSession::tr("Les règles de la liste partagée (le dernier film gardé, les droits des membres "
                             "de la maison) n'ont pas pu être ajoutées sur le serveur : seul le compte qui a "
                             "installé la liste peut le faire.\r\n\r\nDétail technique : %1")
            .arg(reason);
}

QString ServerEngine::description(const CatalogueTarget& target) const
{
    return QStringLiteral("« %1 » sur %2").arg(target.server.database, target.server.host);
}

CatalogueEngine::TransferFailure ServerEngine::backUp(const CatalogueSession& session, const QString& path,
                                                      QString* error) const
{
    return !path.isEmpty() && CatalogueCopy::copyServerList(session, path, error)
               ? TransferFailure::None
               : TransferFailure::ServerUnavailable;
}

// The list on the server is replaced in one transaction: it is the backup's
// afterwards, or as it was.
CatalogueEngine::TransferOutcome ServerEngine::restore(CatalogueSession& session, const QString& staged,
                                                       CatalogueSession::RestoreSteps& steps) const
{
    if (!steps.closeList())
        return {TransferFailure::NotClosed, {}};
    const bool replaced = [&session, &staged] {
        const WriteInFlight write("La restauration en cours n'a pas eu lieu : la liste du serveur est restée "
                                  "telle qu'avant.");
        return CatalogueCopy::replaceOnServer(session, staged);
    }();
    QString reason;
    if (!steps.reopenList(&reason))
        return {TransferFailure::ServerUnavailable, cannotReopenText(reason)};
    return {replaced ? TransferFailure::None : TransferFailure::ServerUnavailable, {}};
}

QString ServerEngine::failedStartReason(const QString& openError) const
{
    if (!ServerJoin::driverInstalled())
        return ServerJoin::driverMissingText();
    return openError.isEmpty() ? QStringLiteral("La base du serveur n'est pas une liste de films Pelirex.")
                               : FailureReason::explain(openError);
}

// On a shared list the catalogue's own reasons (someone else changed the film
// meanwhile) are said too.
QString ServerEngine::refusalDetail(const QString& error) const
{
    return FailureReason::isDriverDiagnostic(error) ? FailureReason::explain(error) : error;
}
