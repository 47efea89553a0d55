/*
 * Measures the duplicate search and the import of Tellico collections, and hands each result to
 * the caller's printRow. For the import it writes the same generated films twice, as a zip archive
 * with separate covers and as one XML file with the covers in base64, then imports each file
 * repeatedly through the menu entry. Between imports a bare SQLite connection removes the films
 * just added, recognised by the title prefix that tellicoXml gives them. The archive is also
 * opened in Tellico itself, on a virtual screen, for comparison.
 */
#include "bench/ImportWorkloads.h"

#include "app/Liste.h"
#include "bench/BareCatalogue.h"
#include "bench/CatalogueGenerator.h"
#include "bench/Workloads.h"
#include "editing/Doublons.h"
#include "store/DuplicateKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>
#include <zip.h>

namespace
{

const QString collectionTitle = QStringLiteral("Collection de mesure");

// Sorts its own copy and takes the middle element; with an even count that is the upper of the
// two, so 1, 2, 3, 4 gives 3. The list must not be empty, hence repetitions must be at least 1 in
// the benchmarks below.
double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Nanoseconds divided by a million keep the fractions of a millisecond that short workloads
    // need.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Every film of Tellico's video collection as Tellico saves it, the fields its
// films use first; pictures listed, their bytes in the archive or, with
// embedded, in the XML itself.
QByteArray tellicoXml(int films, const std::vector<QByteArray>& pictures, bool embedded)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE tellico PUBLIC "
                     "'-//Robby Stephenson/DTD Tellico V11.0//EN' "
                     "'http://periapsis.org/tellico/dtd/v11/tellico.dtd'>\n"
                     "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
                     " <collection title=\"" +
                     collectionTitle.toUtf8() +
                     "\" type=\"3\">\n  <fields>\n"
                     "   <field flags=\"8\" title=\"Title\" category=\"General\" format=\"1\" type=\"1\" "
                     "name=\"title\"/>\n"
                     "   <field flags=\"6\" title=\"Production Year\" category=\"General\" format=\"4\" "
                     "type=\"6\" name=\"year\"/>\n"
                     "   <field flags=\"7\" title=\"Genre\" category=\"General\" format=\"3\" type=\"1\" "
                     "name=\"genre\"/>\n"
                     "   <field flags=\"7\" title=\"Director\" category=\"Personal\" format=\"2\" type=\"1\" "
                     "name=\"director\"/>\n"
                     "   <field flags=\"0\" title=\"Running Time\" category=\"Features\" format=\"4\" "
                     "type=\"6\" name=\"running-time\"/>\n"
                     "   <field flags=\"0\" title=\"Cover\" category=\"Cover\" format=\"4\" type=\"10\" "
                     "name=\"cover\"/>\n"
                     "   <field flags=\"0\" title=\"Plot Summary\" category=\"Plot Summary\" format=\"4\" "
                     "type=\"2\" name=\"plot\"/>\n  </fields>\n";
    for (int i = 0; i < films; ++i) {
        const GeneratedFilm film = generatedFilm(i);
        // Relies on the one-digit hour of generatedFilm: "2H05" gives 2 * 60 + 5 = 125 minutes.
        const int minutes = film.runningTime.left(1).toInt() * 60 + film.runningTime.mid(2).toInt();
        // The prefix "Fiche Tellico " is what benchmarkTellicoImport deletes by, so the two must
        // change together. The number %1 also names the cover, which has to match the image id
        // written below and, in the archive, the file name under images/.
        xml += QStringLiteral("  <entry id=\"%1\">\n   <title>Fiche Tellico %1 %2</title>\n"
                              "   <year>%3</year>\n   <genres><genre>%4</genre></genres>\n"
                              "   <directors><director>%5</director></directors>\n"
                              "   <running-time>%6</running-time>\n   <cover>couverture%1.jpeg</cover>\n"
                              "   <plot>Un film parmi d'autres, numéro %1.</plot>\n  </entry>\n")
                   .arg(i + 1)
                   .arg(film.title.toHtmlEscaped())
                   .arg(1930 + i % 90)
                   .arg(film.genre.isEmpty() ? QStringLiteral("Drame") : film.genre)
                   .arg(film.director.isEmpty() ? QStringLiteral("Agnès Varda") : film.director)
                   .arg(minutes)
                   .toUtf8();
    }
    xml += "  <images>\n";
    for (int i = 0; i < films; ++i) {
        // The pictures are reused in turn: with 64 of them, film 65 gets the same bytes as film 1
        // under another id.
        const QByteArray& picture = pictures[static_cast<size_t>(i) % pictures.size()];
        xml +=
            QStringLiteral("   <image format=\"JPEG\" id=\"couverture%1.jpeg\" width=\"200\" height=\"300\"")
                .arg(i + 1)
                .toUtf8();
        // Base64 turns each 12,288-byte picture into 16,384 characters, so the embedded export is
        // about a third larger than the pictures it carries.
        xml += embedded ? ">" + picture.toBase64() + "</image>\n" : QByteArray("/>\n");
    }
    xml += "  </images>\n </collection>\n</tellico>\n";
    return xml;
}

