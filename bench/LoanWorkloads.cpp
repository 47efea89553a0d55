/*
 * Times two loan workloads through the program's FilmLoans and again with plain SQLite statements
 * on the same database file. The first lends the current film and takes it back; the second fills
 * the loan table and draws the window that lists the films out. In both, a loan whose "Rendu le"
 * is NULL counts as still out. The caller supplies the timing and the printing of rows.
 */
#include "bench/LoanWorkloads.h"

#include "app/Liste.h"
#include "loans/frmprets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <sqlite3.h>

namespace LoanWorkloads
{

namespace
{

// An upper limit: a smaller catalogue has each of its films lent once.
constexpr int openLoans = 2000;

// A connection of its own on the catalogue file, for the bare statements.
class BareLoans
{
public:
    explicit BareLoans(const QString& path)
    {
        // Without SQLITE_OPEN_CREATE the catalogue file must already exist.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // The program has its own connection to this file, so a statement that meets a lock
        // retries for up to five seconds instead of failing at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~BareLoans() { sqlite3_close(m_db); }
    BareLoans(const BareLoans&) = delete;
    BareLoans& operator=(const BareLoans&) = delete;

    // An empty due date is stored as NULL, not as empty text. SQLITE_TRANSIENT makes SQLite copy
    // the bound bytes.
    void lend(long long film, const QByteArray& borrower, const QByteArray& since, const QByteArray& due = {})
    {
        sqlite3_stmt* insert =
            prepare("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Retour prévu\") "
                    "VALUES (?, ?, ?, ?)");
        sqlite3_bind_int64(insert, 1, film);
        sqlite3_bind_text(insert, 2, borrower.constData(), int(borrower.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, since.constData(), int(since.size()), SQLITE_TRANSIENT);
        if (due.isEmpty())
            sqlite3_bind_null(insert, 4);
        else
            sqlite3_bind_text(insert, 4, due.constData(), int(due.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }

    void giveBack(long long film, const QByteArray& when)
    {
        // The NULL test limits the update to the open loan, so the film's earlier loans keep their
        // own return dates.
        sqlite3_stmt* update =
            prepare("UPDATE \"Prêts\" SET \"Rendu le\" = ? WHERE Film = ? AND \"Rendu le\" IS NULL");
        sqlite3_bind_text(update, 1, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, film);
        sqlite3_step(update);
        sqlite3_finalize(update);
    }

    // Every film out, with its title: what the « Prêts » window lists.
    int readOut()
    {
        sqlite3_stmt* select =
            prepare("SELECT p.\"Numéro\", p.Film, f.Titre, p.Emprunteur, p.\"Prêté le\", "
                    "p.\"Retour prévu\" FROM \"Prêts\" p JOIN Films f ON f.\"Numéro\" = p.Film "
                    "WHERE p.\"Rendu le\" IS NULL");
        int rows = 0;
        // Stepping to the end makes SQLite produce each row of the join; the column values are not
        // fetched.
        while (sqlite3_step(select) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(select);
        return rows;
    }

    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }

    sqlite3* m_db = nullptr;
};

QByteArray now()
{
    // UTC in ISO form with milliseconds, ending in Z.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
}

void lendAndGiveBack(Liste& liste, const QString& database, const Timing& time, const Row& row)
{
    FilmLoans& loans = liste.catalogue().loans();
    const qint64 film = liste.catalogue().films().currentKey();
    const double program = time([] {},
                                [&] {
                                    loans.lend(film, QStringLiteral("Banc d'essai"), {});
                                    // outLoan has to find the loan made one line above, since its
                                    // result is dereferenced unchecked. Giving the film back
                                    // leaves it free for the next repetition.
                                    loans.giveBack(*loans.outLoan(film));
                                    // Delivers the events the two changes queued, so that their
                                    // cost counts in the program's time.
                                    QCoreApplication::processEvents();
                                });
    BareLoans bare(database);
    const double bareTime = time([] {},
                                 [&] {
                                     bare.lend(film, "Banc d'essai", now());
                                     bare.giveBack(film, now());
                                 });
    row(QStringLiteral("prêt puis retour d'un film"), program, bareTime);
}

void drawLoansWindow(Liste& liste, const QString& database, const Timing& time, const Row& row)
{
    BareLoans bare(database);
    // One transaction spares a separate commit, with its wait for the disk, for each of the 2,000
    // inserts.
    bare.exec("BEGIN");
    const FilmList& films = liste.catalogue().films();
    const int count = std::min(openLoans, films.count());
    for (int i = 0; i < count; ++i) {
        // One film in ten is late.
        const QByteArray due =
            QDate::currentDate().addDays(i % 10 == 0 ? -3 : 20).toString(Qt::ISODate).toUtf8();
        // The borrowers repeat after 37 names, so with 2,000 loans each has about 54 films.
        bare.lend(films.keyAt(i), "Emprunteur " + QByteArray::number(i % 37), now(), due);
    }
    bare.exec("COMMIT");
    FilmLoans& loans = liste.catalogue().loans();
    const double program = time([] {},
                                [&] {
                                    // The loans were written through another connection, so they
                                    // are read again first; this reading is part of the measured
                                    // time.
                                    loans.reload();
                                    frmprets window(loans, &liste);
                                    window.show();
                                    // Paints at once instead of waiting for a paint event; the
                                    // window is then destroyed within the timed work.
                                    window.repaint();
                                    QCoreApplication::processEvents();
                                });
    const double bareTime = time([] {}, [&] { bare.readOut(); });
    row(QStringLiteral("fenêtre « Prêts » dessinée, %1 films prêtés (SQLite nu : leur lecture)").arg(count),
        program, bareTime);
}

} // namespace

// The order matters: drawLoansWindow leaves its loans open, so if it ran first the current film
// could already be out when lendAndGiveBack lends it.
void run(Liste& liste, const QString& database, const Timing& time, const Row& row)
{
    lendAndGiveBack(liste, database, time, row);
    drawLoansWindow(liste, database, time, row);
}

} // namespace LoanWorkloads
