// A catalogue file made of any bytes never crashes the start-up: either it is
// a catalogue and the list opens, or the program takes its first-start path,
// or it says why the Access file it is could not be converted.
#include "app/Intro.h"
#include "app/Liste.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/ODBC.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{

struct World {
    World()
    {
        static int argc = 1;
        static char name[] = "fuzz_catalogue_file";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
        qputenv("ODBCINI", QDir(folder.path()).filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        ProgramFolder::setPathForTests(folder.path());
        MessageBox::setRecording(true);
        Intro::setIntervalForTests(1);
        ODBC::RegisterDataSource(ProgramFolder::databasePath(), ODBC::dataSourceName());
    }
    QTemporaryDir folder;
    std::unique_ptr<QApplication> application;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    QFile file(ProgramFolder::databasePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    QFile::remove(ProgramFolder::databasePath() + QStringLiteral("-journal"));

    bool started = false;
    {
        Liste liste;
        started = liste.Form_Load();
    }
    const auto shown = MessageBox::takeShown();
    const bool refused =
        shown.size() == 1 && (shown.first().title == QLatin1String("Premier lancement de Pelirex") ||
                              shown.first().text.startsWith(QStringLiteral("Le fichier Access « ")));
    if (started == refused)
        std::abort();
    // An Access file converted leaves its original beside the list.
    const QDir folder(QFileInfo(ProgramFolder::databasePath()).absolutePath());
    for (const QString& kept : folder.entryList({QStringLiteral("DIVX (Access)*.mdb")}, QDir::Files))
        QFile::remove(folder.filePath(kept));
    return 0;
}