// Pictures of a cover's usual size; their bytes do not compress, as a JPEG's do not.
std::vector<QByteArray> coverPictures()
{
    // The fixed seed gives the same pictures, and so the same file sizes, on each run.
    QRandomGenerator random(20261216);
    std::vector<QByteArray> pictures(64);
    for (QByteArray& picture : pictures) {
        picture.resize(12 * 1024);
        // The size is a multiple of four, so 3,072 whole 32-bit numbers fill the picture to its
        // last byte.
        random.fillRange(reinterpret_cast<quint32*>(picture.data()),
                         static_cast<qsizetype>(picture.size() / sizeof(quint32)));
    }
    return pictures;
}

bool addToArchive(zip_t* archive, const QString& name, const QByteArray& bytes, bool compressed)
{
    // The final 0 tells libzip not to free the buffer, and it does not copy it either: bytes must
    // stay alive and unchanged until the archive is closed or discarded.
    zip_source_t* source =
        zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    // The archive takes over the source only when the file is added; after a failure it still
    // belongs to this function. Freeing a null source does nothing.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // Covers are stored as they are, since deflating incompressible bytes would cost time and save
    // nothing; only the XML is deflated.
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                    compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
}

// A .tc archive: tellico.xml, then every cover under images/, as Tellico writes one.
bool writeTellicoArchive(const QString& path, int films, const std::vector<QByteArray>& pictures)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // Must outlive zip_close, which reads it; a temporary passed straight to addToArchive would be
    // gone by then.
    const QByteArray xml = tellicoXml(films, pictures, false);
    bool written = addToArchive(archive, QStringLiteral("tellico.xml"), xml, true);
    for (int i = 0; written && i < films; ++i)
        written = addToArchive(archive, QStringLiteral("images/couverture%1.jpeg").arg(i + 1),
                               pictures[static_cast<size_t>(i) % pictures.size()], false);
    if (!written) {
        // Drops the pending additions and frees the handle without writing the archive.
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0; // the buffers are read here, while they still live
}

