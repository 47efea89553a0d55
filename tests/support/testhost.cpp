// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown.
// Arguments: the program folder, then optionally
//   "--wait": toggle the sort (a pending settings change), print "ready" and
//             run until asked to stop;
//   "--search TEXT": print "found <title>" for each film the search finds by
//             title, then "report=<lines>" for the printed list;
//   "--write PATH TOKEN [OTHER]": print "ready", then write through one write
//             path of the program again and again until killed, printing
//             "saved <value>" each time a write is reported done. Paths:
//             add (films titled TOKEN<i>), modify (the films in turn, titled
//             TOKEN<i>), delete (the first film of the list), columns (name of
//             extra column 1: TOKEN<i>), settings (field A stored as at the
//             end of the program: TOKEN<i>), backup (to the file TOKEN),
//             restore (from the files TOKEN and OTHER in turn);
//   "--rename OLD NEW": give the film OLD the title NEW through the modify
//             dialog, printing "renamed" once it is reported saved.
#include "app/Intro.h"
#include "app/Liste.h"
#include "backup/CatalogueTransfer.h"
#include "columns/frmcol.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "report/DataE.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"
#include "store/CatalogueLock.h"
#include "store/EngineChoice.h"
#include "store/FilmSearch.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTextStream>

namespace
{

// One write of a path: the value it writes in round i, or nothing when the
// program did not report it done.
using Write = std::function<std::optional<QString>(int i)>;

bool quiet()
{
    return MessageBox::takeShown().isEmpty();
}

Write addFilm(Liste& liste, const QString& prefix)
{
    auto dialog = std::make_shared<Nouv>(liste);
    dialog->PrepareExtraRows();
    return [&liste, dialog, prefix](int i) -> std::optional<QString> {
        const QString title = prefix + QString::number(i);
        dialog->findChild<QLineEdit*>(QStringLiteral("titre"))->setText(title);
        const int before = liste.Adodc1().Recordset().RecordCount();
        dialog->Command3_Click();
        if (liste.Adodc1().Recordset().RecordCount() == before + 1 && quiet())
            return title;
        return std::nullopt;
    };
}

// The films in turn, by their rows: the film of one write is never the film of the next.
Write modifyFilm(Liste& liste, const QString& prefix)
{
    RecordSet& films = liste.Adodc1().Recordset();
    std::vector<qint64> keys;
    for (int position = 0; films.setCurrentPosition(position); ++position)
        keys.push_back(films.currentKey());
    return [&liste, prefix, keys](int i) -> std::optional<QString> {
        liste.Adodc1().Recordset().moveToKey(keys[static_cast<size_t>(i) % keys.size()]);
        Modif dialog(liste);
        dialog.PrepareExtraRows();
        dialog.fillFromCurrentFilm();
        const QString title = prefix + QString::number(i);
        dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(title);
        dialog.Command2_Click();
        return quiet() ? std::optional(title) : std::nullopt;
    };
}

Write deleteFilm(Liste& liste)
{
    return [&liste](int) -> std::optional<QString> {
        RecordSet& films = liste.Adodc1().Recordset();
        films.setCurrentPosition(0);
        const QString title = films.field(QStringLiteral("Titre"));
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        liste.Command3_Click();
        const bool gone =
            MessageBox::takeShown().size() == 1 && films.field(QStringLiteral("Titre")) != title;
        return gone ? std::optional(title) : std::nullopt;
    };
}

Write nameColumn(Liste& liste, const QString& prefix)
{
    return [&liste, prefix](int i) -> std::optional<QString> {
        frmcol dialog(liste);
        const QString name = prefix + QString::number(i);
        dialog.findChild<QComboBox*>(QStringLiteral("Nom1"))->setEditText(name);
        dialog.Command2_Click();
        return quiet() ? std::optional(name) : std::nullopt;
    };
}

Write storeSettings(Liste& liste, const QString& prefix)
{
    return [&liste, prefix](int i) -> std::optional<QString> {
        const QString path = prefix + QString::number(i);
        liste.Adodc2().Recordset().setField(QStringLiteral("A"), path);
        return liste.storePendingSettings() ? std::optional(path) : std::nullopt;
    };
}

Write backUp(Liste& liste, const QString& destination)
{
    return [&liste, destination](int) -> std::optional<QString> {
        MessageBox::queueAnswer(MessageBox::Answer::Yes);
        const int error = CatalogueTransfer::backUp(liste, liste.databasePath(), destination, nullptr);
        MessageBox::takeShown();
        return error == 0 ? std::optional(destination) : std::nullopt;
    };
}

Write restore(Liste& liste, const QStringList& backups)
{
    return [&liste, backups](int i) -> std::optional<QString> {
        const QString& backup = backups.at(i % backups.size());
        const int error = CatalogueTransfer::restore(liste, backup, liste.databasePath(), nullptr);
        MessageBox::takeShown();
        return error == 0 ? std::optional(backup) : std::nullopt;
    };
}

Write writePath(Liste& liste, const QStringList& arguments)
{
    const QString path = arguments.value(0);
    const QString token = arguments.value(1);
    if (path == QLatin1String("add"))
        return addFilm(liste, token);
    if (path == QLatin1String("modify"))
        return modifyFilm(liste, token);
    if (path == QLatin1String("delete"))
        return deleteFilm(liste);
    if (path == QLatin1String("columns"))
        return nameColumn(liste, token);
    if (path == QLatin1String("settings"))
        return storeSettings(liste, token);
    if (path == QLatin1String("backup"))
        return backUp(liste, token);
    if (path == QLatin1String("restore"))
        return restore(liste, arguments.mid(1));
    return {};
}

void writeUntilKilled(const Write& write, QTextStream& out)
{
    out << "ready" << Qt::endl;
    for (int i = 0;; ++i) {
        if (const auto written = write(i))
            out << "saved " << *written << Qt::endl;
    }
}

void rename(Liste& liste, const QString& from, const QString& to, QTextStream& out)
{
    RecordSet& films = liste.Adodc1().Recordset();
    for (int position = 0; position < films.RecordCount(); ++position) {
        if (films.valueAt(position, films.fieldIndex(QStringLiteral("Titre"))) == from)
            films.setCurrentPosition(position);
    }
    Modif dialog(liste);
    dialog.PrepareExtraRows();
    dialog.fillFromCurrentFilm();
    dialog.findChild<QLineEdit*>(QStringLiteral("titre"))->setText(to);
    dialog.Command2_Click();
    if (MessageBox::takeShown().isEmpty())
        out << "renamed" << Qt::endl;
}

// Searches and reads the printed list through connections of their own, as
// the search window and the report do.
void searchAndReport(const CatalogueSession& catalogue, const QString& text, QTextStream& out)
{
    FilmSearch search;
    if (search.open(catalogue.target(), QString()) == FilmSearch::Opening::Opened) {
        const FoundFilms films = search.run(SearchMode::ByTitle, FilmSearch::likePattern(text));
        for (int i = 0; i < films.count(); ++i)
            out << "found " << films.at(i).title << '\n';
    }
    DataE report;
    QString error;
    out << "report=" << (report.open(catalogue, &error) ? QString::number(report.rsFilms().size()) : error)
        << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const QString mode = arguments.value(2);
    ProgramFolder::setPathForTests(arguments.at(1));
    // The program settings and the server's password of the test that started this host.
    if (qEnvironmentVariableIsSet("PELIREX_TEST_SETTINGS"))
        EngineChoice::setSettingsFileForTests(qEnvironmentVariable("PELIREX_TEST_SETTINGS"));
    EngineChoice::setServerPassword(qEnvironmentVariable("PELIREX_TEST_SERVER_PASSWORD"));
    MessageBox::setRecording(true);
    Intro::setIntervalForTests(1);
    QTextStream out(stdout);
    const auto printMessages = [&out] {
        for (const MessageBox::Shown& shown : MessageBox::takeShown())
            out << "message=" << shown.title << '|'
                << QString(shown.text).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")) << '\n';
    };
    bool started = false;
    bool alreadyOpen = false;
    {
        Liste liste;
        started = liste.Form_Load();
        alreadyOpen = liste.catalogue().openFailure() == CatalogueSession::OpenFailure::AlreadyOpen;
        if (started)
            out << "films=" << liste.filmCountText() << Qt::endl;
        if (started && mode == QLatin1String("--write")) {
            if (const Write write = writePath(liste, arguments.mid(3)))
                writeUntilKilled(write, out);
        }
        if (started && mode == QLatin1String("--rename"))
            rename(liste, arguments.value(3), arguments.value(4), out);
        if (started && mode == QLatin1String("--search"))
            searchAndReport(liste.catalogue(), arguments.value(3), out);
        if (started && mode == QLatin1String("--wait")) {
            quitOnTerminationSignals();
            liste.Command7_Click();
            out << "ready" << Qt::endl;
            QApplication::exec();
        }
    }
    printMessages();
    if (alreadyOpen)
        return 3;
    return started ? 0 : 1;
}
