#pragma once

#include "store/ConnectionText.h"
#include "store/Film.h"
#include "store/FilmList.h"
#include "store/FilmLoans.h"
#include "store/FilmSearch.h"
#include "store/SettingsRow.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CatalogueEngine;
class CatalogueLock;
class DataControl;
class RecordSet;

// The catalogue, for the life of the program: the one door through which every
// window reads and writes films and settings. Opened once on the engine the
// program settings choose (the file beside the program, or a list shared on a
// server), it alone knows that engine (CatalogueEngine, chosen by open()),
// builds connection texts, holds the one-program lock on a file, backs the
// list up and restores it, and says what the database must be told. The
// windows speak to it in values (Film, SettingsRow) and read the main list's
// films through a read-only view (FilmList) of the cache of the table it keeps;
// every change of that cache is its own, signalled by filmsChanged.
class CatalogueSession : public QObject
{
    Q_OBJECT

public:
    // Whether the program settings choose the list shared on a server.
    static bool serverChosen();
    // What the settings choose now (the server they name even while the file is
    // chosen), with the server's password held in memory for this run.
    static CatalogueTarget chosenTarget();
    // The choice takes effect at the next open(); choose() puts back a choice
    // read by chosenTarget().
    static void chooseServer(const ServerAddress& address, const QString& password);
    static void chooseFile();
    static void choose(const CatalogueTarget& target);

    // What the engine the settings choose needs of the program before the
    // first open(): the server's password (read from the keyring for this
    // run), or the file's first copy. False, with a French message, when the
    // file cannot be provided.
    struct OpeningNeeds {
        std::function<QString()> serverPassword;
        std::function<bool(QString*)> provideFile;
    };
    static bool prepare(const OpeningNeeds& needs, QString* problem);
    // Registers the data source "Pelirex" for the catalogue chosen now, the
    // file at filePath or the server; the text the user sees when it fails.
    static bool registerChoice(const QString& filePath, QString* error = nullptr);
    static QString registrationFailureText();

    // Why open() failed, when the window has something particular to say.
    // AccessDatabase: a list in the Access format that could not be converted.
    enum class OpenFailure { None, AlreadyOpen, AccessDatabase, OtherFile, Unreadable };
    // Why the list that open() could not read at start cannot be read, in
    // French, when the user may come back to the list on this computer (the
    // list shared on a server); empty otherwise. openError: what open() said.
    QString failedStartReason(const QString& openError) const;
    // What the window adds to its own message when a write of the list was
    // refused: the driver's words explained, or the catalogue's own reason
    // (someone else changed the film on a shared list); empty when nothing.
    QString refusalDetail(const QString& error) const;

    explicit CatalogueSession(QString filePath, QObject* parent = nullptr);
    ~CatalogueSession() override;

    // The catalogue file of this program: the list when no server is chosen.
    const QString& filePath() const { return m_filePath; }
    void setFilePath(const QString& path) { m_filePath = path; }

    // Opens the catalogue the program settings choose now: the lock on a file
    // first, then the films and the settings row. A catalogue of an earlier
    // version is converted on the way.
    bool open(QString* error = nullptr);
    OpenFailure openFailure() const { return m_openFailure; }
    // Why a catalogue of an earlier version could not be converted at the last
    // open() (it is used as it is); empty when nothing stood in the way.
    const QString& conversionProblem() const { return m_conversionProblem; }
    // What came across when the last open() converted a list kept in the
    // Access format, and where the original is; empty otherwise.
    const QString& accessConversion() const { return m_accessConversion; }
    // Stores pending settings first; false when they could not be stored (the
    // catalogue is closed all the same when force is set).
    bool close(QString* error = nullptr, bool force = false);

    // While a hold lives, close() keeps the one-program lock on the file and
    // the next open() goes on with it: no other Pelirex can open the list
    // between the closing of the catalogue and its opening again, while its
    // file is replaced. A file about to be renamed over the catalogue is
    // covered by the lock before it takes its place.
    class LockHold
    {
    public:
        ~LockHold();
        LockHold(const LockHold&) = delete;
        LockHold& operator=(const LockHold&) = delete;
        void coverReplacement(const QString& path) const;

    private:
        friend class CatalogueSession;
        explicit LockHold(CatalogueSession& session) : m_session(session) {}
        CatalogueSession& m_session;
    };
    [[nodiscard]] LockHold holdLock();
    bool isOpen() const;
    // The server's name and database, for the user; empty on the file.
    QString serverDescription() const;

    // Why a backup or a restore did not happen, for the window to say.
    // NotReplaced: the window's own step failed, and knows why.
    enum class TransferFailure {
        None,
        ListBusy,
        ServerUnavailable,
        NotClosed,
        NotReplaced,
        RestoredUnreadable
    };
    // Whether path names the very file the list is kept in (never so of a list on a server).
    bool keepsListIn(const QString& path) const;
    // Writes a whole and consistent copy of the list into a new catalogue file
    // at path, in rollback-journal mode: the file as one moment of it, or every
    // film and the settings of the list on a server as one transaction reads them.
    TransferFailure backUp(const QString& path, QString* error = nullptr) const;

