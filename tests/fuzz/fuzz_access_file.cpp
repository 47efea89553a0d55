// Any file a user may put where the list lives, restore or import as a list
// kept in the Access format, converted as the program converts it: a whole
// list holding every film the conversion counted, or a French reason and no
// list at all; never a crash of the program, never a hang.
#include "store/AccessConversion.h"
#include "store/CatalogueRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString input = QDir(folder.path()).filePath(QStringLiteral("DIVX (Access).mdb"));
    static const QString output = QDir(folder.path()).filePath(QStringLiteral("DIVX.mdb"));
    // A reader that stops answering is given up after five seconds.
    AccessConversion::setSilenceLimitForTests(5000);
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        abort();
    file.close();
    QFile::remove(output);

    AccessConversion::Summary summary;
    QString error;
    if (AccessConversion::convert(input, output, &summary, &error)) {
        CatalogueRows rows;
        if (!readCatalogueFile(output, rows, &error) ||
            static_cast<qint64>(rows.films.size()) != summary.films || rows.settings.size() != 1)
            abort();
    } else if (!error.startsWith(QStringLiteral("Le fichier Access « ")) || QFile::exists(output)) {
        abort();
    }
    return 0;
}
