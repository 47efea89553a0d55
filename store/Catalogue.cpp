/*
 * Builds the compound names from the header's single ones: full field lists, two-field sort texts
 * and quoted SQL names.
 */
#include "store/Catalogue.h"

namespace Catalogue
{

QStringList Film::all()
{
    QStringList names{number(), title(), runningTime(), cdCount()};
    for (int column = 1; column <= extraColumnCount; ++column)
        names << extra(column);
    return names;
}

QStringList Setting::all()
{
    QStringList names;
    // Fields interleave by column (visible1, nom1, taille1, visible2...), up to the tenth set;
    // autre1 to autre10 follow them all.
    for (int column = 1; column <= settingsColumnSets; ++column)
        names << visible(column) << nom(column) << taille(column);
    for (int column = 1; column <= settingsColumnSets; ++column)
        names << autre(column);
    return names << backupPath() << detailPanel() << sort();
}

QString sortText(const QString& first, const QString& second)
{
    return first + QStringLiteral(", ") + second;
}

QString byTitles()
{
    return sortText(Film::title(), Film::runningTime());
}

QString byRunningTimes()
{
    return sortText(Film::runningTime(), Film::title());
}

QString quoted(const QString& name)
{
    QString text = name;
    // Doubling an inner quote keeps it from ending the SQL name early: a"b becomes "a""b".
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace Catalogue
