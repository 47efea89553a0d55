#pragma once

#include "store/CatalogueSession.h"
#include "store/SettingsRow.h"

#include <QString>

class DataGrid;
class QWidget;

// What the main window offers the dialogs that work on the main list. They read
// the films through catalogue().films() and change them through the catalogue's
// verbs; the main window follows the catalogue's signals (sort, count, current film).
class MainListAccess
{
public:
    virtual ~MainListAccess() = default;

    // The catalogue: every read and write of films and settings goes through it.
    virtual CatalogueSession& catalogue() = 0;
    virtual DataGrid& DataGrid1() = 0;
    // The extra-column settings exactly as last read from the settings row.
    virtual ExtraColumns& extraColumns() = 0;
    virtual QWidget* dialogParent() = 0;

    // Closes the catalogue (pending settings are stored first), so that it can be
    // replaced; false when a pending change could not be stored.
    virtual bool closeCatalogue(QString* error = nullptr) = 0;
    // Opens the catalogue the program settings now choose and shows it as start-up does.
    virtual bool reopenCatalogue(QString* error = nullptr) = 0;

    SettingsRow settingsRow() { return catalogue().settingsRow(); }
};
