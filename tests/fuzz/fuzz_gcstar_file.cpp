// Any file a user may pick as a GCstar collection, read as the import reads
// it; never a crash.
#include "CollectionCheck.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer xml;
    xml.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    xml.open(QIODevice::ReadOnly);
    CollectionFile::Table table;
    QString error;
    const bool read = CollectionFile::readGcstar(xml, table, &error);
    fuzzcheck::checkRead(read, table, error);
    return 0;
}
