// Any file a user may pick as a GCstar collection, read as the import reads
// it; never a crash.
#include "CollectionCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzcheck::checkFile(data, size, QStringLiteral("collection.gcs"));
    return 0;
}
