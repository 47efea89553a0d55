#pragma once

#include "bench/ImportWorkloads.h"
#include "bench/LoanWorkloads.h"

// The conversion of a list kept in the Access format (Jet 4, compressed text,
// `films` films made by the tests' writer), against its floor: mdb-export of
// the same table to /dev/null plus the bare SQLite insert of its rows into a
// new file; then the peak memory of the program. Run it in a process of its
// own: the peak is this process's. (The reader's own peak cannot be told from
// here: a child's maximum counts the parent's memory before it executes.)
void benchmarkAccessConversion(int films, const LoanWorkloads::Timing& timedMedian, const PrintRow& printRow);
