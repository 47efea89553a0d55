#pragma once

#include <QString>
#include <functional>

class MainListAccess;
class QWidget;

// Copying the catalogue file out to a backup and back while the main window
// holds it open. Both tell the user the outcome and return 0 or the error
// number shown.
namespace CatalogueTransfer
{

// Stores what the main window still holds unsaved, then copies the catalogue
// under a read transaction, so the backup is complete and consistent.
int backUp(MainListAccess& liste, const QString& catalogue, const QString& destination, QWidget* parent);

// Checks the backup, then closes the catalogue, puts the backup in its place in
// one step and opens it again. When the restored list cannot be opened, the
// previous one is put back; the catalogue is never left half-written.
int restore(MainListAccess& liste, const QString& backup, const QString& catalogue, QWidget* parent);

// Tests act in the moment between the catalogue being held for the restore and
// its replacement, and in the one between the replacement and the opening of
// the restored list.
void setBeforeReplaceForTests(std::function<void()> hook);
void setBeforeReopenForTests(std::function<void()> hook);

} // namespace CatalogueTransfer
