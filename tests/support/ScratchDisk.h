#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A small file system of its own (tmpfs), so that tests can fill it up or make
// it read-only under a running program. Needs the right to mount (root).
class ScratchDisk
{
public:
    explicit ScratchDisk(qint64 bytes = 2 * 1024 * 1024);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    bool setReadOnly(bool readOnly);
    // Writes a filler file until no byte is left.
    bool fill();
    void freeSpace();

private:
    QTemporaryDir m_folder;
    qint64 m_bytes;
    bool m_mounted = false;
};

// Another process holding a write transaction on a catalogue file until release().
class WriteLockHolder
{
public:
    explicit WriteLockHolder(const QString& databasePath);
    ~WriteLockHolder();
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    bool isHolding() const { return m_holding; }
    void release();

private:
    std::unique_ptr<QProcess> m_process;
    bool m_holding = false;
};
