#pragma once

#include "store/FilmLoans.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <vector>

class DataGrid;
class QIODevice;

// The film list as one self-contained web page that searches offline: the
// grid's shown columns and rows in its order, with, for the titles and the
// running times, what the program's search compares (their upper() as the
// catalogue's connections make it, missing values kept apart) and their orders
// in the program's French sort, so that the page's script only has to apply the
// search's wildcards; and who has each film out since when, found by the same search.
// The page asks for nothing outside itself; its policy forbids any request.
namespace WebPage
{

struct Content {
    const DataGrid& grid;
    QList<int> shownColumns;
    // The grid's columns of the titles and of the running times, shown or not.
    int titleColumn = -1;
    int runningTimeColumn = -1;
    // The grid's rows in the program's order by title, and by running time.
    std::vector<int> byTitle;
    std::vector<int> byRunningTime;
    // The films out, by grid row.
    QHash<int, Loan> loans;
    QDateTime exported;
};

bool write(QIODevice& device, const Content& content);

} // namespace WebPage