// Milliseconds from Tellico's start on the archive to its window named after
// the collection it opened, on a virtual screen; negative, with why, when it
// cannot be measured.
double tellicoOpening(const QString& archive, QString* why)
{
    const QString tellico = QStandardPaths::findExecutable(QStringLiteral("tellico"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tellico.isEmpty() || xvfb.isEmpty() || xdotool.isEmpty()) {
        *why = QStringLiteral("Tellico, Xvfb ou xdotool n'est pas installé");
        return -1;
    }
    // Declared before both processes, so it is destroyed after them and the folder still exists
    // while they run. As HOME it keeps the user's own Tellico settings out of the measurement.
    QTemporaryDir home;
    QProcess screen;
    screen.start(xvfb, {QStringLiteral(":97"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
    // Xvfb needs a moment before it accepts connections; a program started too early would find no
    // display. This wait is not part of the measured time.
    QThread::msleep(1000);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // A platform inherited from the benchmark, such as offscreen, would keep the window off the
    // virtual screen, where xdotool looks for it.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Its web view refuses to start as root otherwise, and the virtual screen has no GPU.
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--no-sandbox --disable-gpu"));
    QProcess program;
    program.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    program.start(tellico, {archive});
    double opened = -1;
    // Polls until the window appears, Tellico stops or 120 seconds pass; in the last two cases
    // opened stays at -1.
    while (timer.elapsed() < 120000 && program.state() != QProcess::NotRunning) {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--name"), collectionTitle});
        search.waitForFinished(5000);
        // xdotool prints the ids of the windows it finds, so empty output means that no window
        // bears the collection's title yet.
        if (search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty()) {
            // Includes the polling delay: the search itself and up to one pause of 20 ms since the
            // window appeared.
            opened = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::msleep(20);
    }
    program.kill();
    program.waitForFinished(10000);
    screen.kill();
    screen.waitForFinished(10000);
    if (opened < 0)
        *why = QStringLiteral("la fenêtre de Tellico n'a pas montré le fichier en deux minutes");
    return opened;
}

} // namespace

void benchmarkDuplicateSearch(int size, int repetitions, Liste& liste, const PrintRow& printRow)
{
    const FilmList& films = liste.catalogue().films();
    size_t pairs = 0;
    std::vector<double> searches;
    std::vector<double> windows;
    for (int i = 0; i < repetitions; ++i) {
        searches.push_back(timed([&] { pairs = DuplicateKey::pairsAmong(films).size(); }));
        // The window is built, filled and destroyed within the timed call, without being shown.
        // The callback given to it does nothing.
        windows.push_back(timed([&] {
            Doublons window(liste, [] {});
            window.showPairs();
        }));
    }
    printRow(size, QStringLiteral("recherche des doublons (%1 paires)").arg(pairs), medianOf(searches), 0);
    printRow(size, QStringLiteral("fenêtre « Rechercher les doublons » remplie"), medianOf(windows), 0);
}

void benchmarkTellicoImport(int films, int repetitions, Liste& liste, const QString& folder,
                            const PrintRow& printRow)
{
    const std::vector<QByteArray> pictures = coverPictures();
    const QString archive = QDir(folder).filePath(QStringLiteral("collection.tc"));
    const QString exported = QDir(folder).filePath(QStringLiteral("collection.xml"));
    QFile xml(exported);
    // The steps run in this order and stop at the first failure. The flush makes a write error,
    // such as a full disk, show up here rather than as an odd import later.
    if (!writeTellicoArchive(archive, films, pictures) || !xml.open(QIODevice::WriteOnly) ||
        xml.write(tellicoXml(films, pictures, true)) < 0 || !xml.flush()) {
        printRow(films, QStringLiteral("collection Tellico : fichiers impossibles à écrire"), 0, 0);
        return;
    }
    xml.close();
    BareCatalogue bare(liste.catalogue().filePath());
    // Each file's imports, and the peak memory they reach beyond what making the files took.
    struct Figures {
        double milliseconds = 0;
        double megabytes = 0;
    };
    // Deletes the imported films before each timed run, so that each import starts without those
    // of the one before, and once more at the end, so that the next file does too. The deletions
    // are not timed, but they lie within the span over which peak memory is watched.
    const auto imported = [&](const QString& path) {
        std::vector<double> times;
        // The peak falls back to what the process holds at this moment, not to zero, so the figure
        // includes the loaded catalogue.
        resetPeakMemory();
        for (int i = 0; i < repetitions; ++i) {
            bare.deleteFilmsTitledLike(QStringLiteral("Fiche Tellico %"));
            times.push_back(timed([&] { importFileAsMenuEntry(liste, path); }));
        }
        // Kilobytes divided by 1024: 204,800 becomes 200. The file sizes below are divided by 1e6
        // instead, so the two kinds of megabyte differ slightly.
        const double peak = static_cast<double>(peakMemoryKilobytes()) / 1024.0;
        bare.deleteFilmsTitledLike(QStringLiteral("Fiche Tellico %"));
        return Figures{medianOf(std::move(times)), peak};
    };
    const Figures fromArchive = imported(archive);
    const Figures fromXml = imported(exported);
    const auto megabytes = [](const QString& path) {
        return static_cast<double>(QFileInfo(path).size()) / 1e6;
    };
    QString why;
    const double tellico = tellicoOpening(archive, &why);
    // The column for bare SQLite holds Tellico's opening time here. When that is negative, the
    // reason is added to the row's label.
    printRow(films,
             QStringLiteral("importation d'une collection Tellico .tc de %1 Mo, couvertures dans l'archive "
                            "(SQLite nu : Tellico l'ouvre%2)")
                 .arg(megabytes(archive), 0, 'f', 0)
                 .arg(tellico < 0 ? QStringLiteral(" : non mesuré, ") + why : QString()),
             fromArchive.milliseconds, tellico);
    printRow(films, QStringLiteral("  mémoire maximale du processus pendant ces importations (Mo)"),
             fromArchive.megabytes, 0);
    printRow(films,
             QStringLiteral("importation de son export .xml de %1 Mo, couvertures écrites dedans")
                 .arg(megabytes(exported), 0, 'f', 0),
             fromXml.milliseconds, 0);
    printRow(films, QStringLiteral("  mémoire maximale du processus pendant ces importations (Mo)"),
             fromXml.megabytes, 0);
}
