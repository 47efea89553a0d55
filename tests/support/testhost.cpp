// Starts the main window in a process of its own, as a user's start does, with
// message boxes recorded and printed instead of shown.
// Arguments: the program folder, then optionally
//   "--wait": toggle the sort (a pending settings change), print "ready" and
//             run until asked to stop;
//   "--search TEXT": print "found <title>" for each film the search finds by
//             title, then "report=<lines>" for the printed list;
//   "--write PATH TOKEN [OTHER]": print "ready", then write through one write
//             path of the program again and again until killed or asked to
//             stop, printing "saved <value>" each time a write is reported
//             done. Paths:
//             add (films titled TOKEN<i>), modify (the films in turn, titled
//             TOKEN<i>), delete (the first film of the list), columns (name of
//             extra column 1: TOKEN<i>), settings (field A stored as at the
//             end of the program: TOKEN<i>), backup (to the file TOKEN),
//             restore (from the files TOKEN and OTHER in turn), import (the
//             films of the file TOKEN, duplicates added too: i is printed);
//   "--soak STOP CLIENT SEED": add, modify and delete films at random through
//             the catalogue until the file STOP exists, every film written
//             titled with a token of its own, CLIENT-<sequence>. Each write is
//             announced before it is tried, "try <kind> <film> <token> <read>",
//             then its outcome in the same words: "saved ...", "conflict ..."
//             when the program said someone else changed the film, "kept ..."
//             when it refused to delete the last film, or "failed <kind>
//             <reason>". <read> is the title the write read (empty for an
//             addition), <token> "-" for a deletion;
//   "--loans STOP CLIENT SEED": lend and take back films chosen at random,
//             until the file STOP exists: a film out (as last read) is taken
//             back, any other lent to CLIENT. Each try is announced, "try lend
//             <film>" or "try return <film> <loan>", then its outcome:
//             "saved lend <film> <loan>", "saved return <film> <loan>",
//             "refused lend|return ..." when the program said someone else
//             lent or took it back first, or "failed <kind> <reason>";
//   "--rename OLD NEW": give the film OLD the title NEW through the modify
//             dialog, printing "renamed" once it is reported saved;
//   "--out [return]": print "out <title>|<tooltip>" for each film the list
//             marks as lent, in the list's order, the tooltip as the row
//             header shows it; with "return", then take each of them back
//             through the menu, printing "returned <title>".
#include "app/Intro.h"
#include "app/Liste.h"
#include "backup/CatalogueTransfer.h"
#include "columns/frmcol.h"
#include "editing/Modif.h"
#include "editing/Nouv.h"
#include "exchange/Exchange.h"
#include "report/DataE.h"
#include "services/DataGrid.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "services/ProgramFolder.h"
#include "services/QuitOnSignal.h"
#include "store/CatalogueLock.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/FailureReason.h"
#include "store/FilmSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTextStream>
#include <QThread>
#include <random>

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
        const int before = liste.catalogue().filmsControl().Recordset().RecordCount();
        dialog->Command3_Click();
        if (liste.catalogue().filmsControl().Recordset().RecordCount() == before + 1 && quiet())
            return title;
        return std::nullopt;
    };
}

