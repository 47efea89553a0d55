#pragma once

#include "store/DataControl.h"
#include "store/SettingsRow.h"

#include <QString>

class DataGrid;
class QWidget;

// What the main window offers the dialogs that work on its record sets.
class MainListAccess
{
public:
    virtual ~MainListAccess() = default;

    virtual DataControl& Adodc1() = 0; // films
    virtual DataControl& Adodc2() = 0; // settings; its current row is the settings row
    virtual DataGrid& DataGrid1() = 0;
    // The extra-column settings exactly as last read from the settings row.
    virtual ExtraColumns& extraColumns() = 0;
    virtual void RefreshFilmCount() = 0;
    virtual void ApplyCurrentSort() = 0;
    virtual QWidget* dialogParent() = 0;

    // Closes both record sets (pending settings are stored first), so that the
    // catalogue file can be replaced; false when a pending change could not be stored.
    virtual bool closeCatalogue(QString* error = nullptr) = 0;
    // Opens the catalogue again and shows it as start-up does.
    virtual bool reopenCatalogue(QString* error = nullptr) = 0;

    SettingsRow settingsRow() { return SettingsRow(Adodc2().Recordset()); }
};
