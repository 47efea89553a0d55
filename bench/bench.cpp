// Measures the program's own code paths against the same work done with the
// bare SQLite C API on the same file, for catalogues of growing size.
#include "app/Intro.h"
#include "app/Liste.h"
#include "app/Startup.h"
#include "bench/AccessWorkloads.h"
#include "bench/BareCatalogue.h"
#include "bench/CatalogueGenerator.h"
#include "bench/ImportWorkloads.h"
#include "bench/LoanWorkloads.h"
#include "bench/Workloads.h"
#include "exchange/Exchange.h"
#include "exchange/ListExport.h"
#include "report/DataR.h"
#include "search/Recherche.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/ServerWaitWindow.h"
#include "store/Catalogue.h"
#include "store/CatalogueMaker.h"
#include "store/CatalogueRows.h"
#include "store/EngineChoice.h"
#include "store/ODBC.h"
#include "tests/support/PostgresServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPageLayout>
#include <QProcess>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace
{

// The catalogue size at which start-up on a server is measured too.
constexpr int serverSize = 100000;
// The size of the list whose web page is opened in a browser.
constexpr int webPageSize = 20000;
// The size of the Tellico collection imported.
constexpr int tellicoSize = 20000;
// The films of the Access list converted.
constexpr int accessSize = 100000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double middle(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    return middle(std::move(times));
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

// Reports on standard output, once the list has been drawn, the peak memory of
// the process in kilobytes, then ends the program.
class FirstPaintReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Queued: runs once the paint under way has been done.
            QMetaObject::invokeMethod(
                this,
                [] {
                    out() << peakMemoryKilobytes() << Qt::endl;
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};

// The program's own start, in this process, on a benchmark catalogue.
int launchProbe(const QString& folder, const QString& dataSource, int splashInterval)
{
    useCatalogue(folder, dataSource);
    Intro::setIntervalForTests(splashInterval);
    return runPelirex([](Liste& liste) {
        QWidget* viewport = liste.DataGrid1().view()->viewport();
        viewport->installEventFilter(new FirstPaintReporter(viewport));
    });
}

struct Launch {
    double milliseconds = 0;
    double megabytes = 0;
};

// The X display that launches are measured on: the benchmark's own Xvfb, as a
// desktop's X server is reached (the xcb platform), or none without Xvfb.
constexpr char launchDisplayVariable[] = "PELIREX_BENCH_DISPLAY";

// Starts an Xvfb of its own for the launches, stopped with the benchmark.
class LaunchDisplay
{
public:
    LaunchDisplay()
    {
        // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            qputenv(launchDisplayVariable, ':' + number);
    }
    ~LaunchDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    LaunchDisplay(const LaunchDisplay&) = delete;
    LaunchDisplay& operator=(const LaunchDisplay&) = delete;

    static QString shown()
    {
        return qEnvironmentVariableIsSet(launchDisplayVariable)
                   ? QStringLiteral("sur X (Xvfb, plateforme xcb)")
                   : QStringLiteral("sans écran, Xvfb absent");
    }

private:
    QProcess m_server;
};

// Medians over repetitions of a start in a new process, from just before it is
// executed to the list drawn in its main window.
Launch launch(const QString& executable, const QString& folder, const QString& dataSource, int splashInterval,
              int repetitions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString display = qEnvironmentVariable(launchDisplayVariable);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    std::vector<double> times;
    std::vector<double> memory;
    for (int i = 0; i < repetitions; ++i) {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        probe.start(executable,
                    {QStringLiteral("--launch"), folder, dataSource, QString::number(splashInterval)});
        while (!probe.canReadLine() && probe.waitForReadyRead(60000)) {
        }
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        memory.push_back(probe.readLine().trimmed().toDouble() / 1024.0);
        probe.waitForFinished(60000);
    }
    return {middle(std::move(times)), middle(std::move(memory))};
}

void benchmarkLaunch(int size, int repetitions, const QString& executable, const QString& folder,
                     const QString& dataSource)
{
    const Launch withSplash = launch(executable, folder, dataSource, 1000, repetitions);
    printRow(size,
             QStringLiteral("lancement jusqu'à la liste affichée, %1 (accueil d'une seconde compris)")
                 .arg(LaunchDisplay::shown()),
             withSplash.milliseconds, 0);
    const Launch withoutSplash = launch(executable, folder, dataSource, 0, repetitions);
    printRow(size,
             QStringLiteral("lancement jusqu'à la liste affichée, %1 (accueil à zéro)")
                 .arg(LaunchDisplay::shown()),
             withoutSplash.milliseconds, 0);
    out() << QStringLiteral("| %1 | mémoire maximale du programme lancé (Mo) | %2 | - | - |\n")
                 .arg(size)
                 .arg(withSplash.megabytes, 0, 'f', 0);
    out().flush();
}

// Modifies the title of the film at row through the film dialog, as a user would.
double modifyMedian(Liste& liste, int repetitions, int row)
{
    int modified = 0;
    return median(
        repetitions,
        [&] {
            liste.DataGrid1().view()->selectRow(row);
            settle();
        },
        [&] {
            modifyFilmAsModifyDialog(liste, QStringLiteral("Titre modifié %1").arg(++modified));
            settle();
        });
}

// A first key in a new search window runs the query; a key that can only
// narrow what is listed works on the films the window already holds. Without
// bare, the rows have no bare SQLite column.
void benchmarkSearches(int size, int repetitions, Liste& liste, BareCatalogue* bare, const QString& where)
{
    std::unique_ptr<Recherche> search;
    const auto openSearch = [&](const QString& typed) {
        // The search is opened from the main window, which has shown others' changes on being activated.
        liste.showOthersChanges();
        search = std::make_unique<Recherche>(liste.catalogue());
        search->show();
        settle();
        for (qsizetype length = 1; length <= typed.size(); ++length) // as typed, one key at a time
            search->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(typed.left(length));
        settle();
    };
    const auto typeInSearch = [&](const QString& text) {
        search->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(text);
        settle();
    };
    const struct {
        QString before;
        QString typed;
        QString label;
    } keystrokes[] = {
        {{}, QStringLiteral("a"), QStringLiteral("première frappe")},
        {{}, QStringLiteral("*été*"), QStringLiteral("collé")},
        {QStringLiteral("a"), QStringLiteral("au"), QStringLiteral("frappe suivante")},
        {QStringLiteral("*été"), QStringLiteral("*été*"), QStringLiteral("dernière frappe")},
    };
    for (const auto& keystroke : keystrokes) {
        const double searchProgram = median(
            repetitions, [&] { openSearch(keystroke.before); }, [&] { typeInSearch(keystroke.typed); });
        const double searchBare =
            bare ? median(
                       repetitions, [] {},
                       [&] { bare->search(FilmSearch::likePattern(keystroke.typed), true); })
                 : 0;
        printRow(size,
                 QStringLiteral("recherche « %1 », %2%3 (%4)")
                     .arg(keystroke.typed, keystroke.label, where, search->statusText()),
                 searchProgram, searchBare);
    }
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
        // The program's window shows that deletion before the next import, as
        // it does when it comes back to the front: the import starts from a
        // list that is the table's, as a user's does.
        liste.catalogue().refreshFilms();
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

// The web page of the grid as shown, against the CSV file of the same grid:
// both written by the program's export.
void benchmarkWebExport(int size, int repetitions, Liste& liste, const QString& folder)
{
    const DataGrid& grid = liste.DataGrid1();
    const QString page = QDir(folder).filePath(QStringLiteral("liste.html"));
    const QString table = QDir(folder).filePath(QStringLiteral("liste.csv"));
    const double webPage = median(
        repetitions, [] {}, [&] { ListExport::saveHtml(page, Exchange::webPageOf(liste)); });
    const double csv = median(
        repetitions, [] {},
        [&] { ListExport::saveCsv(table, *grid.view()->model(), Exchange::shownColumns(grid)); });
    printRow(size, QStringLiteral("exportation en page web hors ligne (colonne SQLite nu : exportation CSV)"),
             webPage, csv);
}

// A catalogue of size films in folder, registered as dataSource and used by
// this process; false, once said, when it cannot be made.
bool generatedCatalogue(const QString& folder, const QString& dataSource, int size, bool allExtras)
{
    useCatalogue(folder, dataSource);
    EngineChoice::setSettingsFileForTests(QDir(folder).filePath(QStringLiteral("Pelirex.conf")));
    const QString database = ProgramFolder::databasePath();
    QString error;
    if (createCatalogue(database, starterCatalogueSql(), &error) &&
        ODBC::RegisterDataSource(database, dataSource, &error) &&
        generateFilms(*connectionText(ODBC::chosenTarget()), size - 5, &error, allExtras))
        return true;
    out() << "génération impossible : " << error << '\n';
    return false;
}

// The web page of a list with all nine extra columns shown: its size, and the
// time from a key typed in its search box to the filtered list, in headless
// Chromium slowed four times (page_timing.py).
void benchmarkWebPage(int size, int repetitions)
{
    QTemporaryDir folder;
    const QString dataSource = QStringLiteral("PelirexBenchPage%1").arg(size);
    if (!generatedCatalogue(folder.path(), dataSource, size, true))
        return;
    QString error;
    const auto liste = startListe();
    if (!liste)
        return;
    DataGrid& grid = liste->DataGrid1();
    for (int column = grid.columnCount() - Catalogue::extraColumnCount; column < grid.columnCount(); ++column)
        grid.setColumnVisible(column, true);
    const QString page = QDir(folder.path()).filePath(QStringLiteral("liste.html"));
    if (!ListExport::saveHtml(page, Exchange::webPageOf(*liste), &error)) {
        out() << error << '\n';
        return;
    }
    benchmarkWebExport(size, repetitions, *liste, folder.path());
    printRow(size,
             QStringLiteral("page web hors ligne, %1 colonnes montrées : taille (Mo)")
                 .arg(Exchange::shownColumns(grid).size()),
             static_cast<double>(QFileInfo(page).size()) / (1024 * 1024), 0);

    QProcess browser;
    browser.start(QStringLiteral(PELIREX_SYSTEM_PYTHON),
                  {QStringLiteral(PELIREX_PAGE_TIMING), page, QString::number(repetitions)});
    const bool ran = browser.waitForFinished(-1) && browser.exitStatus() == QProcess::NormalExit &&
                     browser.exitCode() == 0;
    QHash<QString, double> times;
    for (const QByteArray& line : browser.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        if (parts.size() == 2)
            times.insert(QString::fromUtf8(parts[0]), parts[1].toDouble());
    }
    const QString workload =
        QStringLiteral("page web : liste filtrée après la %1 (Chromium, processeur ralenti 4 fois)");
    if (!ran || times.size() != 2) {
        out() << QStringLiteral(
                     "| %1 | %2 | ignoré : Chromium, chromium-driver ou python3-selenium absent | - | - |\n")
                     .arg(size)
                     .arg(workload.arg(QStringLiteral("première frappe")));
        return;
    }
    printRow(size, workload.arg(QStringLiteral("première frappe « l »")),
             times.value(QStringLiteral("premiere")), 0);
    printRow(size, workload.arg(QStringLiteral("frappe suivante « le »")),
             times.value(QStringLiteral("suivante")), 0);
}

// What the server's figures are set against: the same work on the file.
struct FileFigures {
    double start = 0;
    double modify = 0;
};

// Programs started at once on the server's list modify films at random through
// the film dialog for the same stretch of time: the saves of all per second.
void benchmarkConcurrentSaves(int size, const QString& executable, const QString& folder,
                              const QString& dataSource)
{
    constexpr int programs = 8;
    constexpr int milliseconds = 10000;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < programs; ++i) {
        auto saver = std::make_unique<QProcess>();
        saver->start(executable, {QStringLiteral("--saver"), folder, dataSource, QString::number(i)});
        savers.push_back(std::move(saver));
    }
    // Each says when its list is shown; then all start together.
    bool ready = true;
    for (const auto& saver : savers) {
        while (ready && !saver->canReadLine())
            ready = saver->waitForReadyRead(120000);
        ready = ready && saver->readLine().trimmed() == "prêt";
    }
    int saved = 0;
    int refused = 0;
    for (const auto& saver : savers) {
        saver->write(QByteArray::number(milliseconds) + '\n');
        saver->closeWriteChannel();
    }
    for (const auto& saver : savers) {
        saver->waitForFinished(milliseconds + 120000);
        const QList<QByteArray> counts = saver->readAll().trimmed().split(' ');
        saved += counts.value(0).toInt();
        refused += counts.value(1).toInt();
    }
    if (!ready) {
        out() << QStringLiteral("| %1 | %2 programmes sur le serveur : mesure sautée, un programme n'a pas "
                                "démarré | - | - | - |\n")
                     .arg(size)
                     .arg(programs);
        return;
    }
    out() << QStringLiteral("| %1 | %2 programmes modifiant la même liste sur le serveur : films enregistrés "
                            "par seconde (%3 refus annoncés) | %4 | - | - |\n")
                 .arg(size)
                 .arg(programs)
                 .arg(refused)
                 .arg(saved * 1000.0 / milliseconds, 0, 'f', 1);
    out().flush();
}

// One of the programs of benchmarkConcurrentSaves: says "prêt" once its list is
// shown, reads how long to go on, then prints the films it saved and the saves
// it was refused (another program's change first, told in a message).
int saverProbe(const QString& folder, const QString& dataSource, int seed)
{
    useCatalogue(folder, dataSource);
    EngineChoice::setSettingsFileForTests(QDir(folder).filePath(QStringLiteral("Pelirex.conf")));
    EngineChoice::setServerPassword(PostgresServer::password());
    const auto liste = startListe();
    if (!liste)
        return 1;
    out() << "prêt" << Qt::endl;
    QTextStream input(stdin);
    const int milliseconds = input.readLine().toInt();
    QRandomGenerator random(static_cast<quint32>(seed));
    int saved = 0;
    int refused = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        liste->DataGrid1().view()->selectRow(random.bounded(liste->catalogue().films().count()));
        settle();
        modifyFilmAsModifyDialog(
            *liste, QStringLiteral("Film du programme %1, n° %2").arg(seed).arg(saved + refused));
        settle();
        MessageBox::takeShown().isEmpty() ? ++saved : ++refused;
    }
    out() << saved << ' ' << refused << Qt::endl;
    return 0;
}

// The same catalogue copied onto a private PostgreSQL server (the tests' own,
// reached through a local socket): the program started on it, a film modified,
// the searches, and eight programs saving at once, against the same on the file.
void benchmarkServer(int size, int repetitions, const QString& database, const FileFigures& file,
                     const QString& executable, const QString& folder, const QString& dataSource)
{
    const QString workload = QStringLiteral("démarrage jusqu'à la liste sur un serveur PostgreSQL local");
    QString error;
    PostgresServer* server = PostgresServer::instance(&error);
    OdbcApi::Connection connection;
    CatalogueRows rows;
    const QString serverDatabase = server ? server->createDatabase(&error) : QString();
    if (serverDatabase.isEmpty() || !connection.open(server->connectionText(serverDatabase), &error) ||
        !readCatalogueFile(database, rows, &error) || !replaceServerCatalogue(connection, rows, &error)) {
        out() << QStringLiteral(
                     "| %1 | %2 : mesure sautée, pas de serveur PostgreSQL utilisable (%3) | - | - "
                     "| - |\n")
                     .arg(size)
                     .arg(workload, error.simplified());
        out().flush();
        return;
    }
    connection.close();
    EngineChoice::chooseServer(
        {server->socketFolder(), PostgresServer::port(), serverDatabase, PostgresServer::user()});
    EngineChoice::setServerPassword(PostgresServer::password());
    std::unique_ptr<Liste> liste;
    const double serverStart = median(
        repetitions, [&] { liste.reset(); }, [&] { liste = startListe(); });
    printRow(size,
             workload + QStringLiteral(" (%1 fois le fichier)").arg(serverStart / file.start, 0, 'f', 2),
             serverStart, 0);
    const double serverModify = modifyMedian(*liste, repetitions, size / 2);
    printRow(size,
             QStringLiteral("modification d'un film sur le serveur (%1 fois le fichier)")
                 .arg(serverModify / file.modify, 0, 'f', 2),
             serverModify, 0);
    benchmarkSearches(size, repetitions, *liste, nullptr, QStringLiteral(" sur le serveur"));
    liste.reset();
    benchmarkConcurrentSaves(size, executable, folder, dataSource);
    EngineChoice::chooseFile();
}

void benchmarkSize(int size, int repetitions, const QString& executable)
{
    QTemporaryDir folder;
    const QString dataSource = QStringLiteral("PelirexBench%1").arg(size);
    if (!generatedCatalogue(folder.path(), dataSource, size, false))
        return;
    const QString database = ProgramFolder::databasePath();

    benchmarkLaunch(size, repetitions, executable, folder.path(), dataSource);

    std::unique_ptr<Liste> liste;
    const double startProgram = median(
        repetitions, [&] { liste.reset(); }, [&] { liste = startListe(); });
    BareCatalogue bare(database);
    const double startBare = median(
        repetitions, [] {}, [&] { bare.load(); });
    printRow(size, QStringLiteral("démarrage jusqu'à la liste"), startProgram, startBare);
    if (!liste) {
        out() << QStringLiteral("| %1 | la liste générée n'a pas pu être ouverte | - | - | - |\n").arg(size);
        return;
    }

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

    const double modifyProgram = modifyMedian(*liste, repetitions, size / 2);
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
    LoanWorkloads::run(
        *liste, database,
        [&](const auto& prepare, const auto& work) { return median(repetitions, prepare, work); },
        [&](const QString& workload, double program, double bareTime) {
            printRow(size, workload, program, bareTime);
        });

    benchmarkSearches(size, repetitions, *liste, &bare, QString());

    int pageCount = 0;
    const double layoutProgram = median(
        repetitions, [] {},
        [&] {
            DataE data;
            data.open(liste->catalogue());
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
    benchmarkDuplicateSearch(size, repetitions, *liste, printRow);
    benchmarkWebExport(size, repetitions, *liste, folder.path());

    // Last: once the driver manager has seen the data source registered for the
    // server, this process would not see it registered for the file again.
    if (size == serverSize) {
        liste.reset();
        benchmarkServer(size, repetitions, database, {startProgram, modifyProgram}, executable, folder.path(),
                        dataSource);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A launch probe runs on the platform its parent chose for it.
    if (argc < 2 || qstrcmp(argv[1], "--launch") != 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out() << "Utilisation : bench [--sizes N,N,...] [--repetitions N]\n"
                 "Mesure le programme sur des listes générées (1000, 10000 et 100000 films par défaut,\n"
                 "9 mesures de chaque travail) face au même travail fait par SQLite nu ; imprime les\n"
                 "médianes en millisecondes et leur rapport, en tableau Markdown. Puis la page web\n"
                 "hors ligne d'une liste de 20000 films aux neuf colonnes supplémentaires : sa taille\n"
                 "et sa recherche dans Chromium sans écran (ignorée sans chromium, chromium-driver\n"
                 "et python3-selenium). Enfin l'importation d'une collection Tellico de 20000 films\n"
                 "avec leurs couvertures, et sa mémoire maximale. Enfin la conversion d'une liste\n"
                 "Access (Jet 4) de 100000 films face à mdb-export plus l'insertion SQLite nue.\n";
        return 0;
    }
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--launch"))
        return launchProbe(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    // Calls to a server wait as the program's own do (runPelirex installs it for the launches).
    const ServerWaitWindow::Installation serverWait;
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--saver"))
        return saverProbe(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--web-page")) {
        benchmarkWebPage(arguments.at(2).toInt(), arguments.at(3).toInt());
        return 0;
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--tellico")) {
        QTemporaryDir folder;
        const auto liste =
            generatedCatalogue(folder.path(), QStringLiteral("PelirexBenchTellico"), 1000, false)
                ? startListe()
                : nullptr;
        if (liste)
            benchmarkTellicoImport(arguments.at(2).toInt(), arguments.at(3).toInt(), *liste, folder.path(),
                                   printRow);
        return 0;
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--access")) {
        const int repetitions = arguments.at(3).toInt();
        benchmarkAccessConversion(
            arguments.at(2).toInt(),
            [repetitions](const auto& prepare, const auto& work) {
                return median(repetitions, prepare, work);
            },
            printRow);
        return 0;
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one-size")) {
        benchmarkSize(arguments.at(2).toInt(), arguments.at(3).toInt(),
                      QCoreApplication::applicationFilePath());
        return 0;
    }

    QList<int> sizes = {1000, 10000, 100000};
    int repetitions = 9;
    for (int i = 1; i < arguments.size(); i += 2) {
        const bool hasValue = i + 1 < arguments.size();
        if (hasValue && arguments.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& size : arguments.at(i + 1).split(QLatin1Char(',')))
                sizes << size.toInt();
        } else if (hasValue && arguments.at(i) == QLatin1String("--repetitions")) {
            repetitions = std::max(1, arguments.at(i + 1).toInt());
        } else {
            QTextStream(stderr) << "bench : argument inconnu ou sans valeur « " << arguments.at(i)
                                << " » (voir bench --help)\n";
            return 2;
        }
    }
    const LaunchDisplay display;
    out() << "| films | travail | programme (ms) | SQLite nu (ms) | rapport |\n|---|---|---|---|---|\n";
    out().flush();
    // Each size in a fresh process, as a user's start is: what a run did with
    // the smaller catalogues must not weigh on the next one.
    const auto runChild = [repetitions](const QString& mode, int size) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {mode, QString::number(size), QString::number(repetitions)});
        child.waitForFinished(-1);
    };
    for (const int size : sizes)
        runChild(QStringLiteral("--one-size"), size);
    runChild(QStringLiteral("--web-page"), webPageSize);
    runChild(QStringLiteral("--tellico"), tellicoSize);
    runChild(QStringLiteral("--access"), accessSize);
    return 0;
}
