#include "store/RecordSet.h"

#include "store/Catalogue.h"

#include <algorithm>
#include <numeric>

namespace
{

const QString& nullText()
{
    static const QString none;
    return none;
}

constexpr auto keyColumn = "pelirex_rowid";

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

RecordSet::RecordSet(QObject* parent) : QObject(parent) {}

RecordSet::~RecordSet() = default;

QString RecordSet::quotedTable() const
{
    return Catalogue::quoted(m_table);
}

int RecordSet::fieldIndex(const QString& name) const
{
    return m_fieldByLowerName.value(name.trimmed().toLower(), -1);
}

QString RecordSet::fieldName(const QString& name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? QString() : m_fieldNames.at(index);
}

QString& RecordSet::cell(int physicalRow, int field)
{
    return m_cells[static_cast<size_t>(physicalRow) * m_fieldNames.size() + static_cast<size_t>(field)];
}

const QString& RecordSet::cell(int physicalRow, int field) const
{
    return m_cells[static_cast<size_t>(physicalRow) * m_fieldNames.size() + static_cast<size_t>(field)];
}

int RecordSet::positionOf(int physicalRow) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), physicalRow);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

const QString& RecordSet::valueAt(int position, int field) const
{
    if (position < 0 || position >= RecordCount() || field < 0 || field >= fieldCount())
        return nullText();
    return cell(physicalRow(position), field);
}

bool RecordSet::setCurrentPosition(int position)
{
    if (position < 0 || position >= RecordCount())
        return false;
    if (m_current != position) {
        m_current = position;
        Q_EMIT currentChanged(position);
    }
    return true;
}

bool RecordSet::MoveLast()
{
    return setCurrentPosition(RecordCount() - 1);
}

qint64 RecordSet::currentKey() const
{
    return hasCurrentRow() ? m_keys[static_cast<size_t>(physicalRow(m_current))] : 0;
}

bool RecordSet::moveToKey(qint64 key)
{
    if (key == 0)
        return false;
    const auto row = std::find(m_keys.begin(), m_keys.end(), key);
    const int position = row == m_keys.end() ? -1 : positionOf(static_cast<int>(row - m_keys.begin()));
    return setCurrentPosition(position);
}

QString RecordSet::field(const QString& name, bool* ok) const
{
    const int index = fieldIndex(name);
    const bool found = index >= 0 && hasCurrentRow();
    if (ok)
        *ok = found;
    return found ? valueAt(m_current, index) : QString();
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
    if (m_pendingRow >= 0 && m_pendingRow != row && !Update(error))
        return false;
    m_pendingRow = row;
    m_original.try_emplace(index, cell(row, index));
    cell(row, index) = value;
    m_ranks.forget(row, index);
    Q_EMIT valueChanged(m_current, index);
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
    const int row = static_cast<int>(m_keys.size());
    const int position = RecordCount();
    Q_EMIT rowAboutToBeInserted(position);
    m_cells.resize(m_cells.size() + static_cast<size_t>(fieldCount()));
    m_keys.push_back(0);
    m_order.push_back(row);
    m_pendingRow = row;
    m_pendingIsNew = true;
    Q_EMIT rowInserted();
    setCurrentPosition(position);
    return true;
}

bool RecordSet::Update(QString* error)
{
    if (m_pendingRow < 0)
        return true;
    if (!isOpen()) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    const bool stored = m_pendingIsNew ? insertPending(error) : updatePending(error);
    if (stored)
        clearPending();
    return stored;
}

void RecordSet::clearPending()
{
    m_pendingRow = -1;
    m_pendingIsNew = false;
    m_original.clear();
}

