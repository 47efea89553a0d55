#pragma once

#include "services/SaveErrors.h"

#include <QByteArray>
#include <QString>
#include <functional>

// A copy of a file made in two steps: stage() writes a new file beside the
// destination and flushes it to disk; commit() then puts it in the
// destination's place in one rename, so the destination is always either the
// old file or the complete new one. A staged copy that is not committed is
// removed with the object. Paths are used exactly as given, never through a shell.
class StagedCopy
{
public:
    // Called as the copy proceeds; returns false to stop it.
    using Progress = std::function<bool(qint64 copied, qint64 total)>;

    StagedCopy() = default;
    ~StagedCopy();
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    Save::Error stage(const QString& source, const QString& destination, const Progress& progress = {});
    Save::Error commit();
    // Leaves the staged file where it is instead of removing it.
    void keep();

    QString stagedPath() const;

private:
    void discard();
    void closeSource();

    QByteArray m_staged;
    QByteArray m_destination;
    // Record locks that this process holds on the source (SQLite's, when the
    // source is the open catalogue) end as soon as any descriptor of that file
    // closes: the source stays open until the copy is committed or dropped.
    int m_source = -1;
};
