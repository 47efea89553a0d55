#pragma once

#include <QString>
#include <QStringList>

// What the catalogue is: its tables and their fields, as schema.sql creates
// them. Every other part of the program names a table or a field through here.
// Field names are matched without regard to case wherever they are looked up.
namespace Catalogue
{

// The user-defined columns kept for each film ("col1" to "col9") and described
// by the settings row ("visible1", "nom1", "taille1" to "...9").
inline constexpr int extraColumnCount = 9;
// The settings table holds one more set of extra-column fields, which the program leaves alone.
inline constexpr int settingsColumnSets = 10;
// The film grid's design columns, one per field of the film table: Numéro,
// Titre, Durée, Nb CD, col1 to col9. The extra columns the user sees follow them.
inline constexpr int designColumnCount = 4 + extraColumnCount;

namespace Table
{
inline QString films()
{
    return QStringLiteral("Films");
}
// A single row: the settings row.
inline QString settings()
{
    return QStringLiteral("Données");
}
} // namespace Table

// Fields of the film table.
namespace Film
{
// A whole number the database assigns to each new film.
inline QString number()
{
    return QStringLiteral("Numéro");
}
inline QString title()
{
    return QStringLiteral("Titre");
}
// The running time, "1H45".
inline QString runningTime()
{
    return QStringLiteral("Durée");
}
inline QString cdCount()
{
    return QStringLiteral("Nb CD");
}
// Extra column 1 to extraColumnCount.
inline QString extra(int column)
{
    return QStringLiteral("col") + QString::number(column);
}
// Every field, in the table's order.
QStringList all();
} // namespace Film

// Fields of the settings row.
namespace Setting
{
// Extra column i: shown or not ("1", "0"), its caption, its width in twips; all kept as text.
inline QString visible(int column)
{
    return QStringLiteral("visible") + QString::number(column);
}
inline QString nom(int column)
{
    return QStringLiteral("nom") + QString::number(column);
}
inline QString taille(int column)
{
    return QStringLiteral("taille") + QString::number(column);
}
inline QString autre(int column)
{
    return QStringLiteral("autre") + QString::number(column);
}
// The last backup file chosen.
inline QString backupPath()
{
    return QStringLiteral("A");
}
// Whether the film dialogs show their detail panel.
inline QString detailPanel()
{
    return QStringLiteral("B");
}
// The current order of the film list.
inline QString sort()
{
    return QStringLiteral("C");
}
// Every field, in the table's order.
QStringList all();
} // namespace Setting

// A sort text for the film record set: field names separated by commas, ascending.
inline QString sortText(const QString& first, const QString& second)
{
    return first + QStringLiteral(", ") + second;
}
// Titles, ties by running time.
inline QString byTitles()
{
    return sortText(Film::title(), Film::runningTime());
}
// Running times, ties by title.
inline QString byRunningTimes()
{
    return sortText(Film::runningTime(), Film::title());
}

// A table or field name as SQL text, in double quotes.
QString quoted(const QString& name);

} // namespace Catalogue
