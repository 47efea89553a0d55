// Measures the program's own code paths against the same work done with the
// bare SQLite C API on the same file, for catalogues of growing size.
#include "app/Intro.h"
#include "app/Liste.h"
#include "bench/BareCatalogue.h"
#include "bench/CatalogueGenerator.h"
#include "bench/Workloads.h"
#include "report/DataR.h"
#include "search/Recherche.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "store/CatalogueMaker.h"
#include "store/ODBC.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPageLayout>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace
{

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double median(int repetitions, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void settle()
{
    QCoreApplication::processEvents();
}

void useCatalogue(const QString& folder, const QString& dataSource)
{
    qputenv("ODBCINI", QDir(folder).filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    ProgramFolder::setPathForTests(folder);
    ODBC::setDataSourceNameForTests(dataSource);
}

std::unique_ptr<Liste> startListe()
{
    auto liste = std::make_unique<Liste>();
    if (!liste->Form_Load())
        return nullptr;
    liste->show();
    settle();
    return liste;
}

void printRow(int size, const QString& workload, double program, double bare)
{
    out() << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                 .arg(size)
                 .arg(workload)
                 .arg(program, 0, 'f', 1)
                 .arg(bare > 0 ? QString::number(bare, 'f', 1) : QStringLiteral("-"))
                 .arg(bare > 0 ? QString::number(program / bare, 'f', 2) : QStringLiteral("-"));
    out().flush();
}

// The peak resident size of this process image (VmHWM); unlike getrusage's
// figure it does not carry over what the parent held when it started us.
long peakMemoryKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A CSV file of as many films as the catalogue holds, imported through the menu
// entry; each run's films are taken out again before the next run.
void benchmarkImport(int size, int repetitions, Liste& liste, BareCatalogue& bare, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("import.csv"));
    const QString imported = QStringLiteral("Importé %");
    int run = 0;
    QByteArray csv;
    const auto prepare = [&] {
        bare.deleteFilmsTitledLike(imported);
        csv = "Titre,Durée\n";
        ++run;
        for (int i = 0; i < size; ++i)
            csv += QStringLiteral("Importé %1 film %2,%3\n").arg(run).arg(i).arg(i % 600).toUtf8();
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(csv);
    };
    const double importProgram = median(repetitions, prepare, [&] {
        importFileAsMenuEntry(liste, path);
        settle();
    });
    const double importBare = median(repetitions, prepare, [&] {
        bare.importCsv(csv);
        bare.load();
    });
    bare.deleteFilmsTitledLike(imported);
    printRow(size, QStringLiteral("importation d'un fichier CSV de %1 lignes").arg(size), importProgram,
             importBare);
}

void benchmarkSize(int size, int repetitions, const QString& executable)
{
    QTemporaryDir folder;
    const QString dataSource = QStringLiteral("PelirexBench%1").arg(size);
    useCatalogue(folder.path(), dataSource);
    const QString database = ProgramFolder::databasePath();
    QString error;
    if (!createCatalogue(database, starterCatalogueSql(), &error) ||
        !ODBC::RegisterDataSource(database, dataSource, ProgramFolder::sqliteExtensionPath(), &error) ||
        !generateFilms(ODBC::connectionText(dataSource), size - 5, &error)) {
        out() << "génération impossible : " << error << '\n';
        return;
    }

    std::unique_ptr<Liste> liste;
    const double startProgram = median(
        repetitions, [&] { liste.reset(); }, [&] { liste = startListe(); });
    BareCatalogue bare(database);
    const double startBare = median(
        repetitions, [] {}, [&] { bare.load(); });
    printRow(size, QStringLiteral("démarrage jusqu'à la liste"), startProgram, startBare);

    bool byDurations = true;
    const double sortProgram = median(
        repetitions, [] {},
        [&] {
            liste->Command7_Click();
            settle();
        });
    const double sortBare = median(
        repetitions, [] {},
        [&] {
            byDurations ? bare.sortByDurations() : bare.sortByTitles();
            byDurations = !byDurations;
        });
    printRow(size, QStringLiteral("tri (bascule)"), sortProgram, sortBare);

    int added = 0;
    const double addProgram = median(
        repetitions, [] {},
        [&] {
            addFilmAsNewFilmDialog(*liste, QStringLiteral("Nouveau film %1").arg(++added),
                                   QStringLiteral("1H45"));
            settle();
        });
    const double addBare = median(
        repetitions, [] {},
        [&] {
            bare.insertFilm(QStringLiteral("Film témoin %1").arg(++added), QStringLiteral("1H45"),
                            QStringLiteral("1"));
            bare.load();
        });
    printRow(size, QStringLiteral("ajout d'un film"), addProgram, addBare);

    const double modifyProgram = median(
        repetitions,
        [&] {
            liste->DataGrid1().view()->selectRow(size / 2);
            settle();
        },
        [&] {
            modifyFilmAsModifyDialog(*liste, QStringLiteral("Titre modifié %1").arg(++added));
            settle();
        });
    const double modifyBare = median(
        repetitions, [] {},
        [&] {
            bare.updateFilm(bare.keyAt(bare.rowCount() / 2), QStringLiteral("Titre témoin %1").arg(++added));
            bare.load();
        });
    printRow(size, QStringLiteral("modification d'un film"), modifyProgram, modifyBare);

    const double deleteProgram = median(
        repetitions,
        [&] {
            liste->DataGrid1().view()->selectRow(size / 3);
            settle();
            MessageBox::queueAnswer(MessageBox::Answer::Yes);
        },
        [&] {
            liste->Command3_Click();
            settle();
        });
    int deleted = 0;
    const double deleteBare = median(
        repetitions, [] {}, [&] { bare.deleteFilm(bare.keyAt(bare.rowCount() / 3 + deleted++)); });
    printRow(size, QStringLiteral("suppression d'un film"), deleteProgram, deleteBare);
    MessageBox::takeShown();

    Recherche search;
    search.show();
    auto* searchText = search.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("*été*")}) {
        const double searchProgram = median(
            repetitions,
            [&] {
                searchText->clear();
                settle();
            },
            [&] {
                searchText->setText(text);
                settle();
            });
        const double searchBare = median(
            repetitions, [] {}, [&] { bare.search(SearchQuery::likePattern(text), true); });
        printRow(size, QStringLiteral("recherche « %1 » (%2)").arg(text, search.statusText()), searchProgram,
                 searchBare);
    }

    int pageCount = 0;
    const double layoutProgram = median(
        repetitions, [] {},
        [&] {
            DataE data;
            data.open();
            const DataR report(data.takeFilms());
            pageCount = report
                            .pages(DataR::printableHeight(
                                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {})))
                            .count();
        });
    const double layoutBare = median(
        repetitions, [] {}, [&] { bare.readForReport(); });
    printRow(size, QStringLiteral("mise en page de la liste imprimée (%1 pages)").arg(pageCount),
             layoutProgram, layoutBare);

    benchmarkImport(size, repetitions, *liste, bare, folder.path());

    if (size == 100000 || qEnvironmentVariableIsSet("PELIREX_BENCH_MEMORY")) {
        liste.reset();
        QProcess probe;
        probe.start(executable, {QStringLiteral("--memory"), folder.path(), dataSource});
        probe.waitForFinished(600000);
        out() << QStringLiteral("| %1 | mémoire maximale (programme seul, Mo) | %2 | - | - |\n")
                     .arg(size)
                     .arg(QString::fromUtf8(probe.readAllStandardOutput()).trimmed());
    }
}

