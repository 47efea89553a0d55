#pragma once

#include "services/SaveErrors.h"

#include <QString>

class QWidget;
class StagedCopy;

// The program's own file operation: a copy that shows its progress, asks
// before it replaces an existing file, writes the new file beside the
// destination before it takes its place, and tells the user the outcome.
namespace Save
{

enum class Operation { Copy = 2 };

// ShellFileOp with Operation::Copy.
int ShellCopy(const QString& source, const QString& destination, QWidget* parent = nullptr);
// Runs the operation and shows its outcome; returns 0 or the error number shown.
int ShellFileOp(const QString& source, const QString& destination, Operation operation,
                QWidget* parent = nullptr);

// Stages a copy of source beside destination under a progress window.
Error stageWithProgress(StagedCopy& copy, const QString& source, const QString& destination, QWidget* parent);
// "Fichier copié avec succès" or "ERREUR N° " followed by the error number.
void reportOutcome(int error, QWidget* parent);

} // namespace Save
