/*
 * Reads and writes the loans table over a connection owned by the caller, and keeps the open loans
 * in a hash by film number. Listings go through read(), which relies on the column order of
 * selectLoans(). Whether a film can be lent or given back is settled by the database's answer to
 * the write, not by the hash; a write that went through is followed by reload(), which refills the
 * hash and emits changed(). The static functions add the table on a server and convert its times,
 * each under the same lock, with storedTime() and timeOf() as the two directions of the
 * conversion.
 */
#include "store/FilmLoans.h"

#include "store/CatalogueRows.h"
#include "store/CatalogueScripts.h"
#include "store/FailureReason.h"
#include "store/SqlDialect.h"
#include "store/WriteInFlight.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace
{

// Every program adding the loans table to a list on a server takes this lock for its transaction.
constexpr auto addTableLock = "SELECT pg_advisory_xact_lock(5065726965780024)";

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// read() takes these columns by position, 0 to 6, so both must change together. The text ends
// without a blank: a condition added to it has to begin with one. The inner join leaves out a loan
// whose film is not in the films table.
QString selectLoans()
{
    return QStringLiteral("SELECT p.\"Numéro\", p.\"Film\", f.\"Titre\", p.\"Emprunteur\", p.\"Prêté le\", "
                          "p.\"Retour prévu\", p.\"Rendu le\" FROM \"Prêts\" p JOIN \"Films\" f "
                          "ON f.\"Numéro\" = p.\"Film\"");
}

// The database refused a second open loan of the film: SQLite says so in
// words, PostgreSQL by its state.
bool isSecondOpenLoan(const QString& diagnostic)
{
    // 23505 is PostgreSQL's state for a broken unique constraint. Neither text says which
    // constraint it was, so lend() then looks for the open loan itself.
    return diagnostic.contains(QLatin1String("[23505]")) ||
           diagnostic.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

QString goneText()
{
    return QStringLiteral("Ce film n'est plus dans la liste : une autre personne l'a supprimé.");
}

} // namespace

FilmLoans::FilmLoans(OdbcApi::Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
}

bool FilmLoans::addTableOnServer(OdbcApi::Connection& connection, QString* error)
{
    OdbcApi::Transaction transaction(connection);
    return transaction.begin(error) && createTableOnServer(connection, error) && transaction.commit(error);
}

bool FilmLoans::createTableOnServer(OdbcApi::Connection& connection, QString* error)
{
    OdbcApi::Statement statement(connection);
    // The lock lasts until the transaction ends. Called outside a transaction, it would be dropped
    // as soon as this statement finished, and two programs could then create the table at once.
    if (!statement.execute(QLatin1String(addTableLock), {}, error))
        return false;
    statement.closeCursor();
    // The script is cut at each semicolon, so it must not hold one inside a literal or a function
    // body. A final semicolon leaves a blank last piece, which is skipped.
    for (const QString& sql : QString::fromUtf8(catalogue_scripts::serverLoans).split(QLatin1Char(';'))) {
        if (!sql.trimmed().isEmpty() && !statement.execute(sql, {}, error))
            return false;
    }
    return true;
}

QString FilmLoans::lendingSql()
{
    // lend() and the import bind their values in this column order. The return time is not among
    // them, since a new loan is still open.
    return insertText(CatalogueRows::loansTable(),
                      {QStringLiteral("Film"), QStringLiteral("Emprunteur"), QStringLiteral("Prêté le"),
                       QStringLiteral("Retour prévu")});
}

bool FilmLoans::zoneTimesOnServer(OdbcApi::Connection& connection, QString* error, bool* zoned)
{
    const QString unzoned =
        QStringLiteral("SELECT \"Numéro\", \"Prêté le\", \"Rendu le\" FROM \"Prêts\" WHERE ") +
        unzonedCondition();
    QString reason;
    // Read first: a list whose times all have their zone never waits for the lock.
    if (OdbcApi::Statement first(connection); !first.execute(unzoned, {}, &reason) || !first.fetch(&reason)) {
        setError(error, reason);
        // fetch() returns false both at the end of the rows and on a failure; only the reason
        // tells them apart. No row and no reason means there is nothing to convert, which is a
        // success, and zoned is left as the caller set it.
        return reason.isEmpty();
    }
    OdbcApi::Transaction transaction(connection);
    if (!transaction.begin(error))
        return false;
    // All rows are collected first, and the block ends the reading statement before the updates
    // start on the same connection.
    std::vector<std::array<QString, 3>> rows;
    {
        OdbcApi::Statement statement(connection);
        if (!statement.execute(QLatin1String(addTableLock), {}, error))
            return false;
        statement.closeCursor();
        // Read again under the lock: another program may have given them their zone meanwhile.
        if (!statement.execute(unzoned, {}, error))
            return false;
        while (statement.fetch(&reason))
            rows.push_back({statement.value(0).toString(), statement.value(1).toString(),
                            statement.value(2).toString()});
        if (!reason.isEmpty()) {
            setError(error, reason);
            return false;
        }
    }
    for (const auto& [number, lentOn, returnedOn] : rows) {
        // zonedTime() gives an empty text when a time needs no change or cannot be read; the old
        // text is then written back as it was.
        const QString zonedLent = zonedTime(lentOn);
        const QString zonedReturn = zonedTime(returnedOn);
        // A missing return must stay null. Stored as an empty text, it would no longer meet the IS
        // NULL test by which open loans are found.
        const QVariant returned = !zonedReturn.isEmpty() ? QVariant(zonedReturn)
                                  : returnedOn.isEmpty() ? QVariant()
                                                         : QVariant(returnedOn);
        // Only a negative count is a failure: 0 means that the loan has gone since it was read,
        // and the work goes on.
        if (connection.execute(
                QStringLiteral(
                    "UPDATE \"Prêts\" SET \"Prêté le\" = ?, \"Rendu le\" = ? WHERE \"Numéro\" = ?"),
                {zonedLent.isEmpty() ? lentOn : zonedLent, returned, number}, error) < 0)
            return false;
    }
    if (!transaction.commit(error))
        return false;
    if (zoned)
        *zoned = !rows.empty();
    return true;
}

QString FilmLoans::storedTime(const QDateTime& moment)
{
    // In this one form, with the same zone and the same length, times sort as text in the order
    // they happened, which the ORDER BY in read() needs.
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime FilmLoans::timeOf(const QString& stored)
{
    // A null column arrives as an empty text and gives a null time, which Loan::isOut() takes as a
    // film still out.
    return QDateTime::fromString(stored, Qt::ISODateWithMs);
}

QString FilmLoans::zonedTime(const QString& stored)
{
    const QDateTime moment = timeOf(stored);
    if (!moment.isValid())
        return {};
    // On a computer one hour ahead of UTC, "2026-12-16T20:15:00" is read as local time and becomes
    // "2026-12-16T19:15:00.000Z". That result, passed in again, comes out equal to itself and so
    // gives an empty text.
    const QString zoned = storedTime(moment);
    return zoned == stored ? QString() : zoned;
}

QString FilmLoans::unzonedCondition()
{
    // For an open loan the second test is null, not true, so the row is chosen only if its lending
    // time lacks the Z. The parentheses keep the OR together when other conditions are added.
    return QStringLiteral("(\"Prêté le\" NOT LIKE '%Z' OR \"Rendu le\" NOT LIKE '%Z')");
}

// A failure on the way returns the loans fetched so far, so a caller that needs the full list must
// look at error. The loan number settles the order of loans with equal times.
std::vector<Loan> FilmLoans::read(const QString& condition, const QVariantList& params, QString* error)
{
    std::vector<Loan> loans;
    OdbcApi::Statement statement(m_connection);
    const QString sql =
        selectLoans() + condition + QStringLiteral(" ORDER BY p.\"Prêté le\" DESC, p.\"Numéro\" DESC");
    if (!statement.execute(sql, params, error))
        return loans;
    while (statement.fetch(error)) {
        Loan loan;
        loan.number = statement.value(0).toLongLong();
        loan.film = statement.value(1).toLongLong();
        loan.title = statement.value(2).toString();
        loan.borrower = statement.value(3).toString();
        loan.lentOn = timeOf(statement.value(4).toString());
        loan.dueOn = QDate::fromString(statement.value(5).toString(), Qt::ISODate);
        loan.returnedOn = timeOf(statement.value(6).toString());
        loans.push_back(std::move(loan));
    }
    return loans;
}

bool FilmLoans::reload(QString* error)
{
    QString reason;
    const std::vector<Loan> loans = read(QStringLiteral(" WHERE p.\"Rendu le\" IS NULL"), {}, &reason);
    // On a failure the hash keeps the loans last read and changed() is not emitted. The local
    // reason is needed because the caller may pass no error.
    if (!reason.isEmpty()) {
        setError(error, FailureReason::explain(reason));
        return false;
    }
    m_out.clear();
    m_out.reserve(static_cast<qsizetype>(loans.size()));
    for (const Loan& loan : loans)
        m_out.insert(loan.film, loan);
    Q_EMIT changed();
    return true;
}

std::optional<Loan> FilmLoans::outLoan(qint64 film) const
{
    const auto found = m_out.constFind(film);
    if (found == m_out.cend())
        return std::nullopt;
    return *found;
}

// Asks the database rather than the hash, which may not know yet of a loan made by another
// program. A failed read looks the same as no loan.
std::optional<Loan> FilmLoans::storedOutLoan(qint64 film)
{
    std::vector<Loan> loans = read(QStringLiteral(" WHERE p.\"Film\" = ? AND p.\"Rendu le\" IS NULL"),
                                   {QString::number(film)}, nullptr);
    if (loans.empty())
        return std::nullopt;
    return loans.front();
}

// False with an empty error means that the film is gone; false with a text means that the question
// failed. lend() words its refusal by that difference.
bool FilmLoans::filmExists(qint64 film, QString* error)
{
    OdbcApi::Statement statement(m_connection);
    return statement.execute(QStringLiteral("SELECT 1 FROM \"Films\" WHERE \"Numéro\" = ?"),
                             {QString::number(film)}, error) &&
           statement.fetch(error);
}

qint64 FilmLoans::lastLoanNumber()
{
    OdbcApi::Statement key(m_connection);
    return key.execute(SqlDialect::lastKeySql(m_connection.engine())) && key.fetch()
               ? key.value(0).toLongLong()
               : 0;
}

QString FilmLoans::refusalForOutFilm(qint64 film)
{
    const std::optional<Loan> loan = storedOutLoan(film);
    if (!loan)
        return {};
    // Both arguments are filled in by one call, so a "%2" inside a borrower's name is not replaced
    // by the date.
    return tr("Ce film est déjà prêté à %1 depuis le %2.\r\nIl doit être rendu avant d'être prêté à nouveau.")
        .arg(loan->borrower, frenchDate(loan->localLentOn()));
}

bool FilmLoans::lend(qint64 film, const QString& borrower, const QDate& due, QString* error, qint64* number)
{
    const WriteInFlight write("Le prêt en cours n'a pas été noté.");
    QString name = borrower.simplified();
    if (name.isEmpty()) {
        setError(error, tr("Indiquez à qui le film est prêté."));
        return false;
    }
    // A return due today is accepted.
    if (due.isValid() && due < QDate::currentDate()) {
        setError(error, dueBeforeLoanText(QDate::currentDate(), due));
        return false;
    }
    // "eric  dupont" takes the spelling "Éric Dupont" if that is known, as both fold to "eric
    // dupont". If the names cannot be read, the one typed is kept.
    for (const QString& known : borrowers()) {
        if (foldedName(known) == foldedName(name))
            name = known;
    }
    QString reason;
    if (!filmExists(film, &reason)) {
        setError(error, reason.isEmpty() ? goneText() : FailureReason::explain(reason));
        return false;
    }
    const QString dueText = due.isValid() ? due.toString(Qt::ISODate) : QString();
    // Refused as a second open loan, by a loan that was ended before we could
    // read it: the film is free again and the loan is tried once more.
    QString refusal;
    // Another try is made only when the insert was refused by a unique constraint and no open loan
    // is found afterwards. Any other failure leaves the loop at once, and so does a refusal that
    // names the borrower. After three tries without either, the last diagnostic is explained.
    for (int attempt = 0; attempt < 3 && refusal.isEmpty(); ++attempt) {
        reason.clear();
        if (m_connection.execute(lendingSql(),
                                 {QString::number(film), name, storedTime(QDateTime::currentDateTimeUtc()),
                                  dueText.isEmpty() ? QVariant() : QVariant(dueText)},
                                 &reason) == 1) {
            // Asked before reload() runs other statements on this connection.
            if (number)
                *number = lastLoanNumber();
            // The loan is stored by now, so a failed reload does not turn the result into a
            // refusal.
            reload();
            return true;
        }
        if (!isSecondOpenLoan(reason))
            break;
        refusal = refusalForOutFilm(film);
    }
    // Someone else lent it first, or deleted it meanwhile: the list shows the film as it now is.
    if (!refusal.isEmpty())
        setError(error, refusal);
    else if (reason.contains(QLatin1String("[23503]")))
        setError(error, goneText());
    else
        setError(error, FailureReason::explain(reason));
    reload();
    return false;
}

bool FilmLoans::giveBack(const Loan& loan, QString* error)
{
    const WriteInFlight write("Le retour en cours n'a pas été noté.");
    QString reason;
    // The IS NULL test keeps an earlier return time from being overwritten. The count then tells
    // the outcome: 1 ended now, 0 ended before or deleted, negative for a failure.
    const qint64 ended = m_connection.execute(
        QStringLiteral("UPDATE \"Prêts\" SET \"Rendu le\" = ? WHERE \"Numéro\" = ? AND \"Rendu le\" IS NULL"),
        {storedTime(QDateTime::currentDateTimeUtc()), QString::number(loan.number)}, &reason);
    if (ended < 0) {
        setError(error, FailureReason::explain(reason));
        return false;
    }
    reload();
    if (ended == 0)
        setError(error, tr("Ce prêt à %1 a déjà été terminé par une autre personne : le film est marqué "
                           "rendu, ou a été supprimé.")
                            .arg(loan.borrower));
    return ended == 1;
}

std::vector<Loan> FilmLoans::filmHistory(qint64 film, QString* error)
{
    return read(QStringLiteral(" WHERE p.\"Film\" = ?"), {QString::number(film)}, error);
}

std::vector<Loan> FilmLoans::borrowerHistory(const QString& borrower, QString* error)
{
    // The folding exists only in this program, not in SQL, so all loans are read and sorted out
    // here.
    std::vector<Loan> loans = read({}, {}, error);
    const QString wanted = foldedName(borrower);
    std::erase_if(loans, [&wanted](const Loan& loan) { return foldedName(loan.borrower) != wanted; });
    return loans;
}

QStringList FilmLoans::borrowers(QString* error)
{
    OdbcApi::Statement statement(m_connection);
    QStringList names;
    if (!statement.execute(QStringLiteral("SELECT DISTINCT \"Emprunteur\" FROM \"Prêts\""), {}, error))
        return names;
    // DISTINCT merges only identical spellings. Of those that differ by case, accents or blanks,
    // the last one fetched is kept.
    QHash<QString, QString> byFold;
    while (statement.fetch(error)) {
        const QString name = statement.value(0).toString();
        byFold.insert(foldedName(name), name);
    }
    names = byFold.values();
    QCollator french(QLocale(QLocale::French, QLocale::France));
    std::ranges::sort(names,
                      [&french](const QString& a, const QString& b) { return french.compare(a, b) < 0; });
    return names;
}

QString FilmLoans::foldedName(const QString& name)
{
    static const QRegularExpression marks(QStringLiteral("\\p{Mn}+"));
    // Form D splits "É" into "E" and a combining mark, which can then be removed: "Élodie  MARTIN"
    // becomes "elodie martin".
    return name.normalized(QString::NormalizationForm_D).remove(marks).toCaseFolded().simplified();
}

QString FilmLoans::frenchDate(const QDate& date)
{
    return QLocale(QLocale::French, QLocale::France).toString(date, QStringLiteral("d MMMM yyyy"));
}

QString FilmLoans::dueBeforeLoanText(const QDate& lentOn, const QDate& due)
{
    return tr("Le retour prévu le %1 précède le prêt, du %2 : choisissez une date de retour à partir du jour "
              "du prêt.")
        .arg(frenchDate(due), frenchDate(lentOn));
}
