// Build step: puts the starter catalogue beside the program, never over one
// that is already there (a rebuild must not lose anybody's films).
#include "store/CatalogueMaker.h"

#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: pelirex-mkcatalogue CHEMIN/DIVX.mdb\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    QString error;
    if (!createCatalogue(path, starterCatalogueSql(), &error)) {
        QTextStream(stderr) << "pelirex-mkcatalogue: " << error << '\n';
        return 1;
    }
    return 0;
}
