/*
 * Turns a driver's diagnostic into a French sentence for the user. classify looks for bracketed
 * SQLSTATE codes and known phrases, and the first test that matches decides the kind; sentence
 * words it; explain and connectionFailure put the driver's text behind it. Both of these expect a
 * raw diagnostic: a text already explained still holds its bracketed state and would be explained
 * twice.
 */
#include "store/FailureReason.h"

#include <QRegularExpression>

namespace FailureReason
{

namespace
{

const QRegularExpression& driverRecord()
{
    // Five capitals or digits in brackets: "[HY000]" counts, while a bracketed name of another
    // length or with small letters does not.
    static const QRegularExpression record(QStringLiteral("\\[([0-9A-Z]{5})\\]"));
    return record;
}

bool hasState(const QString& diagnostic, std::initializer_list<const char*> states)
{
    // A diagnostic may chain several records, so the search goes on past a first state that is not
    // wanted.
    auto records = driverRecord().globalMatch(diagnostic);
    while (records.hasNext()) {
        const QString state = records.next().captured(1);
        for (const char* wanted : states) {
            if (state == QLatin1String(wanted))
                return true;
        }
    }
    return false;
}

bool says(const QString& diagnostic, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (diagnostic.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// The order of the tests decides when several would match: a "could not connect" text that also
// says "the database system is starting up" is Starting, because that test comes before the one
// for Unreachable. Moving a test, or adding a broad phrase to an early one, can change the kind of
// texts that a later test catches now.
Kind classify(const QString& diagnostic)
{
    // SQLSTATE classes: 25006 read-only transaction, 53100 disk full, 55P03 lock
    // not available, 40001 and 40P01 conflicts between writers, 28xxx refused login.
    if (hasState(diagnostic, {"28000", "28P01"}) ||
        says(diagnostic, {"password authentication failed", "authentication failed", "access denied"}))
        return Kind::PasswordRefused;
    // A server's own words; its states are too broad to tell these apart.
    if (says(diagnostic, {"server closed the connection", "terminating connection", "could not send data",
                          "no connection to the server", "connection to server was lost", "connection lost",
                          "Could not send Query", "connection is dead"}) ||
        hasState(diagnostic, {"08S01", "08003"}))
        return Kind::ConnectionLost;
    // 57P03: the server cannot take connections now.
    if (hasState(diagnostic, {"57P03"}) ||
        says(diagnostic, {"the database system is starting up", "not yet accepting connections",
                          "the database system is shutting down", "the database system is in recovery"}))
        return Kind::Starting;
    if (says(diagnostic,
             {"could not connect", "Connection refused", "could not translate host", "Is the server running",
              "timeout expired", "Network is unreachable", "No route to host"}))
        return Kind::Unreachable;
    // "FATAL: database "x" does not exist" is NoDatabase. "ERROR: relation "films" does not exist"
    // is NotACatalogue, and stays so if the text also mentions a database.
    if (says(diagnostic, {"does not exist"}) && says(diagnostic, {"ERROR:", "FATAL:"}))
        return says(diagnostic, {"database"}) && !says(diagnostic, {"relation", "column"})
                   ? Kind::NoDatabase
                   : Kind::NotACatalogue;
    // The "for" separates this from the next test: "permission denied for table films" stops here,
    // while a bare "access permission denied" goes on to ReadOnly.
    if (hasState(diagnostic, {"42501"}) || says(diagnostic, {"permission denied for"}))
        return Kind::NotAllowed;
    if (hasState(diagnostic, {"25006"}) ||
        says(diagnostic, {"readonly database", "read-only", "read only", "access permission denied"}))
        return Kind::ReadOnly;
    if (hasState(diagnostic, {"53100"}) || says(diagnostic, {"disk is full", "no space left"}))
        return Kind::DiskFull;
    if (hasState(diagnostic, {"55P03", "40001", "40P01"}) ||
        says(diagnostic, {"database is locked", "table is locked", "database is busy"}))
        return Kind::Busy;
    return Kind::Other;
}

QString sentence(Kind kind)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added without a sentence.
    switch (kind) {
    case Kind::ReadOnly:
        return QStringLiteral("La liste de films est en lecture seule : le fichier ou le support qui la "
                              "porte n'accepte aucune écriture.");
    case Kind::DiskFull:
        return QStringLiteral("Le disque est plein : libérez de la place, puis recommencez.");
    case Kind::Busy:
        return QStringLiteral("Un autre programme est en train d'écrire dans la liste de films : "
                              "recommencez dans un instant.");
    case Kind::PasswordRefused:
        return QStringLiteral("Le nom d'utilisateur ou le mot de passe a été refusé.");
    case Kind::Unreachable:
        return QStringLiteral("Le serveur est injoignable : vérifiez qu'il est allumé et que son adresse "
                              "et son port sont les bons.");
    case Kind::Starting:
        return QStringLiteral("Le serveur est en train de démarrer ou de s'arrêter : recommencez dans un "
                              "instant.");
    case Kind::ConnectionLost:
        return QStringLiteral("La connexion au serveur a été perdue.");
    case Kind::NoDatabase:
        return QStringLiteral("Cette base n'existe pas sur le serveur.");
    case Kind::NotACatalogue:
        return QStringLiteral("Cette base du serveur ne contient pas une liste de films Pelirex.");
    case Kind::NotAllowed:
        return QStringLiteral(
            "Cet utilisateur n'a pas le droit de lire ou d'écrire la liste sur le serveur.");
    case Kind::Other:
        break;
    }
    return {};
}

QString explain(const QString& diagnostic)
{
    if (!isDriverDiagnostic(diagnostic))
        return diagnostic;
    QString reason = sentence(classify(diagnostic));
    // Other has no sentence, so a general refusal stands in. "[HY000] database is locked" keeps
    // the sentence for Busy.
    if (reason.isEmpty())
        reason = QStringLiteral("La base de données a refusé l'opération.");
    return reason + QStringLiteral("\r\n\r\nDétail technique : ") + diagnostic;
}

QString connectionFailure(const QString& diagnostic)
{
    switch (classify(diagnostic)) {
    case Kind::PasswordRefused:
    case Kind::NoDatabase:
    case Kind::NotACatalogue:
    case Kind::NotAllowed:
        // These four kinds come from a server that answered, so the reason can stand first on its
        // own. Without a driver record explain would add no reason, so such a text takes the
        // general heading below.
        if (isDriverDiagnostic(diagnostic))
            return explain(diagnostic);
        break;
    default:
        break;
    }
    return QStringLiteral("Le serveur n'a pas pu être joint :\r\n") + explain(diagnostic);
}

bool isDriverDiagnostic(const QString& text)
{
    return driverRecord().match(text).hasMatch();
}

} // namespace FailureReason
