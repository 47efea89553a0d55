/*
 * Copies a file to a temporary name beside its destination and later renames it into place.
 * stage() checks the destination, copies and flushes; commit() does the rename and works only
 * after a stage() that succeeded. The state lies in two paths: m_staged names a file that
 * discard() will remove, and m_destination is filled only once the copy is complete. A failed or
 * cancelled copy is removed at once, an uncommitted one with the object.
 */
#include "services/StagedCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

constexpr size_t chunkSize = 256 * 1024;

// Owns one file descriptor and closes it at the end of its scope; a negative number means that it
// owns nothing.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // An error of an earlier write may show only at close, so the result is reported. The number
    // is given up first, so the destructor does not close it again.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// A destination that is a link to a file stands for that file.
QString resolvedDestination(const QString& destination)
{
    const QFileInfo info(destination);
    // rename() would replace the link, not the file behind it. A link that leads nowhere is kept
    // as the destination and is itself replaced.
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return destination;
}

Save::Error checkDestination(const QFileInfo& destination)
{
    // A path that ends with a slash has no file name and counts as a folder even if none exists
    // there.
    if (destination.fileName().isEmpty() || destination.isDir())
        return Save::DestinationIsFolder;
    if (!QFileInfo(destination.absolutePath()).isDir())
        return Save::DestinationFolderMissing;
    return Save::NoError;
}

mode_t newFileMode(const QByteArray& destination)
{
    struct stat existing = {};
    if (::stat(destination.constData(), &existing) == 0)
        return existing.st_mode & 07777;
    // The program's only other thread creates no file, so reading the mask this way is safe.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp() creates a file for its owner alone; this gives the mode a new file would have.
    // With a mask of 022, 0666 becomes 0644.
    return 0666 & ~mask;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written is a failure too, or the loop could turn for ever.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Flushes the folder so that the rename itself survives a power cut. The result is ignored: the
// new file is already in place.
void syncFolder(const QByteArray& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

Save::Error copyInto(int from, int to, qint64 total, const StagedCopy::Progress& progress)
{
    std::vector<char> buffer(chunkSize);
    qint64 copied = 0;
    for (;;) {
        // Asked before each read: a file of 600 KiB reports 0, 256, 512 and 600 KiB when the reads
        // come back full. The last call, after the loop, can no longer cancel.
        if (progress && !progress(copied, total))
            return Save::CopyCancelled;
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Save::SourceUnreadable;
        if (got == 0)
            break;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(got)))
            return Save::WriteFailed;
        copied += got;
    }
    if (progress)
        progress(total, total);
    return Save::NoError;
}

} // namespace

StagedCopy::~StagedCopy()
{
    discard();
}

Save::Error StagedCopy::stage(const QString& source, const QString& destination, const Progress& progress)
{
    discard();
    if (destination.isEmpty())
        return Save::NoDestination;
    const QFileInfo target(resolvedDestination(destination));
    if (const Save::Error error = checkDestination(target); error != Save::NoError)
        return error;

    const QByteArray sourcePath = QFile::encodeName(source);
    Descriptor from(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC));
    struct stat sourceState = {};
    // Only a regular file is accepted; a folder or a device counts as unreadable.
    if (from.get() < 0 || ::fstat(from.get(), &sourceState) != 0 || !S_ISREG(sourceState.st_mode))
        return Save::SourceUnreadable;

    const QByteArray destinationPath = QFile::encodeName(target.absoluteFilePath());
    QByteArray pattern =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    // mkstemp() writes the name it chose into pattern, so m_staged receives the real path. From
    // then on discard() can remove the file.
    Descriptor to(::mkstemp(pattern.data()));
    if (to.get() < 0)
        return Save::DestinationNotWritable;
    m_staged = pattern;
    ::fchmod(to.get(), newFileMode(destinationPath));

    Save::Error error = copyInto(from.get(), to.get(), sourceState.st_size, progress);
    if (error == Save::NoError && (::fsync(to.get()) != 0 || !to.close()))
        error = Save::WriteFailed;
    if (error != Save::NoError) {
        discard();
        return error;
    }
    m_destination = destinationPath;
    m_source = from.release();
    return Save::NoError;
}

Save::Error StagedCopy::commit()
{
    if (m_staged.isEmpty() || m_destination.isEmpty())
        return Save::ReplaceFailed;
    // After a failed rename the staged file stays, so the caller can try again or call keep().
    if (::rename(m_staged.constData(), m_destination.constData()) != 0)
        return Save::ReplaceFailed;
    m_staged.clear();
    syncFolder(m_destination);
    closeSource();
    return Save::NoError;
}

void StagedCopy::keep()
{
    // With the path forgotten, the destructor has nothing to remove. stagedPath() is empty from
    // here on, so read it before.
    m_staged.clear();
}

void StagedCopy::discard()
{
    if (!m_staged.isEmpty())
        ::unlink(m_staged.constData());
    m_staged.clear();
    m_destination.clear();
    closeSource();
}

void StagedCopy::closeSource()
{
    if (m_source >= 0)
        ::close(std::exchange(m_source, -1));
}

QString StagedCopy::stagedPath() const
{
    return QFile::decodeName(m_staged);
}
