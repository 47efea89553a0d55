/*
 * Keeps the films and the settings open in two data controls that share one connection, and turns
 * the windows' requests into operations on their record sets. open() picks an engine from the
 * chosen target and calls it before and after opening the tables; what depends on file or server
 * is then asked of that engine. A film write sets fields on the current row, updates, cancels if
 * that failed, and otherwise reads the list again before signalling the change. Closing stores
 * pending settings first, while the tables are still open.
 */
#include "store/CatalogueSession.h"

#include "store/Catalogue.h"
#include "store/CatalogueEngine.h"
#include "store/CatalogueLock.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/ODBC.h"
#include "store/WriteInFlight.h"

namespace
{

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The film fields in the table's order, "Numéro" left out.
QStringList filmFields()
{
    return Catalogue::Film::all().mid(1);
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// film list and the loans are built from m_films, so it must stay declared before them; they are
// then also destroyed before it. m_engine gets the engine of a default target, so it is never
// null, even before the first open().
CatalogueSession::CatalogueSession(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_engine(&CatalogueEngine::forTarget(m_target)),
      m_films(std::make_unique<DataControl>(QString(), Catalogue::Table::films())),
      m_settings(std::make_unique<DataControl>(QString(), Catalogue::Table::settings())),
      m_filmList(std::make_unique<FilmList>(filmRows())),
      m_loans(std::make_unique<FilmLoans>(m_films->connection()))
{
}

// Forced, so the tables are closed even when the pending settings cannot be stored; nobody is left
// to be told why.
CatalogueSession::~CatalogueSession()
{
    close(nullptr, true);
}

bool CatalogueSession::serverChosen()
{
    return EngineChoice::usesServer();
}

CatalogueTarget CatalogueSession::chosenTarget()
{
    CatalogueTarget target = ODBC::chosenTarget();
    target.server = EngineChoice::serverAddress();
    target.password = EngineChoice::serverPassword();
    return target;
}

void CatalogueSession::chooseServer(const ServerAddress& address, const QString& password)
{
    EngineChoice::chooseServer(address);
    EngineChoice::setServerPassword(password);
}

void CatalogueSession::chooseFile()
{
    EngineChoice::chooseFile();
}

// For a file, only the choice of engine is put back: the server address and password in target are
// not passed on.
void CatalogueSession::choose(const CatalogueTarget& target)
{
    if (target.engine == OdbcApi::Engine::Server)
        chooseServer(target.server, target.password);
    else
        chooseFile();
}

// Static, and meant to run before any open(), so it asks the engine of the current settings rather
// than m_engine.
bool CatalogueSession::prepare(const OpeningNeeds& needs, QString* problem)
{
    return CatalogueEngine::forTarget(ODBC::chosenTarget()).prepare(needs, problem);
}

bool CatalogueSession::registerChoice(const QString& filePath, QString* error)
{
    return ODBC::RegisterChosenDataSource(filePath, ODBC::dataSourceName(), error);
}

QString CatalogueSession::registrationFailureText()
{
    return ODBC::registrationFailureText();
}

bool CatalogueSession::registerDataSource(QString* error) const
{
    return registerChoice(m_filePath, error);
}

bool CatalogueSession::hasProgramFunctions()
{
    return m_films->isOpen() && ODBC::hasProgramFunctions(m_films->connection());
}

QString CatalogueSession::serverDescription() const
{
    return m_engine->description(m_target);
}

QString CatalogueSession::failedStartReason(const QString& openError) const
{
    return m_engine->failedStartReason(openError);
}

QString CatalogueSession::refusalDetail(const QString& error) const
{
    return m_engine->refusalDetail(error);
}

bool CatalogueSession::open(QString* error)
{
    close(nullptr, true);
    m_openFailure = OpenFailure::None;
    m_accessConversion.clear();
    m_target = ODBC::chosenTarget(m_filePath);
    // Only the address is kept, so forTarget() has to return an engine that outlives the session.
    m_engine = &CatalogueEngine::forTarget(m_target);
    if (!m_engine->beforeTables(*this, error))
        return false;
    if (openTables(error) && m_engine->afterTables(*this, error))
        return true;
    // A more precise reason given during the steps above is kept; Unreadable is only the fallback.
    if (m_openFailure == OpenFailure::None)
        m_openFailure = OpenFailure::Unreadable;
    return false;
}

bool CatalogueSession::openTables(QString* error)
{
    const std::optional<QString> text = connectionText(m_target);
    if (!text) {
        setError(error, tr("Les réglages de la liste partagée sont incomplets."));
        return false;
    }
    m_films->setConnectionText(*text);
    // The settings are opened on the films' connection, so the films come first. If either fails
    // both are closed, which leaves no half-open catalogue behind.
    if (!m_films->open(error) || !m_settings->openOn(m_films->connection(), error)) {
        closeTables();
        return false;
    }
    return true;
}

// The settings go first because they use the connection that belongs to the films' control.
void CatalogueSession::closeTables()
{
    m_settings->close();
    m_films->close();
}

bool CatalogueSession::keepsListIn(const QString& path) const
{
    return m_engine->keepsListIn(*this, path);
}

CatalogueSession::TransferFailure CatalogueSession::backUp(const QString& path, QString* error) const
{
    return m_engine->backUp(*this, path, error);
}

CatalogueSession::TransferOutcome CatalogueSession::restore(const QString& staged, RestoreSteps& steps)
{
    return m_engine->restore(*this, staged, steps);
}

// The result says whether the settings were stored, not whether the catalogue was closed: with
// force it can be false although the tables are closed. Without force, a failure returns early and
// leaves tables and lock as they were.
bool CatalogueSession::close(QString* error, bool force)
{
    QString reason;
    const bool stored = storeSettings(&reason);
    if (!stored) {
        setError(error, reason);
        if (!force)
            return false;
    }
    closeTables();
    if (!m_lockHeld)
        m_lock.reset();
    return stored;
}

// m_lockHeld is a flag and not a count, so only one hold should live at a time: the first to end
// clears it. The hold refers to the session and must not outlive it. It cannot be copied, so it is
// built directly in the caller's variable and its destructor runs once.
CatalogueSession::LockHold CatalogueSession::holdLock()
{
    m_lockHeld = true;
    return LockHold(*this);
}

// When the catalogue was opened again on an engine that keeps a lock, the lock stays with it. If
// it is still closed, or now on an engine that keeps none, nothing needs the lock any more and it
// is released.
CatalogueSession::LockHold::~LockHold()
{
    m_session.m_lockHeld = false;
    if (!m_session.isOpen() || !m_session.m_engine->keepsLock())
        m_session.m_lock.reset();
}

void CatalogueSession::LockHold::coverReplacement(const QString& path) const
{
    // Without a lock there is nothing to extend, and the call does nothing.
    if (m_session.m_lock)
        m_session.m_lock->lockReplacement(path);
}

// Uses the target taken by the last open(), not the current settings, so a choice made since then
// does not send this connection to another catalogue.
bool CatalogueSession::openConnection(OdbcApi::Connection& connection, QString* error) const
{
    const std::optional<QString> text = connectionText(m_target);
    if (!text) {
        setError(error, tr("Les réglages de la liste partagée sont incomplets."));
        return false;
    }
    return connection.open(*text, error);
}

bool CatalogueSession::isOpen() const
{
    return m_films->isOpen() && m_settings->isOpen();
}

SettingsRow CatalogueSession::settingsRow()
{
    return SettingsRow(m_settings->Recordset());
}

RecordSet& CatalogueSession::filmRows() const
{
    return m_films->Recordset();
}

bool CatalogueSession::setCurrentFilm(qint64 number)
{
    return filmRows().moveToKey(number);
}

bool CatalogueSession::setCurrentRow(int row)
{
    return filmRows().setCurrentPosition(row);
}

bool CatalogueSession::sortFilms(const QString& sortText, QString* error)
{
    return filmRows().setSort(sortText, error);
}

// When the films fail, the settings are not tried and stay pending. When the settings fail, the
// films already stored are not undone.
bool CatalogueSession::storePendingChanges(QString* error)
{
    return filmRows().Update(error) && m_settings->Recordset().Update(error);
}

void CatalogueSession::dropPendingChanges()
{
    filmRows().CancelUpdate();
    m_settings->Recordset().CancelUpdate();
}

bool CatalogueSession::hasPendingFilmChanges() const
{
    return filmRows().hasPendingChanges();
}

bool CatalogueSession::filmsAreCurrent()
{
    return filmRows().isCurrent();
}

bool CatalogueSession::filmsChangedElsewhere()
{
    return filmRows().changedElsewhere();
}

bool CatalogueSession::lastDeleteKeptLastFilm() const
{
    return filmRows().lastDeleteKeptLastRow();
}

// Without a current row the result is a default Film.
Film CatalogueSession::currentFilm() const
{
    const RecordSet& films = filmRows();
    Film film;
    if (!films.hasCurrentRow())
        return film;
    film.number = films.currentKey();
    for (const QString& field : filmFields())
        film.setValue(field, films.field(field));
    film.version = films.currentVersion();
    return film;
}

// Once a step fails, stored stays false and the remaining fields are skipped, so error keeps the
// message of the first failure. Empty values are not set at all: those fields keep what AddNew()
// gave them.
bool CatalogueSession::addFilm(Film& film, QString* error)
{
    const WriteInFlight write("Le film en cours d'ajout n'a pas été enregistré.");
    RecordSet& films = filmRows();
    bool stored = films.AddNew(error);
    for (const QString& field : filmFields()) {
        const QString value = film.value(field);
        if (stored && !value.isEmpty())
            stored = films.setField(field, value, error);
    }
    if (stored)
        stored = films.Update(error);
    if (!stored) {
        films.CancelUpdate();
        return false;
    }
    // After the update the new row is the current one, so reading it back gives the caller the
    // number and version it was stored with.
    film = currentFilm();
    // The result is ignored on purpose: the film is already stored, and a failed reading only
    // leaves its text in error.
    reread(film.number, error);
    Q_EMIT filmsChanged(FilmsChange::Added, film.number);
    return true;
}

namespace
{

QStringList changedFields(const Film& from, const Film& to)
{
    QStringList fields;
    for (const QString& field : filmFields()) {
        if (from.value(field) != to.value(field))
            fields << field;
    }
    return fields;
}

} // namespace

// Only the fields that differ between read and edited are written, so a save never puts back old
// values in fields the user left alone. Without any difference it returns true, with no write and
// no signal.
bool CatalogueSession::saveFilm(const Film& edited, const Film& read, QString* error, Film* current,
                                QStringList* conflicts)
{
    RecordSet& films = filmRows();
    const QStringList edits = changedFields(read, edited);
    if (edits.isEmpty())
        return true;
    const WriteInFlight write("Le film en cours de modification est resté tel qu'avant : ses changements "
                              "n'ont pas été enregistrés.");
    if (!films.moveToKey(read.number)) {
        setError(error, tr("Ce film n'est plus dans la liste."));
        return false;
    }
    bool stored = true;
    for (const QString& field : edits) {
        if (stored)
            stored = films.setField(field, edited.value(field), error);
    }
    if (stored && films.Update(error)) {
        reread(read.number, error);
        Q_EMIT filmsChanged(FilmsChange::Changed, read.number);
        return true;
    }
    // The conflict flag is asked for after the cancel, so CancelUpdate() must leave it as the
    // update set it.
    films.CancelUpdate();
    if (!films.lastUpdateConflicted())
        return false;
    // Someone else changed the film meanwhile: the record set now holds it as
    // stored. What this user did not edit takes those values; what both changed is named.
    const Film now = currentFilm();
    if (current)
        *current = now;
    // A field counts as changed by both only when the stored value differs from the one read and
    // also from the one wanted. With 90 read and 95 wanted, a stored 100 is a conflict; a stored
    // 90 was not touched, and a stored 95 is already what the user asked for.
    QStringList both;
    for (const QString& field : edits) {
        if (now.value(field) != read.value(field) && now.value(field) != edited.value(field))
            both << field;
    }
    if (conflicts)
        *conflicts = both;
    QString text = tr("Ce film a été modifié par une autre personne depuis qu'il a été lu ; rien n'a été "
                      "enregistré.");
    if (both.isEmpty())
        text += tr("\r\nVos changements ne touchent pas les mêmes champs que les siens.");
    else
        text += tr("\r\nVous avez tous deux changé :");
    for (const QString& field : both)
        text += tr("\r\n   %1 : « %2 » pour l'autre personne, « %3 » pour vous")
                    .arg(field, now.value(field), edited.value(field));
    text += tr("\r\nLes champs que vous n'avez pas changés montrent maintenant ses valeurs. "
               "Validez à nouveau pour enregistrer les vôtres.");
    setError(error, text);
    // Signalled although nothing was saved, because the list's row now holds the other person's
    // values.
    Q_EMIT filmsChanged(FilmsChange::Changed, read.number);
    return false;
}

bool CatalogueSession::deleteCurrentFilm(QString* error)
{
    const WriteInFlight write("Le film en cours de suppression n'a pas été supprimé.");
    // The film's loans go with it: the films out change only when it was one of them.
    const qint64 film = filmRows().currentKey();
    // Asked before the deletion, since afterwards the film is no longer the current row and its
    // loan is gone.
    const bool wasOut = m_loans->outLoan(film).has_value();
    if (!filmRows().Delete(error))
        return false;
    if (wasOut)
        m_loans->reload();
    Q_EMIT filmsChanged(FilmsChange::Removed, film);
    return true;
}

bool CatalogueSession::refreshFilms(QString* error)
{
    // The signal carries this number even when the film turns out to be gone after the reading.
    const qint64 current = filmRows().currentKey();
    if (!reread(current, error))
        return false;
    Q_EMIT filmsChanged(FilmsChange::Reloaded, current);
    return true;
}

// The list as stored, read again only when someone else changed the table
// since, in the table's order with current as its current film; the loans too.
bool CatalogueSession::reread(qint64 current, QString* error)
{
    if (!m_films->Refresh(error))
        return false;
    // The result is not checked: someone else may have deleted that film, and the list is valid
    // without it.
    filmRows().moveToKey(current);
    m_loans->reload();
    return true;
}

// No value means that the held films cannot answer, whereas an empty vector means a list without
// films.
std::optional<std::vector<FilmSummary>> CatalogueSession::heldFilms(SearchMode mode)
{
    RecordSet& films = filmRows();
    if (!films.isOpen() || films.hasPendingChanges() || films.changedElsewhere())
        return std::nullopt;
    using Catalogue::Film;
    const std::vector<int> order = films.positionsInOrder(
        mode == SearchMode::ByTitle ? Catalogue::byTitles() : Catalogue::byRunningTimes());
    const int number = films.fieldIndex(Film::number());
    const int title = films.fieldIndex(Film::title());
    const int runningTime = films.fieldIndex(Film::runningTime());
    // The order must cover each row held and the three fields must exist; otherwise no answer is
    // given rather than a partial one.
    if (order.size() != static_cast<size_t>(films.RecordCount()) || number < 0 || title < 0 ||
        runningTime < 0)
        return std::nullopt;
    std::vector<FilmSummary> held;
    held.reserve(order.size());
    for (const int position : order)
        held.push_back({films.valueAt(position, number).toLongLong(), films.valueAt(position, title),
                        films.valueAt(position, runningTime)});
    return held;
}

bool CatalogueSession::settingsChangedElsewhere()
{
    return m_settings->Recordset().changedElsewhere();
}

// A closed catalogue has nothing to store and counts as success, which lets open() call close()
// before anything was ever opened.
bool CatalogueSession::storeSettings(QString* error)
{
    if (!m_settings->isOpen())
        return true;
    RecordSet& settings = m_settings->Recordset();
    if (settings.Update(error))
        return true;
    if (!settings.lastUpdateConflicted())
        return false;
    // Someone else changed the settings since they were read. The list's order,
    // its detail panel and the backup path are this user's choices: they are
    // written over the settings as now stored, and nothing else of them.
    if (settings.pendingFieldsWithin({Catalogue::Setting::backupPath(), Catalogue::Setting::detailPanel(),
                                      Catalogue::Setting::sort()}) &&
        settings.Update(error))
        return true;
    // Reached when some other field was pending too, or when the second update failed as well.
    // Dropping the pending values leaves the stored ones in the row, and the signal lets the
    // windows show them.
    settings.CancelUpdate();
    setError(error, tr("Les réglages de la liste ont été modifiés par une autre personne depuis qu'ils ont "
                       "été lus ; les vôtres n'ont pas été enregistrés.\r\nLes réglages actuels sont "
                       "maintenant affichés."));
    Q_EMIT settingsChanged();
    return false;
}

bool CatalogueSession::reloadSettings(QString* error)
{
    if (!m_settings->Refresh(error))
        return false;
    Q_EMIT settingsChanged();
    return true;
}

bool CatalogueSession::takeAddedFilms(qint64 after, QString* error)
{
    RecordSet& films = filmRows();
    // The order matters: pending changes are stored before new rows are taken in, and the loans
    // are read last, once their films are in the list. The first failure stops the chain.
    const bool taken = films.Update(error) &&
                       films.takeRowsAfter(after, m_engine->directFile(*this), error) &&
                       m_loans->reload(error);
    // The list shows what it holds, taken in or not.
    Q_EMIT filmsChanged(FilmsChange::Added, 0);
    return taken;
}
