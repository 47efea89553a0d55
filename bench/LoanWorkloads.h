#pragma once

#include <QString>
#include <functional>

class Liste;

// Loans in the benchmark: lending a film and taking it back through the
// catalogue, against the two bare SQLite statements on the same file; and the
// « Prêts » window drawn with 2,000 films out, against the bare query of them.
namespace LoanWorkloads
{

// The median time of work in milliseconds, prepare run untimed before each repetition.
using Timing = std::function<double(const std::function<void()>& prepare, const std::function<void()>& work)>;
// Prints one row of the benchmark: the workload, the program's time and the bare one.
using Row = std::function<void(const QString& workload, double program, double bare)>;

void run(Liste& liste, const QString& database, const Timing& time, const Row& row);

} // namespace LoanWorkloads
