/*
 * Keeps a table's values in physical rows that stay where they are, and lists them through
 * m_order, so that sorting or removing a row rearranges only that list. Positions index m_order,
 * while physical rows index m_keys and m_cells; physicalRow() and positionOf() translate between
 * the two. Sorts go through m_ranks, which must forget a cell whose value changes. Sorting, adding
 * and removing emit one signal before the rows change and another after, so that a view can
 * follow; resetRows() and clearRows() leave those signals to their caller.
 */
#include "store/HeldRows.h"

#include <algorithm>
#include <numeric>

namespace
{

const QString& nullText()
{
    // valueAt() returns a reference, so the null text it gives for a place outside the rows must
    // outlive the call.
    static const QString none;
    return none;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

HeldRows::HeldRows(QObject* parent) : QObject(parent) {}

HeldRows::~HeldRows() = default;

int HeldRows::fieldIndex(const QString& name) const
{
    return m_fieldByLowerName.value(name.trimmed().toLower(), -1);
}

QString HeldRows::fieldName(const QString& name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? QString() : m_fieldNames.at(index);
}

QString& HeldRows::cell(int physicalRow, int field)
{
    // With 4 fields, field 1 of physical row 2 is cell 2 * 4 + 1 = 9.
    return m_cells[static_cast<size_t>(physicalRow) * m_fieldNames.size() + static_cast<size_t>(field)];
}

const QString& HeldRows::cell(int physicalRow, int field) const
{
    return m_cells[static_cast<size_t>(physicalRow) * m_fieldNames.size() + static_cast<size_t>(field)];
}

int HeldRows::positionOf(int physicalRow) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), physicalRow);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

const QString& HeldRows::valueAt(int position, int field) const
{
    if (position < 0 || position >= RecordCount() || field < 0 || field >= fieldCount())
        return nullText();
    return cell(physicalRow(position), field);
}

bool HeldRows::setCurrentPosition(int position)
{
    if (position < 0 || position >= RecordCount())
        return false;
    // Asking for the row that is already current succeeds without a signal.
    if (m_current != position) {
        m_current = position;
        Q_EMIT currentChanged(position);
    }
    return true;
}

bool HeldRows::MoveLast()
{
    // With no rows this asks for position -1, which is refused.
    return setCurrentPosition(RecordCount() - 1);
}

qint64 HeldRows::currentKey() const
{
    return hasCurrentRow() ? m_keys[static_cast<size_t>(physicalRow(m_current))] : 0;
}

qint64 HeldRows::keyAt(int position) const
{
    return position >= 0 && position < RecordCount() ? m_keys[static_cast<size_t>(physicalRow(position))] : 0;
}

bool HeldRows::moveToKey(qint64 key)
{
    // Rows not stored yet hold key 0, so a search for 0 could land on one of them.
    if (key == 0)
        return false;
    const auto row = std::find(m_keys.begin(), m_keys.end(), key);
    // A removed row keeps its key in m_keys but has no position: positionOf() gives -1 and the
    // move is refused.
    const int position = row == m_keys.end() ? -1 : positionOf(static_cast<int>(row - m_keys.begin()));
    return setCurrentPosition(position);
}

qint64 HeldRows::largestKey() const
{
    qint64 largest = 0;
    // Goes through m_order rather than m_keys, so that the keys of removed rows do not count.
    for (const int row : m_order)
        largest = std::max(largest, m_keys[static_cast<size_t>(row)]);
    return largest;
}

QString HeldRows::field(const QString& name, bool* ok) const
{
    const int index = fieldIndex(name);
    const bool found = index >= 0 && hasCurrentRow();
    if (ok)
        *ok = found;
    return found ? valueAt(m_current, index) : QString();
}

void HeldRows::changeValue(int physicalRow, int position, int field, QString value)
{
    cell(physicalRow, field) = std::move(value);
    // The old rank goes before the signal, since a listener may sort as soon as it hears of the
    // new value.
    m_ranks.forget(physicalRow, field);
    Q_EMIT valueChanged(position, field);
}

void HeldRows::setFieldNames(const QStringList& names)
{
    m_fieldNames = names;
    m_fieldByLowerName.clear();
    for (int i = 0; i < m_fieldNames.size(); ++i)
        m_fieldByLowerName.insert(m_fieldNames.at(i).toLower(), i);
}

void HeldRows::appendEmptyRow()
{
    // Physical numbers count removed rows too: with 5 physical rows of which one was removed, the
    // new row is number 5 at position 4. It is listed last whatever the sort, with null values and
    // key 0.
    const int row = static_cast<int>(m_keys.size());
    const int position = RecordCount();
    Q_EMIT rowAboutToBeInserted(position);
    m_cells.resize(m_cells.size() + static_cast<size_t>(fieldCount()));
    m_keys.push_back(0);
    m_order.push_back(row);
    Q_EMIT rowInserted();
    setCurrentPosition(position);
}

