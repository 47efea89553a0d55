#include "store/CatalogueSession.h"

#include "store/AccessConversion.h"
#include "store/Catalogue.h"
#include "store/CatalogueLock.h"
#include "store/CatalogueUpgrade.h"
#include "store/EngineChoice.h"
#include "store/ODBC.h"
#include "store/ServerJoin.h"
#include "store/WriteInFlight.h"

#include <QDir>
#include <QFileInfo>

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

CatalogueSession::CatalogueSession(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_films({}, Catalogue::Table::films()),
      m_settings({}, Catalogue::Table::settings()), m_loans(std::make_unique<FilmLoans>(m_films.connection()))
{
}

CatalogueSession::~CatalogueSession()
{
    close(nullptr, true);
}

bool CatalogueSession::serverChosen()
{
    return EngineChoice::usesServer();
}

void CatalogueSession::setServerPassword(const QString& password)
{
    EngineChoice::setServerPassword(password);
}

ServerAddress CatalogueSession::chosenServer()
{
    return EngineChoice::serverAddress();
}

QString CatalogueSession::chosenServerPassword()
{
    return EngineChoice::serverPassword();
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

bool CatalogueSession::registerDataSource(QString* error) const
{
    return ODBC::RegisterChosenDataSource(m_filePath, ODBC::dataSourceName(), error);
}

bool CatalogueSession::hasProgramFunctions()
{
    return m_films.isOpen() && ODBC::hasProgramFunctions(m_films.connection());
}

QString CatalogueSession::serverDescription() const
{
    if (!onServer())
        return {};
    return QStringLiteral("« %1 » sur %2").arg(m_target.server.database, m_target.server.host);
}

bool CatalogueSession::lockFile(QString* error)
{
    if (!m_lock || !m_lock->tryLock()) {
        m_lock.reset();
        m_openFailure = OpenFailure::AlreadyOpen;
        setError(error, CatalogueLock::alreadyOpenText());
        return false;
    }
    return true;
}

bool CatalogueSession::open(QString* error)
{
    close(nullptr, true);
    m_openFailure = OpenFailure::None;
    m_accessConversion.clear();
    m_target = ODBC::chosenTarget(m_filePath);
    if (!onServer()) {
        if (!m_lock || m_lock->databasePath() != m_filePath)
            m_lock = std::make_unique<CatalogueLock>(m_filePath);
        if (!lockFile(error))
            return false;
        if (AccessConversion::isAccessFile(m_filePath) && !convertAccessList(error))
            return false;
        // A catalogue left in its earlier form still works inside the program (on a
        // read-only medium, say): its conversion is tried again at the next opening.
        m_conversionProblem.clear();
        if (CatalogueUpgrade::removeTitleCollation(m_filePath, &m_conversionProblem) &&
            CatalogueUpgrade::addLoanTable(m_filePath, &m_conversionProblem))
            CatalogueUpgrade::zoneLoanTimes(m_filePath, &m_conversionProblem);
    }
    if (openTables(error)) {
        openLoans();
        return true;
    }
    if (m_openFailure == OpenFailure::None)
        m_openFailure = OpenFailure::Unreadable;
    return false;
}

// A list kept in the Access format becomes the program's own, the original
// kept beside it.
bool CatalogueSession::convertAccessList(QString* error)
{
    AccessConversion::Summary summary;
    QString kept;
    if (!AccessConversion::convertInPlace(m_filePath, &summary, &kept, error)) {
        m_lock.reset();
        m_openFailure = OpenFailure::AccessDatabase;
        return false;
    }
    m_accessConversion = tr("Votre liste de films au format Access a été convertie au format de Pelirex.\r\n"
                            "%1\r\nLe fichier Access d'origine est conservé tel quel sous le nom « %2 ».")
                             .arg(AccessConversion::summaryText(summary), QDir::toNativeSeparators(kept));
    // Still held on the folder: locked again, the lock moves to the converted file.
    return lockFile(error);
}

bool CatalogueSession::openTables(QString* error)
{
    const std::optional<QString> text = connectionText(m_target);
    if (!text) {
        setError(error, tr("Les réglages de la liste partagée sont incomplets."));
        return false;
    }
    m_films.setConnectionText(*text);
    if (!m_films.open(error) || !m_settings.openOn(m_films.connection(), error)) {
        m_settings.close();
        m_films.close();
        return false;
    }
    return onServer() || checkOpenedFile(error);
}

// A list made before loans existed gets their table on the server; on a
// file the conversion gave it, or said why not (the list stays usable). The
// times earlier versions wrote without a zone get theirs on a server here
// (on a file, the conversion did it).
void CatalogueSession::openLoans()
{
    if (!onServer()) {
        m_loans->reload();
        return;
    }
    openServerLoans();
    keepServerRules();
}

void CatalogueSession::openServerLoans()
{
    QString reason;
    const bool read = m_loans->reload();
    if (!read && !FilmLoans::addTableOnServer(m_films.connection(), &reason)) {
        m_conversionProblem = tr("La table des prêts n'a pas pu être ajoutée à la liste du serveur : les "
                                 "prêts ne peuvent pas y être notés.\r\n\r\nDétail technique : %1")
                                  .arg(reason);
        return;
    }
    bool zoned = false;
    if (!FilmLoans::zoneTimesOnServer(m_films.connection(), &reason, &zoned))
        m_conversionProblem =
            tr("Les dates des prêts de la liste du serveur n'ont pas pu recevoir leur fuseau "
               "horaire : elles sont lues à l'heure de cet ordinateur.\r\n\r\nDétail "
               "technique : %1")
                .arg(reason);
    if (zoned || !read)
        m_loans->reload();
}

// A list set up on a server by an earlier version gets what the server keeps
// of its rules; without them the list works, read again at every refresh.
void CatalogueSession::keepServerRules()
{
    QString reason;
    if (ServerJoin::keepRules(m_films.connection(), &reason))
        return;
    m_conversionProblem = tr("Les règles de la liste partagée (le dernier film gardé, les droits des membres "
                             "de la maison) n'ont pas pu être ajoutées sur le serveur : seul le compte qui a "
                             "installé la liste peut le faire.\r\n\r\nDétail technique : %1")
                              .arg(reason);
}

// A folder whose path the connection text cannot carry leaves the file to the
// registration: it must be this program's own file, the one it locked.
bool CatalogueSession::checkOpenedFile(QString* error)
{
    OdbcApi::Statement list(m_films.connection());
    QString opened;
    if (list.execute(QStringLiteral("PRAGMA database_list")) && list.fetch())
        opened = list.value(2).toString();
    list.release();
    if (!opened.isEmpty() &&
        QFileInfo(opened).canonicalFilePath() == QFileInfo(m_filePath).canonicalFilePath())
        return true;
    m_settings.close();
    m_films.close();
    m_openFailure = OpenFailure::OtherFile;
    setError(error, tr("La source de données « %1 » désigne le fichier « %2 » et non la liste de ce "
                       "programme, « %3 » : elle n'a pas été ouverte. Relancez le programme.")
                        .arg(m_target.dataSource, QDir::toNativeSeparators(opened),
                             QDir::toNativeSeparators(m_filePath)));
    return false;
}

bool CatalogueSession::close(QString* error, bool force)
{
    QString reason;
    const bool stored = storeSettings(&reason);
    if (!stored) {
        setError(error, reason);
        if (!force)
            return false;
    }
    m_settings.close();
    m_films.close();
    if (!m_lockHeld)
        m_lock.reset();
    return stored;
}

CatalogueSession::LockHold CatalogueSession::holdLock()
{
    m_lockHeld = true;
    return LockHold(*this);
}

CatalogueSession::LockHold::~LockHold()
{
    m_session.m_lockHeld = false;
    if (!m_session.isOpen() || m_session.onServer())
        m_session.m_lock.reset();
}

void CatalogueSession::LockHold::coverReplacement(const QString& path) const
{
    if (m_session.m_lock)
        m_session.m_lock->lockReplacement(path);
}

bool CatalogueSession::openConnection(OdbcApi::Connection& connection, QString* error) const
{
    const std::optional<QString> text = connectionText(m_target);
    if (!text) {
        setError(error, tr("Les réglages de la liste partagée sont incomplets."));
        return false;
    }
    return connection.open(*text, error);
}

Film CatalogueSession::currentFilm() const
{
    const RecordSet& films = m_films.Recordset();
    Film film;
    if (!films.hasCurrentRow())
        return film;
    film.number = films.currentKey();
    for (const QString& field : filmFields())
        film.setValue(field, films.field(field));
    film.version = films.currentVersion();
    return film;
}

bool CatalogueSession::addFilm(Film& film, QString* error)
{
    const WriteInFlight write("Le film en cours d'ajout n'a pas été enregistré.");
    RecordSet& films = m_films.Recordset();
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
    film = currentFilm();
    Q_EMIT filmsChanged();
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

bool CatalogueSession::saveFilm(const Film& edited, const Film& read, QString* error, Film* current,
                                QStringList* conflicts)
{
    RecordSet& films = m_films.Recordset();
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
        Q_EMIT filmsChanged();
        return true;
    }
    films.CancelUpdate();
    if (!films.lastUpdateConflicted())
        return false;
    // Someone else changed the film meanwhile: the record set now holds it as
    // stored. What this user did not edit takes those values; what both changed is named.
    const Film now = currentFilm();
    if (current)
        *current = now;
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
    Q_EMIT filmsChanged();
    return false;
}

bool CatalogueSession::deleteCurrentFilm(QString* error)
{
    const WriteInFlight write("Le film en cours de suppression n'a pas été supprimé.");
    // The film's loans go with it: the films out change only when it was one of them.
    const bool wasOut = m_loans->outLoan(m_films.Recordset().currentKey()).has_value();
    if (!m_films.Recordset().Delete(error))
        return false;
    if (wasOut)
        m_loans->reload();
    Q_EMIT filmsChanged();
    return true;
}

bool CatalogueSession::refreshFilms(QString* error)
{
    RecordSet& films = m_films.Recordset();
    const qint64 current = films.currentKey();
    if (!m_films.Refresh(error))
        return false;
    films.moveToKey(current);
    m_loans->reload();
    return true;
}

std::optional<std::vector<FilmSummary>> CatalogueSession::heldFilms(SearchMode mode)
{
    RecordSet& films = m_films.Recordset();
    if (!films.isOpen() || films.hasPendingChanges() || films.changedElsewhere())
        return std::nullopt;
    using Catalogue::Film;
    const std::vector<int> order = films.positionsInOrder(
        mode == SearchMode::ByTitle ? Catalogue::byTitles() : Catalogue::byRunningTimes());
    const int number = films.fieldIndex(Film::number());
    const int title = films.fieldIndex(Film::title());
    const int runningTime = films.fieldIndex(Film::runningTime());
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
    return m_settings.Recordset().changedElsewhere();
}

bool CatalogueSession::storeSettings(QString* error)
{
    if (!m_settings.isOpen())
        return true;
    RecordSet& settings = m_settings.Recordset();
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
    settings.CancelUpdate();
    setError(error, tr("Les réglages de la liste ont été modifiés par une autre personne depuis qu'ils ont "
                       "été lus ; les vôtres n'ont pas été enregistrés.\r\nLes réglages actuels sont "
                       "maintenant affichés."));
    Q_EMIT settingsChanged();
    return false;
}

bool CatalogueSession::reloadSettings(QString* error)
{
    if (!m_settings.Refresh(error))
        return false;
    Q_EMIT settingsChanged();
    return true;
}

bool CatalogueSession::takeAddedFilms(qint64 after, QString* error)
{
    RecordSet& films = m_films.Recordset();
    if (!films.Update(error) || !films.takeRowsAfter(after, onServer() ? QString() : m_filePath, error) ||
        !m_loans->reload(error))
        return false;
    Q_EMIT filmsChanged();
    return true;
}
