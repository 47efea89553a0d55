// Any file a user may pick as a Tellico collection: its XML, or a .tc archive
// (a zip) holding it. Read as the import reads it; never a crash.
#include "CollectionCheck.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CollectionFile::Table table;
    QString error;
    if (CollectionFile::formatOf(QStringLiteral("collection.tc"), bytes) ==
        CollectionFile::Format::TellicoArchive) {
        QTemporaryFile archive;
        if (!archive.open() || archive.write(bytes) != bytes.size() || !archive.flush())
            std::abort();
        const bool read = CollectionFile::readTellicoArchive(archive.fileName(), table, &error);
        fuzzcheck::checkRead(read, table, error);
        return 0;
    }
    QBuffer xml;
    xml.setData(bytes);
    xml.open(QIODevice::ReadOnly);
    const bool read = CollectionFile::readTellico(xml, table, &error);
    fuzzcheck::checkRead(read, table, error);
    return 0;
}