void HeldRows::removeRowAt(int position)
{
    // A view of the rows may move its cursor as it hears of the removal: the
    // current place is the one before it, now the next row's.
    const int current = m_current;
    Q_EMIT rowAboutToBeRemoved(position);
    m_order.erase(m_order.begin() + position);
    // Removing the current row 2 of 5 leaves 2, now the following row; removing the last, 4, gives
    // 3; removing the only row gives -1, no current row.
    m_current = std::min(current, RecordCount() - 1);
    Q_EMIT rowRemoved();
}

std::optional<std::vector<int>> HeldRows::sortFields(const QString& sortText, QString* error) const
{
    std::vector<int> fields;
    const QStringList names = sortText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const int index = fieldIndex(name);
        if (index < 0) {
            setError(error, tr("Le champ de tri « %1 » n'existe pas.").arg(name.trimmed()));
            return std::nullopt;
        }
        fields.push_back(index);
    }
    return fields;
}

bool HeldRows::setSort(const QString& sortText, QString* error)
{
    // The names are resolved before anything is signalled or changed, so an unknown field leaves
    // the order and the sort as they were.
    std::optional<std::vector<int>> fields = sortFields(sortText, error);
    if (!fields)
        return false;
    // Sorting changes positions but not physical numbers, so the current row is remembered by the
    // latter and found again afterwards.
    const int currentRow = hasCurrentRow() ? physicalRow(m_current) : -1;
    Q_EMIT aboutToReset();
    m_sortText = sortText;
    m_sortFields = std::move(*fields);
    sortRows();
    m_current = currentRow < 0 ? -1 : positionOf(currentRow);
    Q_EMIT reset();
    return true;
}

std::vector<int> HeldRows::positionsInOrder(const QString& sortText, QString* error) const
{
    const std::optional<std::vector<int>> fields = sortFields(sortText, error);
    if (!fields)
        return {};
    std::vector<int> rows = m_order;
    // The ranks kept for the list's own sorts serve here again.
    m_ranks.sort(rows, *fields, {m_cells, fieldCount(), m_keys.size()});
    // Turns the sorted physical rows back into current positions. With m_order {2, 0, 1}, this
    // table becomes {1, 2, 0}, so sorted rows {0, 1, 2} give positions {1, 2, 0}.
    std::vector<int> positionOfRow(m_keys.size(), -1);
    for (size_t position = 0; position < m_order.size(); ++position)
        positionOfRow[static_cast<size_t>(m_order[position])] = static_cast<int>(position);
    for (int& row : rows)
        row = positionOfRow[static_cast<size_t>(row)];
    return rows;
}

void HeldRows::sortRows()
{
    m_ranks.sort(m_order, m_sortFields, {m_cells, fieldCount(), m_keys.size()});
}

void HeldRows::restoreTableOrder()
{
    Q_EMIT aboutToReset();
    m_sortFields.clear();
    m_sortText.clear();
    // Physical numbers ascend in the order the rows were added, so sorting them restores it;
    // removed rows stay absent.
    std::sort(m_order.begin(), m_order.end());
    m_current = m_order.empty() ? -1 : 0;
    Q_EMIT reset();
}

void HeldRows::showRowsFrom(size_t first)
{
    const int currentRow = hasCurrentRow() ? physicalRow(m_current) : -1;
    Q_EMIT aboutToReset();
    // The rows from first on must have their cells and keys but not yet be in m_order, or they
    // would be listed twice.
    for (size_t row = first; row < m_keys.size(); ++row)
        m_order.push_back(static_cast<int>(row));
    // The new rows are ranked among the others by the sort keys already held.
    if (!m_sortFields.empty())
        sortRows();
    m_current = currentRow < 0 ? -1 : positionOf(currentRow);
    Q_EMIT reset();
}

// Between aboutToReset() and reset(): the rows are emptied for a new read of
// expectedRows rows, in no sort.
void HeldRows::resetRows(size_t expectedRows)
{
    // The field names must be set beforehand, as they size the cells and the ranks. m_order and
    // m_current still describe the old rows, and the caller has to renew them.
    m_cells.clear();
    m_keys.clear();
    m_cells.reserve(expectedRows * static_cast<size_t>(m_fieldNames.size()));
    m_keys.reserve(expectedRows);
    m_sortFields.clear();
    m_sortText.clear();
    m_ranks.reset(fieldCount());
}

void HeldRows::clearRows()
{
    setFieldNames({});
    resetRows(0);
    m_order.clear();
    m_current = -1;
    m_ranks.reset(0);
}