    // What a restore asks of the window that holds the list: closing it and
    // opening it again as it shows it; for a list kept in a file, putting the
    // staged file in place of the list's own, a copy of it kept aside (the
    // lock held covers the new file), and putting that copy back.
    class RestoreSteps
    {
    public:
        virtual ~RestoreSteps() = default;
        virtual bool closeList() = 0;
        virtual bool reopenList(QString* error) = 0;
        virtual bool replaceFile(const LockHold& hold) = 0;
        // Empty when the copy is back in place, else the path where it stays.
        virtual QString putBackFile(const LockHold& hold) = 0;
    };
    struct TransferOutcome {
        TransferFailure failure = TransferFailure::None;
        // What the user must be told besides, in French: the list reopened or not.
        QString explanation;
    };
    // Puts the catalogue file at staged (already checked) in place of the
    // list, closed meanwhile: on a server its films and settings in one
    // transaction; the file renamed over the list's, the previous one put
    // back when the restored list cannot be opened.
    TransferOutcome restore(const QString& staged, RestoreSteps& steps);

    // Registers the data source "Pelirex" for the catalogue chosen now.
    bool registerDataSource(QString* error = nullptr) const;
    // Whether the catalogue's connections have the functions the program's
    // queries name (French title order, Unicode upper case).
    bool hasProgramFunctions();

    // What a connection of this catalogue reaches; and another connection opened
    // on it (for the catalogue's own readers: search, printed list, import, backup).
    const CatalogueTarget& target() const { return m_target; }
    bool openConnection(OdbcApi::Connection& connection, QString* error = nullptr) const;

    // The main list's films, read-only, and the settings row.
    const FilmList& films() const { return *m_filmList; }
    SettingsRow settingsRow();
    // The store's own data controls of the two tables (for the store's writers and its tests).
    DataControl& filmsControl() { return *m_films; }
    DataControl& settingsControl() { return *m_settings; }

    // The main list's current film: by its number, or by its row in the list's
    // order; false (nothing moved) when there is no such film.
    bool setCurrentFilm(qint64 number);
    bool setCurrentRow(int row);
    // Puts the main list in the order of sortText ("Titre, Durée": field names
    // separated by commas, ascending); the current film stays current.
    bool sortFilms(const QString& sortText, QString* error = nullptr);
    // Stores, or drops, what is pending in the films and the settings row.
    bool storePendingChanges(QString* error = nullptr);
    void dropPendingChanges();
    bool hasPendingFilmChanges() const;
    // Whether the films held are the table's as it stands: nothing pending,
    // nobody else's change since they were read.
    bool filmsAreCurrent();
    // Whether someone else changed the films since they were read (a server).
    bool filmsChangedElsewhere();

    // The film at the main list's current row.
    Film currentFilm() const;
    // Adds a film; its number and version are set on success, and the main
    // list takes it in as current. When the film was stored but the list could
    // not be read again, the result is true and error says why.
    bool addFilm(Film& film, QString* error = nullptr);
    // Stores a modified film over the one read, read again with the list as
    // addFilm does. When someone else changed it since (on a server), nothing
    // is stored: current takes the film as it now is, conflicts the fields both
    // changed, and error says so in French.
    bool saveFilm(const Film& edited, const Film& read, QString* error = nullptr, Film* current = nullptr,
                  QStringList* conflicts = nullptr);
    // Deletes the film at the main list's current row, provided one film stays
    // in the list, which the database itself checks in the same transaction.
    bool deleteCurrentFilm(QString* error = nullptr);
    // Whether the last deletion was refused because the film was the list's last.
    bool lastDeleteKeptLastFilm() const;
    // Reads the films again when the table changed since; the current film stays current.
    bool refreshFilms(QString* error = nullptr);
    // The films as the main list holds them, in the order a search in mode
    // lists them, provided they are the list's as it stands: nothing pending,
    // nobody else's change since they were read.
    std::optional<std::vector<FilmSummary>> heldFilms(SearchMode mode);
    // The loans of the list: who has which film.
    FilmLoans& loans() { return *m_loans; }
    const FilmLoans& loans() const { return *m_loans; }

    // Whether someone else changed the settings since they were read (a server).
    bool settingsChangedElsewhere();
    // Writes the pending settings, checking that nobody changed them since they
    // were read; a conflict takes the stored values and says so.
    bool storeSettings(QString* error = nullptr);
    bool reloadSettings(QString* error = nullptr);

    // After films were added through the main list's connection (FilmBatch):
    // the list takes in those numbered above after, the largest number it held
    // before, or reads the table again when anything else may have changed;
    // the loans are read again, since films may come in lent.
    bool takeAddedFilms(qint64 after, QString* error = nullptr);

    // What changed in the main list's films.
    enum class FilmsChange {
        Added,   // film: the one added; 0 when several were (an import)
        Changed, // film: the one changed, by this program or, found on saving it, by someone else
        Removed, // film: the one deleted
        Reloaded // the list read again; film: the one current before
    };

Q_SIGNALS:
    // The films or the settings changed: this program's writes, someone
    // else's seen on a server. The list is then held as stored, its order
    // that of the table until it is sorted again.
    void filmsChanged(CatalogueSession::FilmsChange change, qint64 film);
    void settingsChanged();

private:
    // The two engines reach the session's lock, tables and loans.
    friend class FileEngine;
    friend class ServerEngine;

    bool openTables(QString* error);
    void closeTables();
    RecordSet& filmRows() const;
    bool reread(qint64 current, QString* error);

    QString m_filePath;
    CatalogueTarget m_target;
    // Chosen once by open() from the target; nothing else asks which it is.
    const CatalogueEngine* m_engine;
    std::unique_ptr<CatalogueLock> m_lock;
    bool m_lockHeld = false;
    std::unique_ptr<DataControl> m_films;
    std::unique_ptr<DataControl> m_settings;
    std::unique_ptr<FilmList> m_filmList;
    std::unique_ptr<FilmLoans> m_loans;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_conversionProblem;
    QString m_accessConversion;
};
