/*
 * Switches the program between the local list and a server database, for the dialog and the
 * command line alike. useServer joins the database, then stores the password, and only then
 * records the choice; a failure on the way returns its text before the choice is touched.
 * useServer and useFile do not register the data source, so their callers run registerChoice
 * afterwards.
 */
#include "backup/ServerSwitch.h"

#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/ProgramSettings.h"
#include "store/CatalogueSession.h"
#include "store/FailureReason.h"
#include "store/ServerJoin.h"
#include "store/WriteInFlight.h"

namespace ServerSwitch
{

namespace
{

// What the user reads when the database could not become the list; empty when it did.
QString joinFailure(const ServerJoin::Result& result, const ServerAddress& address)
{
    switch (result.outcome) {
    case ServerJoin::Outcome::Joined:
    case ServerJoin::Outcome::Created:
        return {};
    case ServerJoin::Outcome::Unreachable:
        return FailureReason::connectionFailure(result.detail);
    case ServerJoin::Outcome::DriverMissing:
        return result.detail;
    case ServerJoin::Outcome::OtherData:
        return QStringLiteral(
                   "La base « %1 » du serveur contient d'autres données : ce n'est pas une liste de "
                   "films Pelirex.")
            .arg(address.database);
    case ServerJoin::Outcome::HoldsAList:
        return QStringLiteral(
                   "La base « %1 » contient déjà une liste de films : la liste de ce poste n'y a pas "
                   "été envoyée.\r\nChoisissez une base vide.")
            .arg(address.database);
    case ServerJoin::Outcome::Failed:
        break;
    }
    // Reached only by Failed, whose break leaves the switch; the other outcomes have returned
    // their own text.
    return QStringLiteral("La liste n'a pas pu être créée sur le serveur ; la base est restée vide.\r\n") +
           FailureReason::explain(result.detail);
}

} // namespace

QString useServer(const ServerAddress& address, const QString& password, bool sendFileList,
                  const QString& filePath)
{
    // Tested first, so an incomplete address is refused before join is tried.
    if (!address.isComplete())
        return QStringLiteral(
            "Indiquez le serveur, le port, la base et l'utilisateur (sans « ; », « { » ni « } »).");
    // Lives until the function returns, so it spans the join, the keyring and the choice.
    const WriteInFlight write("La liste partagée n'a pas été mise en place sur le serveur : il est resté tel "
                              "qu'avant.");
    const QString failure = joinFailure(ServerJoin::join(address, password, sendFileList, filePath), address);
    if (!failure.isEmpty())
        return failure;
    // Comes before chooseServer: a password that cannot be kept must not leave a server chosen
    // that later starts have no password for.
    if (!ProgramSettings::storeServerPassword(password))
        return QStringLiteral("Le mot de passe n'a pas pu être rangé dans le trousseau du bureau ; la liste "
                              "partagée n'a pas été choisie.");
    CatalogueSession::chooseServer(address, password);
    return {};
}

void useFile()
{
    CatalogueSession::chooseFile();
}

int commandLine(const QStringList& arguments, QTextStream& input, QTextStream& output)
{
    // value(0) gives an empty text for an empty list, so a call without arguments goes on to the
    // usage text instead of reading past the end.
    if (arguments.value(0) == QLatin1String("--fichier")) {
        useFile();
        registerChoice();
        output << "Pelirex utilise la liste de ce poste.\n";
        return 0;
    }
    bool portIsNumber = false;
    // Positions 1 to 4 are host, port, database and user. A missing one reads as empty, and toInt
    // then sets portIsNumber to false.
    const ServerAddress address{arguments.value(1), arguments.value(2).toInt(&portIsNumber),
                                arguments.value(3), arguments.value(4)};
    const bool send = arguments.value(5) == QLatin1String("--envoyer");
    // Six arguments are accepted only when the last is --envoyer. "--serveur h 5432 base moi
    // autre" also has six, but send is false, the limit is five, and the usage text appears rather
    // than the extra word being ignored.
    if (!portIsNumber || !address.isComplete() || arguments.size() > (send ? 6 : 5)) {
        output << "Usage : pelirex --serveur HÔTE PORT BASE UTILISATEUR [--envoyer]\n"
                  "        (le mot de passe est lu sur l'entrée standard)\n"
                  "        pelirex --fichier\n";
        return 2;
    }
    // Read from the input, so the password does not stand in the process list among the arguments.
    const QString failure = useServer(address, input.readLine(), send, ProgramFolder::databasePath());
    if (!failure.isEmpty()) {
        output << failure << '\n';
        return 1;
    }
    registerChoice();
    output << "Pelirex utilise la liste partagée « " << address.database << " » sur " << address.host
           << ".\n";
    return 0;
}

bool registerChoice()
{
    return CatalogueSession::registerChoice(ProgramFolder::databasePath());
}

void offerFileAfterFailedStart(QWidget* parent, const QString& reason)
{
    const auto answer = MessageBox::show(
        parent,
        QStringLiteral("La liste partagée sur le serveur n'a pas pu être ouverte :\r\n") + reason +
            QStringLiteral(
                "\r\n\r\nRevenir à la liste de ce poste ? (Vous pourrez choisir le serveur à nouveau "
                "par Options, Liste partagée sur un serveur.)"),
        QStringLiteral("Liste partagée"), MessageBox::Icon::Critical, MessageBox::Buttons::YesNo);
    // Any answer but Yes leaves the server chosen.
    if (answer != MessageBox::Answer::Yes)
        return;
    // This changes the choice and its registration but opens no list, hence the request to start
    // the program again.
    useFile();
    registerChoice();
    MessageBox::show(parent, QStringLiteral("Relancez le programme pour ouvrir la liste de ce poste."),
                     QStringLiteral("Liste partagée"), MessageBox::Icon::Information);
}

} // namespace ServerSwitch
