/*
 * Answers the command-line options that need no window. The three functions that return an
 * optional Reply give the text, the exit code and the output to use, or nothing when the program
 * should carry on. They print nothing themselves. The argument list is expected to start with the
 * program's name, so the user's own words begin at index 1.
 */
#include "services/CommandLine.h"

#include "store/AccessConversion.h"

namespace CommandLine
{

std::optional<Reply> informationRequested(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1)) {
        // The first match wins, wherever it stands: "-v --help" gives the version. PELIREX_VERSION
        // must be a string literal, since it is joined to its neighbours at compile time.
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return Reply{QStringLiteral("Pelirex " PELIREX_VERSION "\n")};
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Reply{
                QStringLiteral("Utilisation : pelirex [OPTION]\n"
                               "Tient la liste de vos films sur CD.\n"
                               "\n"
                               "  -h, --help     affiche cette aide et quitte\n"
                               "  -v, --version  affiche la version et quitte\n"
                               "  --serveur HÔTE PORT BASE UTILISATEUR [--envoyer]\n"
                               "                 prend la liste partagée de cette base d'un serveur\n"
                               "                 PostgreSQL (mot de passe lu sur l'entrée standard) ;\n"
                               "                 --envoyer y copie d'abord la liste du fichier\n"
                               "  --fichier      revient à la liste dans un fichier\n"
                               "  --convertir ANCIEN.mdb NOUVEAU.mdb\n"
                               "                 convertit une liste tenue au format Access (Jet 3, Jet 4)\n"
                               "                 en une nouvelle liste Pelirex, sans fenêtre ; l'ancien\n"
                               "                 fichier n'est pas modifié\n"
                               "\n"
                               "La liste est le fichier DIVX.mdb du dossier du programme quand ce dossier\n"
                               "en contient un et peut être écrit ; sinon, chaque utilisateur a la sienne\n"
                               "dans ~/.local/share/Pelirex/Pelirex.\n")};
    }
    return std::nullopt;
}

std::optional<Reply> conversionRequested(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("--convertir"))
        return std::nullopt;
    // Four entries: the program's name, the option and the two files. A path with an unquoted
    // space arrives as two arguments and ends here too.
    if (arguments.size() != 4)
        return Reply{
            QStringLiteral("pelirex : --convertir attend deux fichiers : l'ancienne liste (Access) et la "
                           "nouvelle\nUtilisation : pelirex --convertir ANCIEN.mdb NOUVEAU.mdb\n"),
            1, true};
    AccessConversion::Summary summary;
    QString error;
    // Messages from the conversion may use "\r\n" line ends; a terminal gets plain "\n".
    if (!AccessConversion::convertToNewFile(arguments.at(2), arguments.at(3), &summary, &error))
        return Reply{error.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n'), 1,
                     true};
    // arg applies only to the literal beside it, before the texts are joined, so a "%1" inside the
    // summary stays as it is.
    QString text = AccessConversion::summaryText(summary) +
                   QStringLiteral("\r\nNouvelle liste : « %1 ».\r\n").arg(arguments.at(3));
    return Reply{text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))};
}

// Any remaining argument counts as unknown, but only the first is named. The exit code 2 tells
// this mistake from a failed conversion, which gives 1.
std::optional<Reply> unknownArgument(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return Reply{QStringLiteral("pelirex : argument inconnu « %1 »\n"
                                "Essayez « pelirex --help » pour en savoir plus.\n")
                     .arg(arguments.at(1)),
                 2, true};
}

bool displayAvailable(const QStringList& arguments)
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // A variable that is set but empty counts as absent. Only its presence is tested, not
        // whether the display answers.
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return arguments.contains(QLatin1String("-platform")) || arguments.contains(QLatin1String("--platform"));
}

} // namespace CommandLine
