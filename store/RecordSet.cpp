/*
 * Holds a table's rows in memory, lets them be edited there, and sends the edits to the database
 * one row at a time. setField() changes the held cell at once and notes the earlier value in
 * m_original; Update() turns that map into an INSERT or UPDATE, and CancelUpdate() puts the values
 * back. Keys, versions and cells are stored by physical row, while m_order gives the order shown
 * and m_current is a position in it. m_changeMark stands for the state of the table that the held
 * rows match, and an empty one makes the next refresh read everything. attach() comes first, then
 * reload(), which also sets the m_identity that writes rely on.
 */
#include "store/RecordSet.h"

#include "store/Catalogue.h"
#include "store/CatalogueRows.h"
#include "store/FailureReason.h"
#include "store/FileRows.h"

#include <algorithm>
#include <numeric>

namespace
{

// Aliases for the first two selected columns. Their values are read by position, 0 and 1, and
// their names are cut from the field names with mid(leadingColumns).
constexpr auto keyColumn = "pelirex_rowid";
constexpr auto versionColumn = "pelirex_version";
// The key and the version come before the table's own fields in every read.
constexpr int leadingColumns = 2;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

RecordSet::RecordSet(QObject* parent) : HeldRows(parent) {}

RecordSet::~RecordSet() = default;

QString RecordSet::quotedTable() const
{
    return Catalogue::quoted(m_table);
}

// m_current is a position in the shown order, so it has to go through physicalRow() before it can
// index m_versions. Without a current row the result is a null string.
QString RecordSet::currentVersion() const
{
    return hasCurrentRow() ? m_versions[static_cast<size_t>(physicalRow(m_current))] : QString();
}

// Also true when no field has been written, for instance just after AddNew().
bool RecordSet::pendingFieldsWithin(const QStringList& names) const
{
    for (const auto& [field, before] : m_original) {
        if (!names.contains(m_fieldNames.at(field), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool RecordSet::setField(const QString& name, const QString& value, QString* error)
{
    const int index = fieldIndex(name);
    if (index < 0 || !hasCurrentRow()) {
        setError(error, index < 0 ? tr("Le champ « %1 » n'existe pas.").arg(name)
                                  : tr("Aucune ligne n'est sélectionnée."));
        return false;
    }
    const int row = physicalRow(m_current);
    // One row at most is pending. Writing to another row first stores the earlier one, and if that
    // fails the new value is not taken and the earlier row stays pending.
    if (m_pendingRow >= 0 && m_pendingRow != row && !Update(error))
        return false;
    m_pendingRow = row;
    // try_emplace keeps the first value noted: after A is replaced by B and then C, the map still
    // holds A, which is what CancelUpdate() must restore. It has to run before changeValue()
    // overwrites the cell.
    m_original.try_emplace(index, cell(row, index));
    changeValue(row, m_current, index, value);
    return true;
}

bool RecordSet::AddNew(QString* error)
{
    if (!isOpen()) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    if (m_pendingRow >= 0 && !Update(error))
        return false;
    // The size before the append is the index the new row is about to get, so this must precede
    // appendEmptyRow(). m_versions belongs to this class and gets its entry here to stay in step
    // with m_keys.
    m_pendingRow = static_cast<int>(m_keys.size());
    m_pendingIsNew = true;
    m_versions.emplace_back();
    appendEmptyRow();
    return true;
}

// With nothing pending this succeeds without touching the database. After a failure the row stays
// pending with its values, so the caller can try again or cancel.
bool RecordSet::Update(QString* error)
{
    m_conflicted = false;
    if (m_pendingRow < 0)
        return true;
    if (!isOpen()) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    if (!m_connection->reopenIfLost(error))
        return false;
    const bool stored = m_pendingIsNew ? insertPending(error) : updatePending(error);
    if (stored)
        clearPending();
    return stored;
}

// Forgets the pending state without restoring any cell; CancelUpdate() does the restoring before
// it calls this.
void RecordSet::clearPending()
{
    m_pendingRow = -1;
    m_pendingIsNew = false;
    m_original.clear();
}

// Names just the fields that were set. The database fills the others, and the row is read back so
// that the held cells show what it chose.
bool RecordSet::insertPending(QString* error)
{
    QStringList columns;
    QVariantList values;
    for (const auto& [field, before] : m_original) {
        columns << m_fieldNames.at(field);
        values << cell(m_pendingRow, field);
    }
    const QString sql = insertText(m_table, columns);
    qint64 rows = 0;
    if (!storeNoting([&] { return m_connection->execute(sql, values, error); }, &rows) || rows != 1)
        return false;
    // The row is stored from here on, and reported so: a retry would store it
    // twice. Should it not read back now (another program holding the file, a
    // server gone), the next refresh reads the whole table again and says so
    // if it cannot.
    OdbcApi::Statement lastKey(*m_connection);
    if (lastKey.execute(SqlDialect::lastKeySql(m_connection->engine())) && lastKey.fetch()) {
        const qint64 key = lastKey.value(0).toLongLong();
        lastKey.release();
        // The key must be in place before rereadRow(), which looks the row up by it.
        m_keys[static_cast<size_t>(m_pendingRow)] = key;
        if (rereadRow(m_pendingRow))
            return true;
    }
    m_changeMark.clear();
    return true;
}

// The values follow the order of the placeholders in m_identity.byVersion, key first and version
// second, each present only when the identity asks for it.
QVariantList RecordSet::rowCondition(int row) const
{
    QVariantList values;
    if (m_identity.bindsKey)
        values << m_keys[static_cast<size_t>(row)];
    if (m_identity.checksVersion)
        values << m_versions[static_cast<size_t>(row)];
    return values;
}

// A negative count from write means failure. Zero counts as success here, since the statement ran;
// callers must check rows to learn whether it matched anything.
bool RecordSet::storeNoting(const std::function<qint64()>& write, qint64* rows)
{
    *rows = write();
    if (*rows < 0)
        return false;
    // A server counts this connection's own writes as changes too: the table
    // is as held when its mark moved by this write alone.
    if (m_connection->engine() == OdbcApi::Engine::Server) {
        // Worked out from the mark held before the write. If another program wrote as well, the
        // mark read back differs from this one and is emptied, so its change is picked up by a
        // full read.
        const QString expected = SqlDialect::markAfterOwnWrite(m_connection->engine(), m_changeMark);
        m_changeMark = !expected.isEmpty() && changeMark(nullptr) == expected ? expected : QString();
    }
    return true;
}

// Both lists are filled in the field order of m_original, then the row condition is added: two
// pending fields give SET a=?,b=? with their two values first and those of the WHERE clause last.
bool RecordSet::updatePending(QString* error)
{
    QStringList assignments;
    QVariantList values;
    for (const auto& [field, before] : m_original) {
        assignments << Catalogue::quoted(m_fieldNames.at(field)) + QStringLiteral("=?");
        values << cell(m_pendingRow, field);
    }
    values << rowCondition(m_pendingRow);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(quotedTable(), assignments.join(QLatin1Char(',')), m_identity.byVersion);
    qint64 rows = 0;
    if (!storeNoting([&] { return m_connection->execute(sql, values, error); }, &rows))
        return pendingStoredDespiteLostConnection(error);
    // Zero rows means that no row has both this key and this version. explainConflict() finds out
    // whether it was changed or deleted.
    if (rows == 0 && m_identity.checksVersion)
        return explainConflict(m_pendingRow,
                               tr("Validez à nouveau pour remplacer ces valeurs par les vôtres."), error);
    if (rows != 1) {
        setError(error, tr("Cette ligne n'existe plus dans la base."));
        return false;
    }
    // The new version of the row, for the next write to it; without it the
    // next refresh reads the whole table again.
    if (m_identity.checksVersion && !rereadRow(m_pendingRow))
        m_changeMark.clear();
    return true;
}

// The connection went away with the write: whether it reached the server
// cannot be known from here. The row is read again on a new connection and
// the write counts as stored only when the row holds it; it is never sent twice.
bool RecordSet::pendingStoredDespiteLostConnection(QString* error)
{
    // The kind of failure is judged from the error text, so without an error pointer the write
    // counts as failed. Only updates come this way; an insert that loses its connection fails in
    // insertPending().
    if (!error || FailureReason::classify(*error) != FailureReason::Kind::ConnectionLost ||
        !m_connection->reopenIfLost())
        return false;
    OdbcApi::Statement statement(*m_connection);
    const QVariantList key =
        m_identity.bindsKey ? QVariantList{m_keys[static_cast<size_t>(m_pendingRow)]} : QVariantList{};
    if (!statement.execute(rowReadSql(), key) || !statement.fetch())
        return false;
    // Each pending field must match the stored one. A single difference leaves the row pending and
    // the error in place.
    for (const auto& [field, before] : m_original) {
        if (statement.value(field + leadingColumns).toString() != cell(m_pendingRow, field))
            return false;
    }
    statement.release();
    // Brings in the new version and any field changed elsewhere. The mark is still that of before
    // the write, as storeNoting() returned before moving it.
    rereadRow(m_pendingRow);
    error->clear();
    return true;
}

// Returns false in every case, as nothing was written; the message and m_conflicted carry the
// outcome. The flag is set only when the row still exists and could be read.
bool RecordSet::explainConflict(int row, const QString& retry, QString* error)
{
    OdbcApi::Statement statement(*m_connection);
    QString detail;
    if (!statement.execute(rowReadSql(), {m_keys[static_cast<size_t>(row)]}, &detail)) {
        setError(error,
                 tr("Ce film a peut-être été modifié par une autre personne ; il n'a pas pu être relu : ") +
                     detail);
        return false;
    }
    if (!statement.fetch(&detail)) {
        setError(error, tr("Ce film a été supprimé par une autre personne depuis qu'il a été lu ; "
                           "rien n'a été enregistré."));
        return false;
    }
    m_conflicted = true;
    // Taking the stored version is what lets a second try succeed: if the row was held at version
    // 1 and is stored at 2, the first write matches nothing, and the next one asks for 2.
    takeCurrentValues(statement, row, true);
    QString text = tr("Ce film a été modifié par une autre personne depuis qu'il a été lu ; "
                      "rien n'a été enregistré.\r\nValeurs actuelles :");
    // The text is built from the statement, not from the held cells, because pending fields still
    // show the user's own values there. Blank values are left out.
    for (int field = 0; field < fieldCount(); ++field) {
        const QString value = statement.value(field + leadingColumns).toString();
        if (!value.trimmed().isEmpty())
            text += QStringLiteral("\r\n   %1 : %2").arg(m_fieldNames.at(field), value);
    }
    setError(error, text + QStringLiteral("\r\n") + retry);
    return false;
}

// Looks the row up by key without its version, so that a row changed elsewhere is still found. The
// columns are laid out as in reload(), which lets the same offsets serve both.
QString RecordSet::rowReadSql() const
{
    return QStringLiteral("SELECT %1 AS %2, %3 AS %4, * FROM %5 WHERE %6")
        .arg(m_identity.key, QLatin1String(keyColumn), m_identity.version, QLatin1String(versionColumn),
             quotedTable(), m_identity.byKey);
}

void RecordSet::takeCurrentValues(OdbcApi::Statement& statement, int row, bool keepPending)
{
    const int position = positionOf(row);
    m_versions[static_cast<size_t>(row)] = statement.value(1).toString();
    for (int field = 0; field < fieldCount(); ++field) {
        QString value = statement.value(field + leadingColumns).toString();
        // A pending write stays; what it replaces is now the stored value.
        if (keepPending && row == m_pendingRow && m_original.count(field) > 0) {
            // With A read, B typed and C stored meanwhile by someone else, the cell keeps B and
            // the map now holds C, so cancelling shows C and not the outdated A.
            m_original[field] = std::move(value);
            continue;
        }
        // A null QString equals an empty one, so the null state is compared separately; otherwise
        // a field going from null to empty would be missed.
        if (value != cell(row, field) || value.isNull() != cell(row, field).isNull())
            changeValue(row, position, field, std::move(value));
    }
}

// Replaces pending fields too, so it is meant for a row whose write has been stored. When the row
// cannot be read, the held values stay as they are.
bool RecordSet::rereadRow(int row)
{
    OdbcApi::Statement statement(*m_connection);
    const QVariantList key =
        m_identity.bindsKey ? QVariantList{m_keys[static_cast<size_t>(row)]} : QVariantList{};
    if (!statement.execute(rowReadSql(), key) || !statement.fetch())
        return false;
    takeCurrentValues(statement, row, false);
    return true;
}

// A new row was not stored, so it is taken out of the order; an edited row gets its noted values
// back. The state is cleared last because both branches still need it.
void RecordSet::CancelUpdate()
{
    if (m_pendingRow < 0)
        return;
    const int position = positionOf(m_pendingRow);
    if (m_pendingIsNew) {
        removeRowAt(position);
    } else {
        for (const auto& [field, before] : m_original)
            changeValue(m_pendingRow, position, field, before);
    }
    clearPending();
}

bool RecordSet::Delete(QString* error)
{
    m_conflicted = false;
    m_keptLastRow = false;
    if (!isOpen() || !hasCurrentRow()) {
        setError(error, tr("Aucune ligne n'est sélectionnée."));
        return false;
    }
    const int row = physicalRow(m_current);
    // A row that was added but not stored has nothing to delete in the table, so dropping it from
    // memory is enough.
    if (row == m_pendingRow && m_pendingIsNew) {
        CancelUpdate();
        return true;
    }
    if (!m_connection->reopenIfLost(error))
        return false;
    qint64 rows = 0;
    // deleteRow() can fail after its count is set, for example with one row deleted and the commit
    // refused. Passing -1 in that case keeps storeNoting() from taking the 1 for a success.
    if (!storeNoting([&] { return deleteRow(row, &rows, error) ? rows : -1; }, &rows))
        return false;
    if (rows == 0)
        return explainRefusedDelete(row, error);
    if (rows != 1)
        return false;
    // Pending writes to the deleted row go with it; those to another row stay.
    if (row == m_pendingRow)
        clearPending();
    removeRowAt(m_current);
    if (m_current >= 0)
        Q_EMIT currentChanged(m_current);
    return true;
}

// The deletion and its check that another row remains are one transaction,
// after every other program's deletion from the table has ended.
bool RecordSet::deleteRow(int row, qint64* rows, QString* error)
{
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable(), m_identity.byVersion);
    QVariantList values = rowCondition(row);
    // The added condition has a placeholder of its own for the key, so the key is bound again
    // after the values of the row condition.
    if (!m_identity.anotherRowRemains.isEmpty()) {
        sql += QStringLiteral(" AND ") + m_identity.anotherRowRemains;
        values << m_keys[static_cast<size_t>(row)];
    }
    if (m_identity.serializeDeletions.isEmpty()) {
        *rows = m_connection->execute(sql, values, error);
        return *rows >= 0;
    }
    OdbcApi::Transaction transaction(*m_connection);
    // The serializing statement must run inside the transaction and before the delete, so that the
    // check for a remaining row sees the outcome of other deletions.
    if (!transaction.begin(error) || m_connection->execute(m_identity.serializeDeletions, {}, error) < 0)
        return false;
    *rows = m_connection->execute(sql, values, error);
    return *rows >= 0 && transaction.commit(error);
}

// Nothing was deleted: the row is gone, someone else changed it, or it is the last one.
bool RecordSet::explainRefusedDelete(int row, QString* error)
{
    OdbcApi::Statement statement(*m_connection);
    QString detail;
    const QVariantList key =
        m_identity.bindsKey ? QVariantList{m_keys[static_cast<size_t>(row)]} : QVariantList{};
    const bool found = statement.execute(rowReadSql(), key, &detail) && statement.fetch(&detail);
    // Same key and same version: the row itself matched, so where the identity has the extra
    // condition, it is that condition which held the delete back.
    const bool unchanged = found && statement.value(1).toString() == m_versions[static_cast<size_t>(row)];
    statement.release();
    if (unchanged && !m_identity.anotherRowRemains.isEmpty()) {
        m_keptLastRow = true;
        setError(error, tr("Au moins un film doit rester présent dans la base."));
        return false;
    }
    if (m_identity.checksVersion)
        return explainConflict(row, tr("Supprimez-le à nouveau pour l'effacer malgré tout."), error);
    setError(error, tr("Cette ligne n'existe plus dans la base."));
    return false;
}

// An empty result means that the mark could not be read; callers treat it as unknown, not as a
// state of the table.
QString RecordSet::changeMark(QString* error) const
{
    OdbcApi::Statement statement(*m_connection);
    if (!statement.execute(SqlDialect::changeMarkSql(m_connection->engine(), m_table), {}, error) ||
        !statement.fetch(error))
        return {};
    return statement.value(0).toString();
}

// An unknown mark counts as changed. While a write is pending the answer is false without asking
// the database, which is why isCurrent() tests for pending changes itself.
bool RecordSet::changedElsewhere()
{
    return m_connection && m_pendingRow < 0 && m_connection->reopenIfLost() &&
           (m_changeMark.isEmpty() || changeMark(nullptr) != m_changeMark);
}

bool RecordSet::reloadIfChanged(QString* error)
{
    if (!m_connection) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    if (!m_connection->reopenIfLost(error))
        return false;
    // A pending row also leads to the full read, and reload() forgets pending writes: a caller who
    // wants to keep them must call Update() first.
    if (m_changeMark.isEmpty() || m_pendingRow >= 0 || changeMark(nullptr) != m_changeMark)
        return reload(error);
    restoreTableOrder();
    return true;
}

// Only notes the connection and the table; the rows come with reload(). The connection is
// borrowed, and detach() lets go of the pointer without closing it.
void RecordSet::attach(OdbcApi::Connection* connection, const QString& table)
{
    m_connection = connection;
    m_table = table;
}

void RecordSet::detach()
{
    // Announced while the rows are still there; reset() follows once rows, versions, pending state
    // and mark are all emptied.
    Q_EMIT aboutToReset();
    m_connection = nullptr;
    clearRows();
    m_versions.clear();
    clearPending();
    m_changeMark.clear();
    Q_EMIT reset();
}

// Appends to the held vectors, reading the columns from left to right. A failure can leave a key
// without its version or a row with part of its cells, so callers must cut the vectors back.
bool RecordSet::readRows(OdbcApi::Statement& statement, QString* error)
{
    const int fields = statement.columnCount() - leadingColumns;
    QByteArray bytes;
    bool isNull = false;
    QString readError;
    while (statement.fetch(&readError)) {
        bool keyNull = false;
        if (!statement.value(0, bytes, keyNull))
            break;
        m_keys.push_back(bytes.toLongLong());
        if (!statement.value(1, bytes, keyNull))
            break;
        m_versions.push_back(QString::fromUtf8(bytes));
        for (int field = 0; field < fields; ++field) {
            if (!statement.value(field + leadingColumns, bytes, isNull)) {
                setError(error, statement.lastError());
                return false;
            }
            // Cells lie in one flat vector, row after row: with 5 fields, the cells of physical
            // row 2 start at index 10.
            m_cells.push_back(isNull ? QString() : QString::fromUtf8(bytes));
        }
    }
    // The loop ends in the same way after the last row and after a failure, so the error texts
    // decide which it was.
    if (!readError.isEmpty() || !statement.lastError().isEmpty()) {
        setError(error, readError.isEmpty() ? statement.lastError() : readError);
        return false;
    }
    return true;
}

bool RecordSet::reload(QString* error)
{
    if (!m_connection) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    m_identity = SqlDialect::rowIdentity(m_connection->engine(), m_table);
    // The mark is read before the rows: a write committed in between makes
    // the next refresh read again, never miss it. A server list whose rules
    // are not in place yet has none: every refresh reads the table again.
    const bool server = m_connection->engine() == OdbcApi::Engine::Server;
    // Off the server a mark that cannot be read makes the reload fail, so its error is passed on;
    // on the server it is tolerated and the error is dropped.
    const QString mark = changeMark(server ? nullptr : error);
    qint64 expectedRows = 0;
    if (!server) {
        OdbcApi::Statement counter(*m_connection);
        if (mark.isEmpty() ||
            !counter.execute(QStringLiteral("SELECT count(*) FROM %1").arg(quotedTable()), {}, error) ||
            !counter.fetch(error))
            return false;
        expectedRows = counter.value(0).toLongLong();
    }
    OdbcApi::Statement statement(*m_connection);
    const QString sql = QStringLiteral("SELECT %1 AS %2, %3 AS %4, * FROM %5 ORDER BY 1")
                            .arg(m_identity.key, QLatin1String(keyColumn), m_identity.version,
                                 QLatin1String(versionColumn), quotedTable());
    if (!statement.execute(sql, {}, error))
        return false;
    if (server)
        expectedRows = statement.rowsAffected();
    // Up to this point the rows held before are untouched, so a failure above leaves them usable.
    // From here on they are replaced.
    Q_EMIT aboutToReset();
    setFieldNames(statement.columnNames().mid(leadingColumns));
    // The count just sizes the memory and does not limit the reading. It is raised to 0 because a
    // driver may report -1 for an unknown number of rows, which would become a huge size_t.
    const auto rows = static_cast<size_t>(std::max<qint64>(expectedRows, 0));
    resetRows(rows);
    m_versions.clear();
    m_versions.reserve(rows);
    clearPending();
    const bool read = readRows(statement, error);
    // A partial read is thrown away whole: the record set is then empty, and the mark is emptied
    // below so that the next refresh reads again.
    if (!read) {
        m_cells.clear();
        m_keys.clear();
        m_versions.clear();
    }
    m_changeMark = read ? mark : QString();
    // The rows arrive sorted by key, so the order starts as 0, 1, 2 and so on, with the first row
    // current, or -1 when there is none.
    m_order.resize(m_keys.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
    return read;
}

bool RecordSet::takeRowsAfter(qint64 after, const QString& file, QString* error)
{
    if (!m_connection) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    if (!m_connection->reopenIfLost(error))
        return false;
    // The rows held must be as stored: nobody else wrote to the table since
    // they were read, the import's one transaction apart.
    const QString expected = SqlDialect::markAfterOwnWrite(m_connection->engine(), m_changeMark);
    const bool held =
        !expected.isEmpty() && m_pendingRow < 0 && !m_order.empty() && changeMark(nullptr) == expected;
    const QString mark = held ? expected : QString();
    // The mark is read a second time after the rows, to catch a write made in between. Any doubt
    // ends in reload(), which also replaces rows that were already appended.
    if (mark.isEmpty() || !appendRowsAfter(after, file) || changeMark(nullptr) != mark)
        return reload(error);
    m_changeMark = mark;
    return true;
}

bool RecordSet::appendRowsAfter(qint64 after, const QString& file)
{
    const QString sql = QStringLiteral("SELECT %1 AS %2, %3 AS %4, * FROM %5 WHERE %1 > ? ORDER BY 1")
                            .arg(m_identity.key, QLatin1String(keyColumn), m_identity.version,
                                 QLatin1String(versionColumn), quotedTable());
    forgetRemovedKeys();
    const size_t rowsBefore = m_keys.size();
    // The file is tried first when a path is given; if that does not work, the same query goes
    // through the driver.
    const bool read = (!file.isEmpty() &&
                       FileRows::append(file, sql, after, m_fieldNames, {m_keys, m_versions, m_cells})) ||
                      readRowsThroughDriver(sql, after);
    // Cuts the three vectors back to whole rows: with 100 rows held and 5 fields, the cells return
    // to 500. Without this a half-read row would shift the cells of whatever is appended next.
    if (!read || m_versions.size() != m_keys.size()) {
        m_keys.resize(rowsBefore);
        m_versions.resize(rowsBefore);
        m_cells.resize(rowsBefore * static_cast<size_t>(fieldCount()));
        return false;
    }
    showRowsFrom(rowsBefore);
    return true;
}

bool RecordSet::readRowsThroughDriver(const QString& sql, qint64 after)
{
    OdbcApi::Statement statement(*m_connection);
    // Cells are found by field position, so the names must match those held, in the same order. If
    // the table's columns have changed, this fails and takeRowsAfter() reads the whole table.
    return statement.execute(sql, {after}) && statement.columnNames().mid(leadingColumns) == m_fieldNames &&
           readRows(statement, nullptr);
}

// Rows deleted or never stored stay behind the order; their keys must not
// find them once the table gives their numbers to new rows.
void RecordSet::forgetRemovedKeys()
{
    // With four physical rows and an order of 0, 2, 3, row 1 is not marked and its key becomes 0.
    // The entry itself stays, since removing it would shift the indexes that m_order holds.
    std::vector<bool> shown(m_keys.size(), false);
    for (const int row : m_order)
        shown[static_cast<size_t>(row)] = true;
    for (size_t row = 0; row < m_keys.size(); ++row) {
        if (!shown[row])
            m_keys[row] = 0;
    }
}