int memoryProbe(const QString& folder, const QString& dataSource)
{
    useCatalogue(folder, dataSource);
    const auto liste = startListe();
    if (!liste)
        return 1;
    out() << QString::number(static_cast<double>(peakMemoryKilobytes()) / 1024.0, 'f', 0) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--memory"))
        return memoryProbe(arguments.at(2), arguments.at(3));
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one-size")) {
        benchmarkSize(arguments.at(2).toInt(), arguments.at(3).toInt(),
                      QCoreApplication::applicationFilePath());
        return 0;
    }

    QList<int> sizes = {1000, 10000, 100000};
    int repetitions = 5;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& size : arguments.at(i + 1).split(QLatin1Char(',')))
                sizes << size.toInt();
        } else if (arguments.at(i) == QLatin1String("--repetitions")) {
            repetitions = std::max(1, arguments.at(i + 1).toInt());
        }
    }
    out() << "| films | travail | programme (ms) | SQLite nu (ms) | rapport |\n|---|---|---|---|---|\n";
    out().flush();
    // Each size in a fresh process, as a user's start is: what a run did with
    // the smaller catalogues must not weigh on the next one.
    for (const int size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one-size"), QString::number(size), QString::number(repetitions)});
        child.waitForFinished(-1);
    }
    return 0;
}
