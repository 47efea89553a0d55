#pragma once

#include <QString>
#include <functional>

class Liste;

// The import and duplicate rows of the benchmark.
using PrintRow = std::function<void(int size, const QString& workload, double program, double bare)>;

// The duplicate pairs of the main window's list: found (keys grouped), then
// shown in the duplicates window.
void benchmarkDuplicateSearch(int size, int repetitions, Liste& liste, const PrintRow& printRow);

// A Tellico archive of `films` video entries with a cover picture each, stored
// in the archive as Tellico stores them, then its XML export with the pictures
// written into it: each imported through the menu entry (read, plan, store)
// into the list of liste, whose catalogue lies in folder. The peak memory is
// this process's: run it in a process of its own. Beside it, Tellico's own
// opening of the archive when Tellico, Xvfb and xdotool are installed.
void benchmarkTellicoImport(int films, int repetitions, Liste& liste, const QString& folder,
                            const PrintRow& printRow);