// The films in turn, by their rows: the film of one write is never the film of the next.
Write modifyFilm(Liste& liste, const QString& prefix)
{
    RecordSet& films = liste.catalogue().filmsControl().Recordset();
    std::vector<qint64> keys;
    for (int position = 0; films.setCurrentPosition(position); ++position)
        keys.push_back(films.currentKey());
    return [&liste, prefix, keys](int i) -> std::optional<QString> {
        liste.catalogue().filmsControl().Recordset().moveToKey(keys[static_cast<size_t>(i) % keys.size()]);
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
        RecordSet& films = liste.catalogue().filmsControl().Recordset();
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
        liste.catalogue().settingsControl().Recordset().setField(QStringLiteral("A"), path);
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

// The whole file each time: the user asks for its films again, duplicates and all.
Write importFile(Liste& liste, const QString& file)
{
    return [&liste, file](int i) -> std::optional<QString> {
        FileDialog::setRecording(true);
        FileDialog::queueFileName(file);
        MessageBox::setRecording(true);
        MessageBox::queueAnswer(MessageBox::Answer::Yes); // add the duplicates too
        MessageBox::queueAnswer(MessageBox::Answer::Yes); // add the films
        Exchange::importFilms(liste);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        const bool added =
            !shown.isEmpty() && shown.last().text.endsWith(QStringLiteral("ajoutés à la liste."));
        return added ? std::optional(QString::number(i)) : std::nullopt;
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
    if (path == QLatin1String("import"))
        return importFile(liste, token);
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
    RecordSet& films = liste.catalogue().filmsControl().Recordset();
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

void showLentFilms(Liste& liste, bool giveBack, QTextStream& out)
{
    RecordSet& films = liste.catalogue().filmsControl().Recordset();
    const QAbstractItemModel* grid = liste.DataGrid1().view()->model();
    QList<int> lent;
    for (int row = 0; row < films.RecordCount(); ++row) {
        if (grid->headerData(row, Qt::Vertical).toString().isEmpty())
            continue;
        lent << row;
        out << "out " << films.valueAt(row, films.fieldIndex(QStringLiteral("Titre"))) << '|'
            << grid->headerData(row, Qt::Vertical, Qt::ToolTipRole).toString() << Qt::endl;
    }
    for (const int row : lent) {
        if (!giveBack)
            break;
        const QString title = films.valueAt(row, films.fieldIndex(QStringLiteral("Titre")));
        films.setCurrentPosition(row);
        liste.menuAction(QStringLiteral("mnurendre"))->trigger();
        if (quiet())
            out << "returned " << title << Qt::endl;
    }
}

// A program of the soak: random writes, each announced, then reported as the program reported it.
class SoakClient
{
public:
    SoakClient(CatalogueSession& catalogue, QString client, unsigned seed, QTextStream& out)
        : m_catalogue(catalogue), m_client(std::move(client)), m_random(seed), m_out(out)
    {
    }

    void writeOnce()
    {
        QString error;
        if (!m_catalogue.refreshFilms(&error)) {
            fail(QStringLiteral("read"), error);
            return;
        }
        RecordSet& films = m_catalogue.filmsControl().Recordset();
        const unsigned roll = m_random() % 100;
        const QString token = m_client + QLatin1Char('-') + QString::number(++m_sequence);
        if (films.RecordCount() == 0 || roll < 30) {
            add(token);
            return;
        }
        films.setCurrentPosition(static_cast<int>(m_random() % static_cast<unsigned>(films.RecordCount())));
        // The list stays short, so that programs often write the same films
        // and often try to delete the last one.
        const unsigned deletions = films.RecordCount() > 3 ? 45 : 20;
        if (roll < 100 - deletions)
            modify(token);
        else
            remove();
    }

private:
    void add(const QString& token)
    {
        Film film;
        film.title = token;
        announce(QStringLiteral("try add 0 ") + token);
        QString error;
        if (m_catalogue.addFilm(film, &error))
            announce(QStringLiteral("saved add %1 %2").arg(film.number).arg(token));
        else
            fail(QStringLiteral("add"), error);
    }

    void modify(const QString& token)
    {
        const Film read = m_catalogue.currentFilm();
        Film edited = read;
        edited.title = token;
        const QString write = QStringLiteral("modify %1 %2 %3").arg(read.number).arg(token, read.title);
        announce(QStringLiteral("try ") + write);
        QString error;
        if (m_catalogue.saveFilm(edited, read, &error))
            announce(QStringLiteral("saved ") + write);
        else
            refused(write, error, false);
    }

    void remove()
    {
        const Film read = m_catalogue.currentFilm();
        const QString write = QStringLiteral("delete %1 - %2").arg(read.number).arg(read.title);
        announce(QStringLiteral("try ") + write);
        QString error;
        if (m_catalogue.deleteCurrentFilm(&error))
            announce(QStringLiteral("saved ") + write);
        else
            refused(write, error, true);
    }

    void refused(const QString& write, const QString& error, bool deletion)
    {
        if (m_catalogue.filmsControl().Recordset().lastUpdateConflicted())
            announce(QStringLiteral("conflict ") + write);
        else if (deletion && error == QStringLiteral("Au moins un film doit rester présent dans la base."))
            announce(QStringLiteral("kept ") + write);
        else
            fail(write.section(QLatin1Char(' '), 0, 0), error);
    }

    // A failure is a server out of reach: wait a little before the next try.
    // Printed as the windows tell it: the reason's first line; a reason that
    // names no cause is followed by the driver's own text, to be looked at.
    void fail(const QString& kind, const QString& error)
    {
        const QString reason = FailureReason::explain(error).section(QLatin1Char('\r'), 0, 0);
        announce(QStringLiteral("failed %1 %2").arg(kind, reason));
        if (FailureReason::isDriverDiagnostic(error) &&
            FailureReason::classify(error) == FailureReason::Kind::Other)
            announce(QStringLiteral("unexplained ") + error.simplified());
        QThread::msleep(100);
    }

    void announce(const QString& line) { m_out << line << Qt::endl; }

    CatalogueSession& m_catalogue;
    const QString m_client;
    std::mt19937 m_random;
    QTextStream& m_out;
    int m_sequence = 0;
};

void soak(CatalogueSession& catalogue, const QStringList& arguments, QTextStream& out)
{
    SoakClient client(catalogue, arguments.value(1), arguments.value(2).toUInt(), out);
    out << "ready" << Qt::endl;
    while (!QFile::exists(arguments.value(0)))
        client.writeOnce();
    out << "stopped" << Qt::endl;
}

// A program lending and taking back the same films as others, each try
// announced, then reported as the program reported it.
void lendAndReturn(CatalogueSession& catalogue, const QStringList& arguments, QTextStream& out)
{
    const QString client = arguments.value(1);
    std::mt19937 random(arguments.value(2).toUInt());
    FilmLoans& loans = catalogue.loans();
    RecordSet& films = catalogue.filmsControl().Recordset();
    out << "ready" << Qt::endl;
    while (!QFile::exists(arguments.value(0))) {
        QString error;
        loans.reload(&error);
        films.setCurrentPosition(static_cast<int>(random() % static_cast<unsigned>(films.RecordCount())));
        const qint64 film = films.currentKey();
        const std::optional<Loan> loan = loans.outLoan(film);
        QString write = loan ? QStringLiteral("return %1 %2").arg(film).arg(loan->number)
                             : QStringLiteral("lend %1").arg(film);
        out << "try " << write << Qt::endl;
        qint64 number = 0;
        const bool saved =
            loan ? loans.giveBack(*loan, &error) : loans.lend(film, client, {}, &error, &number);
        if (!loan)
            write += QStringLiteral(" %1").arg(number);
        if (saved)
            out << "saved " << write << Qt::endl;
        else if (error.startsWith(QStringLiteral("Ce film est déjà prêté")) ||
                 error.startsWith(QStringLiteral("Ce prêt")))
            out << "refused " << write << Qt::endl;
        else
            out << "failed " << write.section(QLatin1Char(' '), 0, 0) << ' '
                << FailureReason::explain(error).section(QLatin1Char('\r'), 0, 0) << Qt::endl;
    }
    out << "stopped" << Qt::endl;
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
            quitOnTerminationSignals();
            if (const Write write = writePath(liste, arguments.mid(3)))
                writeUntilKilled(write, out);
        }
        if (started && mode == QLatin1String("--soak"))
            soak(liste.catalogue(), arguments.mid(3), out);
        if (started && mode == QLatin1String("--loans"))
            lendAndReturn(liste.catalogue(), arguments.mid(3), out);
        if (started && mode == QLatin1String("--rename"))
            rename(liste, arguments.value(3), arguments.value(4), out);
        if (started && mode == QLatin1String("--out"))
            showLentFilms(liste, arguments.value(3) == QLatin1String("return"), out);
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
