#pragma once

#include "store/OdbcApi.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One loan of a film: to whom, since when, until when, and when it came back.
struct Loan {
    qint64 number = 0; // the loan's own number
    qint64 film = 0;   // the film's "Numéro"
    QString title;     // the film's title, read with the loan
    QString borrower;
    QDateTime lentOn;     // an instant: shown in the viewer's own time (localLentOn)
    QDate dueOn;          // null when no return date was given
    QDateTime returnedOn; // null while the film is out

    // The day the film went out, in this computer's time zone.
    QDate localLentOn() const { return lentOn.toLocalTime().date(); }

    bool isOut() const { return returnedOn.isNull(); }
    bool isLate(const QDate& today) const { return isOut() && dueOn.isValid() && dueOn < today; }
};

// The loans of the catalogue, read and written through the catalogue's own
// connection. A film is out to one borrower at a time: the database refuses a
// second open loan of a film, so that of two programs lending the same film at
// once, one stores its loan and the other is told who has the film since when.
// The films out now are kept in memory, as the main list shows them.
class FilmLoans : public QObject
{
    Q_OBJECT

public:
    explicit FilmLoans(OdbcApi::Connection& connection, QObject* parent = nullptr);

    // Makes the loans table in a list on a server made before loans existed,
    // once, whoever gets there first. Files are converted by CatalogueUpgrade.
    static bool addTableOnServer(OdbcApi::Connection& connection, QString* error = nullptr);
    // The same, within the caller's transaction.
    static bool createTableOnServer(OdbcApi::Connection& connection, QString* error = nullptr);
    // Gives the times of a list on a server written without a time zone (by
    // earlier versions) their zone, once, whoever gets there first; see zonedTime.
    // zoned, when given, tells whether any time was changed.
    static bool zoneTimesOnServer(OdbcApi::Connection& connection, QString* error = nullptr,
                                  bool* zoned = nullptr);

    // A moment as loans store it: UTC, "2026-12-16T19:15:00.000Z".
    static QString storedTime(const QDateTime& moment);
    // A stored time read back; one written without a zone is this computer's local time.
    static QDateTime timeOf(const QString& stored);
    // The stored form of a time not stored as storedTime writes it (a local time
    // written by an earlier version, or an offset): empty when it needs nothing
    // or cannot be read.
    static QString zonedTime(const QString& stored);
    // The loans whose times zonedTime may change, as an SQL condition on both engines.
    static QString unzonedCondition();

    // The INSERT of one new loan, for lending and for an import's lent films:
    // its film, borrower, date and time lent (ISO) and due date (ISO or null).
    static QString lendingSql();

    // Reads the films out now again; true when it could be read.
    bool reload(QString* error = nullptr);
    // The films out as last read, by film number.
    const QHash<qint64, Loan>& out() const { return m_out; }
    // The open loan of a film as last read, if any.
    std::optional<Loan> outLoan(qint64 film) const;

    // Lends the film to borrower until due (null for no date). A name already
    // used by another loan, told apart from it only by case or accents, takes
    // that loan's spelling. Refused, in French, when the film is out already
    // (naming who has it since when) or no longer in the list, or when due is
    // before today.
    // number, when given, receives the new loan's number.
    bool lend(qint64 film, const QString& borrower, const QDate& due, QString* error = nullptr,
              qint64* number = nullptr);
    // Ends the open loan given (as the user saw it). Refused when that loan was
    // ended meanwhile, by someone else on a server.
    bool giveBack(const Loan& loan, QString* error = nullptr);

    // Every loan of a film, or of a borrower (matched without regard to case
    // or accents), the latest first.
    std::vector<Loan> filmHistory(qint64 film, QString* error = nullptr);
    std::vector<Loan> borrowerHistory(const QString& borrower, QString* error = nullptr);
    // The names of borrowers already used, in French order, each spelling once.
    QStringList borrowers(QString* error = nullptr);
    // A borrower's name folded for comparison: case and accents dropped, blanks collapsed.
    static QString foldedName(const QString& name);

    // A date as the windows show it: "16 décembre 2026".
    static QString frenchDate(const QDate& date);
    // The refusal of a return planned before the day of the loan.
    static QString dueBeforeLoanText(const QDate& lentOn, const QDate& due);

Q_SIGNALS:
    // The films out were read again: after this program lent or took back a
    // film, or when the list was read again (others' loans on a server).
    void changed();

private:
    std::vector<Loan> read(const QString& condition, const QVariantList& params, QString* error);
    std::optional<Loan> storedOutLoan(qint64 film);
    bool filmExists(qint64 film, QString* error);
    qint64 lastLoanNumber();
    QString refusalForOutFilm(qint64 film);

    OdbcApi::Connection& m_connection;
    QHash<qint64, Loan> m_out;
};