bool RecordSet::insertPending(QString* error)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const auto& [field, before] : m_original) {
        columns << Catalogue::quoted(m_fieldNames.at(field));
        marks << QStringLiteral("?");
        values << cell(m_pendingRow, field);
    }
    const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable())
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(quotedTable(), columns.join(QLatin1Char(',')),
                                                     marks.join(QLatin1Char(',')));
    if (m_connection->execute(sql, values, error) != 1)
        return false;
    // The row is stored from here on, and reported so: a retry would store it
    // twice. Should it not read back now (another program holding the file),
    // the next refresh reads the whole table again and says so if it cannot.
    OdbcApi::Statement lastKey(*m_connection);
    if (lastKey.execute(QStringLiteral("SELECT last_insert_rowid()")) && lastKey.fetch()) {
        const qint64 key = lastKey.value(0).toLongLong();
        lastKey.release();
        m_keys[static_cast<size_t>(m_pendingRow)] = key;
        if (rereadRow(m_pendingRow, key))
            return true;
    }
    m_dataVersion = -1;
    return true;
}

bool RecordSet::updatePending(QString* error)
{
    QStringList assignments;
    QVariantList values;
    for (const auto& [field, before] : m_original) {
        assignments << Catalogue::quoted(m_fieldNames.at(field)) + QStringLiteral("=?");
        values << cell(m_pendingRow, field);
    }
    values << m_keys[static_cast<size_t>(m_pendingRow)];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                            .arg(quotedTable(), assignments.join(QLatin1Char(',')));
    const qint64 rows = m_connection->execute(sql, values, error);
    if (rows == 1)
        return true;
    if (rows == 0)
        setError(error, tr("Cette ligne n'existe plus dans la base."));
    return false;
}

bool RecordSet::rereadRow(int row, qint64 key)
{
    OdbcApi::Statement statement(*m_connection);
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quotedTable());
    if (!statement.execute(sql, {key}) || !statement.fetch())
        return false;
    const int position = positionOf(row);
    for (int field = 0; field < fieldCount(); ++field) {
        QString value = statement.value(field).toString();
        if (value != cell(row, field) || value.isNull() != cell(row, field).isNull()) {
            cell(row, field) = std::move(value);
            m_ranks.forget(row, field);
            Q_EMIT valueChanged(position, field);
        }
    }
    return true;
}

void RecordSet::CancelUpdate()
{
    if (m_pendingRow < 0)
        return;
    const int position = positionOf(m_pendingRow);
    if (m_pendingIsNew) {
        Q_EMIT rowAboutToBeRemoved(position);
        m_order.erase(m_order.begin() + position);
        m_current = std::min(m_current, RecordCount() - 1);
        Q_EMIT rowRemoved();
    } else {
        for (const auto& [field, before] : m_original) {
            cell(m_pendingRow, field) = before;
            m_ranks.forget(m_pendingRow, field);
            Q_EMIT valueChanged(position, field);
        }
    }
    clearPending();
}

bool RecordSet::Delete(QString* error)
{
    if (!isOpen() || !hasCurrentRow()) {
        setError(error, tr("Aucune ligne n'est sélectionnée."));
        return false;
    }
    const int row = physicalRow(m_current);
    if (row == m_pendingRow && m_pendingIsNew) {
        CancelUpdate();
        return true;
    }
    const qint64 key = m_keys[static_cast<size_t>(row)];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedTable());
    const qint64 rows = m_connection->execute(sql, {key}, error);
    if (rows != 1) {
        if (rows == 0)
            setError(error, tr("Cette ligne n'existe plus dans la base."));
        return false;
    }
    if (row == m_pendingRow)
        clearPending();
    const int position = m_current;
    Q_EMIT rowAboutToBeRemoved(position);
    m_order.erase(m_order.begin() + position);
    m_current = std::min(position, RecordCount() - 1);
    Q_EMIT rowRemoved();
    if (m_current >= 0)
        Q_EMIT currentChanged(m_current);
    return true;
}

bool RecordSet::setSort(const QString& sortText, QString* error)
{
    std::vector<int> fields;
    const QStringList names = sortText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const int index = fieldIndex(name);
        if (index < 0) {
            setError(error, tr("Le champ de tri « %1 » n'existe pas.").arg(name.trimmed()));
            return false;
        }
        fields.push_back(index);
    }
    const int currentRow = hasCurrentRow() ? physicalRow(m_current) : -1;
    Q_EMIT aboutToReset();
    m_sortText = sortText;
    m_sortFields = std::move(fields);
    sortRows();
    m_current = currentRow < 0 ? -1 : positionOf(currentRow);
    Q_EMIT reset();
    return true;
}

