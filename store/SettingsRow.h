#pragma once

#include "store/Catalogue.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

class RecordSet;

// The texts of one extra column exactly as read from the settings row; each
// reader converts them where it needs a flag or a number.
struct ExtraColumnSetting {
    QString visible;
    QString nom;
    QString taille;
};
using ExtraColumns = std::array<ExtraColumnSetting, Catalogue::extraColumnCount>; // index 0 is extra column 1

enum class SortOrder { ByTitles, ByRunningTimes };

// The settings row, that is the current row of the settings record set, read
// and written by what its fields mean. A write stays pending in the row, seen at
// once by every later read, until the record set's next Update().
class SettingsRow
{
public:
    explicit SettingsRow(RecordSet& settings) : m_settings(settings) {}

    // Extra column 1 to Catalogue::extraColumnCount. ok is false when the field
    // cannot be read; a null text stands for a field without value.
    QString visible(int column, bool* ok = nullptr) const;
    QString nom(int column, bool* ok = nullptr) const;
    QString taille(int column, bool* ok = nullptr) const;
    // Reads nom, taille and visible, in this order, into entry; false when one
    // of them cannot be read or holds no value.
    bool readExtraColumn(int column, ExtraColumnSetting& entry) const;
    // Writes visible as "1" or "0", then the caption and the width as typed.
    bool writeExtraColumn(int column, bool active, const QString& nom, const QString& taille);

    // What "active" means for a visible text depends on who reads it:
    // start-up shows the grid column for any number but zero and stops on a
    // text that is no number (nothing then);
    static std::optional<bool> shownInGrid(const QString& visible);
    // the film dialogs offer the extra row for the number 1 only;
    static bool offeredInFilmDialogs(const QString& visible);
    // the column dialog ticks the row for any number but zero, and leaves a
    // missing or non-numeric text unticked.
    static bool tickedInColumnDialog(const QString& visible);
    // A width in twips, read by start-up and checked by the column dialog with
    // this one rule: a decimal number (point as separator, exponent allowed, no
    // digit grouping) with blanks around it ignored, from 0 to maximumWidthTwips.
    // Nothing for any other text, infinities and NaN included.
    static constexpr int maximumWidthTwips = 16777216; // 2^24, the last whole number a float holds exactly
    static std::optional<float> gridWidth(QStringView taille);

    QString backupPath() const;
    void setBackupPath(const QString& path);

    // "v" shows the film dialogs' detail panel, "i" hides it; any other value is neither.
    bool detailPanelShown() const;
    bool detailPanelHidden() const;
    void setDetailPanelShown(bool shown);

    // "T" for titles, "D" for running times; nothing for any other value.
    std::optional<SortOrder> sortOrder() const;
    bool setSortOrder(SortOrder order);

private:
    QString text(const QString& field) const;

    RecordSet& m_settings;
};
