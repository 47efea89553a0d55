#pragma once

#include "exchange/WebPage.h"

#include <QList>

class DataGrid;
class MainListAccess;

// The main window's two commands for exchanging films with other programs,
// with their file dialogs, their summary, their progress window and their messages.
namespace Exchange
{

// "Exporter la liste...": the grid as a CSV table or as a web page that searches
// offline, or the printed list as a PDF document.
void exportList(MainListAccess& liste);
// "Importer des films...": films from a CSV file, checked, summed up, then added all together.
void importFilms(MainListAccess& liste);

// The grid's shown columns, in the order the user sees them.
QList<int> shownColumns(const DataGrid& grid);
// What the web page of the main list's grid as it is shown holds, with the
// films out, exported now.
WebPage::Content webPageOf(MainListAccess& liste);

} // namespace Exchange
