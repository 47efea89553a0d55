#pragma once

#include <QString>
#include <QStringList>

// What the catalogue is: its tables and their fields, as tables.sql describes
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

struct Table {
    static QString films() { return QStringLiteral("Films"); }
    // A single row: the settings row.
    static QString settings() { return QStringLiteral("Données"); }
};

// Fields of the film table.
struct Film {
    // A whole number the database assigns to each new film.
    static QString number() { return QStringLiteral("Numéro"); }
    static QString title() { return QStringLiteral("Titre"); }
    // The running time, "1H45".
    static QString runningTime() { return QStringLiteral("Durée"); }
    static QString cdCount() { return QStringLiteral("Nb CD"); }
    // Extra column 1 to extraColumnCount.
    static QString extra(int column) { return QStringLiteral("col") + QString::number(column); }
    // Every field, in the table's order.
    static QStringList all();
};

// Fields of the settings row.
struct Setting {
    // Extra column i: shown or not ("1", "0"), its caption, its width in twips; all kept as text.
    static QString visible(int column) { return QStringLiteral("visible") + QString::number(column); }
    static QString nom(int column) { return QStringLiteral("nom") + QString::number(column); }
    static QString taille(int column) { return QStringLiteral("taille") + QString::number(column); }
    static QString autre(int column) { return QStringLiteral("autre") + QString::number(column); }
    // The last backup file chosen.
    static QString backupPath() { return QStringLiteral("A"); }
    // Whether the film dialogs show their detail panel.
    static QString detailPanel() { return QStringLiteral("B"); }
    // The current order of the film list.
    static QString sort() { return QStringLiteral("C"); }
    // Every field, in the table's order.
    static QStringList all();
};

// A sort text for the film record set: field names separated by commas, ascending.
QString sortText(const QString& first, const QString& second);
// Titles, ties by running time.
QString byTitles();
// Running times, ties by title.
QString byRunningTimes();

// A table or field name as SQL text, in double quotes.
QString quoted(const QString& name);

} // namespace Catalogue
