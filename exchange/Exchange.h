#pragma once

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

} // namespace Exchange
