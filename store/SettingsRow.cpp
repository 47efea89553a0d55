/*
 * Translates the text fields of the settings row into typed values and back: extra columns, grid
 * widths, backup path, detail panel and sort order. Each access goes straight to m_settings under
 * a field name from Catalogue::Setting. The typed readers give nothing, or false, for text they do
 * not recognise, and leave the default to the caller.
 */
#include "store/SettingsRow.h"

#include <cmath>

#include "store/RecordSet.h"

namespace
{

// These letters are what the row stores, compared exactly and with case; changing one makes rows
// already written unrecognised.
const QString detailShown = QStringLiteral("v");
const QString detailHidden = QStringLiteral("i");
const QString sortByTitles = QStringLiteral("T");
const QString sortByRunningTimes = QStringLiteral("D");

// Blank text is no number, which keeps it apart from a written 0. Spaces around are ignored, and
// the decimal sign is a point whatever the locale.
std::optional<double> number(const QString& text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    return isNumber ? std::optional(value) : std::nullopt;
}

} // namespace

QString SettingsRow::text(const QString& field) const
{
    return m_settings.field(field);
}

QString SettingsRow::visible(int column, bool* ok) const
{
    return m_settings.field(Catalogue::Setting::visible(column), ok);
}

QString SettingsRow::nom(int column, bool* ok) const
{
    return m_settings.field(Catalogue::Setting::nom(column), ok);
}

QString SettingsRow::taille(int column, bool* ok) const
{
    return m_settings.field(Catalogue::Setting::taille(column), ok);
}

// All three fields are read before the verdict, so entry is changed even when the result is false.
// A null text fails, an empty one passes.
bool SettingsRow::readExtraColumn(int column, ExtraColumnSetting& entry) const
{
    bool readNom = false;
    bool readTaille = false;
    bool readVisible = false;
    entry.nom = nom(column, &readNom);
    entry.taille = taille(column, &readTaille);
    entry.visible = visible(column, &readVisible);
    return readNom && readTaille && readVisible && !entry.nom.isNull() && !entry.taille.isNull() &&
           !entry.visible.isNull();
}

// Each field is written even if an earlier one failed; after false, some of them may be stored.
bool SettingsRow::writeExtraColumn(int column, bool active, const QString& nom, const QString& taille)
{
    const bool wroteVisible = m_settings.setField(Catalogue::Setting::visible(column),
                                                  active ? QStringLiteral("1") : QStringLiteral("0"));
    const bool wroteNom = m_settings.setField(Catalogue::Setting::nom(column), nom);
    const bool wroteTaille = m_settings.setField(Catalogue::Setting::taille(column), taille);
    return wroteVisible && wroteNom && wroteTaille;
}

// Any number but 0 shows the column, and text that is no number gives nothing rather than false.
// The two readers below differ: "2" is shown here and ticked in the column dialog, yet not offered
// in the film dialogs.
std::optional<bool> SettingsRow::shownInGrid(const QString& visible)
{
    bool isNumber = false;
    const float value = visible.trimmed().toFloat(&isNumber);
    return isNumber ? std::optional(value != 0.0F) : std::nullopt;
}

// Exactly 1 is needed; an empty optional compares unequal, so other text gives false.
bool SettingsRow::offeredInFilmDialogs(const QString& visible)
{
    return number(visible) == 1.0;
}

bool SettingsRow::tickedInColumnDialog(const QString& visible)
{
    const std::optional<double> value = number(visible);
    return value && *value != 0.0;
}

std::optional<float> SettingsRow::gridWidth(QStringView taille)
{
    // Compared before the rounding to single precision, which would bring 2^24 + 1 down to 2^24.
    bool isNumber = false;
    const double twips = taille.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(twips) || twips < 0 || twips > maximumWidthTwips)
        return std::nullopt;
    return static_cast<float>(twips);
}

QString SettingsRow::backupPath() const
{
    return text(Catalogue::Setting::backupPath());
}

void SettingsRow::setBackupPath(const QString& path)
{
    m_settings.setField(Catalogue::Setting::backupPath(), path);
}

bool SettingsRow::detailPanelShown() const
{
    return text(Catalogue::Setting::detailPanel()) == detailShown;
}

// Not the opposite of detailPanelShown: with any other text in the field, both are false.
bool SettingsRow::detailPanelHidden() const
{
    return text(Catalogue::Setting::detailPanel()) == detailHidden;
}

void SettingsRow::setDetailPanelShown(bool shown)
{
    m_settings.setField(Catalogue::Setting::detailPanel(), shown ? detailShown : detailHidden);
}

std::optional<SortOrder> SettingsRow::sortOrder() const
{
    const QString value = text(Catalogue::Setting::sort());
    if (value == sortByTitles)
        return SortOrder::ByTitles;
    if (value == sortByRunningTimes)
        return SortOrder::ByRunningTimes;
    return std::nullopt;
}

bool SettingsRow::setSortOrder(SortOrder order)
{
    // Any order but ByTitles is stored as running times, so a new SortOrder value needs its own
    // letter here and in sortOrder.
    return m_settings.setField(Catalogue::Setting::sort(),
                               order == SortOrder::ByTitles ? sortByTitles : sortByRunningTimes);
}