void RecordSet::sortRows()
{
    m_ranks.sort(m_order, m_sortFields, {m_cells, fieldCount(), m_keys.size()});
}

qint64 RecordSet::dataVersion(QString* error) const
{
    OdbcApi::Statement statement(*m_connection);
    if (!statement.execute(QStringLiteral("PRAGMA data_version"), {}, error) || !statement.fetch(error))
        return -1;
    return statement.value(0).toLongLong();
}

bool RecordSet::reloadIfChanged(QString* error)
{
    if (!m_connection) {
        setError(error, tr("La table n'est pas ouverte."));
        return false;
    }
    if (m_dataVersion < 0 || m_pendingRow >= 0 || dataVersion(nullptr) != m_dataVersion)
        return reload(error);
    restoreTableOrder();
    return true;
}

void RecordSet::restoreTableOrder()
{
    Q_EMIT aboutToReset();
    m_sortFields.clear();
    m_sortText.clear();
    std::sort(m_order.begin(), m_order.end());
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
}

void RecordSet::attach(OdbcApi::Connection* connection, const QString& table)
{
    m_connection = connection;
    m_table = table;
}

void RecordSet::detach()
{
    Q_EMIT aboutToReset();
    m_connection = nullptr;
    m_fieldNames.clear();
    m_fieldByLowerName.clear();
    m_cells.clear();
    m_keys.clear();
    m_order.clear();
    m_current = -1;
    clearPending();
    m_sortFields.clear();
    m_sortText.clear();
    m_ranks.reset(0);
    m_dataVersion = -1;
    Q_EMIT reset();
}

bool RecordSet::readRows(OdbcApi::Statement& statement, QString* error)
{
    const int fields = statement.columnCount() - 1;
    QByteArray bytes;
    bool isNull = false;
    QString readError;
    while (statement.fetch(&readError)) {
        bool keyNull = false;
        if (!statement.value(0, bytes, keyNull))
            break;
        m_keys.push_back(bytes.toLongLong());
        for (int field = 0; field < fields; ++field) {
            if (!statement.value(field + 1, bytes, isNull)) {
                setError(error, statement.lastError());
                return false;
            }
            m_cells.push_back(isNull ? QString() : QString::fromUtf8(bytes));
        }
    }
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
    const qint64 version = dataVersion(error);
    OdbcApi::Statement counter(*m_connection);
    if (version < 0 ||
        !counter.execute(QStringLiteral("SELECT count(*) FROM %1").arg(quotedTable()), {}, error) ||
        !counter.fetch(error))
        return false;
    const auto expectedRows = static_cast<size_t>(counter.value(0).toLongLong());
    counter.release();
    OdbcApi::Statement statement(*m_connection);
    const QString sql = QStringLiteral("SELECT rowid AS %1, * FROM %2 ORDER BY rowid")
                            .arg(QLatin1String(keyColumn), quotedTable());
    if (!statement.execute(sql, {}, error))
        return false;
    Q_EMIT aboutToReset();
    m_fieldNames = statement.columnNames().mid(1);
    m_fieldByLowerName.clear();
    for (int i = 0; i < m_fieldNames.size(); ++i)
        m_fieldByLowerName.insert(m_fieldNames.at(i).toLower(), i);
    m_cells.clear();
    m_keys.clear();
    m_cells.reserve(expectedRows * static_cast<size_t>(m_fieldNames.size()));
    m_keys.reserve(expectedRows);
    clearPending();
    m_sortFields.clear();
    m_sortText.clear();
    m_ranks.reset(fieldCount());
    const bool read = readRows(statement, error);
    if (!read) {
        m_cells.clear();
        m_keys.clear();
    }
    m_dataVersion = read ? version : -1;
    m_order.resize(m_keys.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
    return read;
}
