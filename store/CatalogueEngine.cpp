/*
 * Picks the engine that serves a target, and words the message for a list that cannot be reopened.
 */
#include "store/CatalogueEngine.h"

#include "store/FailureReason.h"

const CatalogueEngine& CatalogueEngine::forTarget(const CatalogueTarget& target)
{
    // Static, so the returned reference outlives the call.
    static const FileEngine file;
    static const ServerEngine server;
    if (target.engine == OdbcApi::Engine::Server)
        return server;
    return file;
}

QString CatalogueEngine::cannotReopenText(const QString& reason)
{
    return QStringLiteral("La liste des films ne peut pas être rouverte :\r\n") +
           FailureReason::explain(reason) + QStringLiteral("\r\nVeuillez relancer le programme.");
}
