#pragma once

#include <QString>

class Liste;

// The program's own code paths that the benchmark times.
void addFilmAsNewFilmDialog(Liste& liste, const QString& title, const QString& runningTime);
void modifyFilmAsModifyDialog(Liste& liste, const QString& title);
void importFileAsMenuEntry(Liste& liste, const QString& path);
// The peak resident size of this process, in kilobytes; -1 when unknown.
long peakMemoryKilobytes();
// Starts the count of the peak resident size again from now (Linux 4.0 and later).
void resetPeakMemory();
