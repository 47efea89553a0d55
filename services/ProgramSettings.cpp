#include "services/ProgramSettings.h"

#include <QSettings>

namespace ProgramSettings
{

namespace
{

QSettings settings()
{
    return QSettings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"));
}

} // namespace

bool searchPasswordStored()
{
    return settings().value(QStringLiteral("SearchPasswordStored"), false).toBool();
}

QString contactAddress()
{
    return settings()
        .value(QStringLiteral("ContactAddress"), QStringLiteral("contact@pelirex.fr"))
        .toString();
}

QString authorCredit()
{
    return settings()
        .value(QStringLiteral("AuthorCredit"),
               QStringLiteral("L'équipe Pelirex    16/02/2002 https://pelirex.fr"))
        .toString();
}

} // namespace ProgramSettings
