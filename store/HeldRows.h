#pragma once

#include "store/SortRanks.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The rows of one table as this program holds them: their values, their keys,
// their order and the current row. Rows are sorted in memory by field names
// matched without regard to case. Reading them is public; what changes them is
// the record set's, which reads and writes them through the database.
// Capitalised members (RecordCount, MoveLast) are the record-set operations the
// windows were written against, under their historic names.
class HeldRows : public QObject
{
    Q_OBJECT

public:
    explicit HeldRows(QObject* parent = nullptr);
    ~HeldRows() override;

    // Rows in the current sort order; positions run from 0 to RecordCount() - 1.
    int RecordCount() const { return static_cast<int>(m_order.size()); }
    int fieldCount() const { return static_cast<int>(m_fieldNames.size()); }
    // -1 when no field bears that name.
    int fieldIndex(const QString& name) const;
    // The field's name as the table reports it, or an empty text when there is none.
    QString fieldName(const QString& name) const;

    int currentPosition() const { return m_current; }
    bool hasCurrentRow() const { return m_current >= 0 && m_current < RecordCount(); }
    bool setCurrentPosition(int position);
    bool MoveLast();
    // The key of the current row as the table knows it (its rowid, its "Numéro"
    // on a server), 0 for none or for a row not stored yet; moveToKey makes the
    // row with that key current.
    qint64 currentKey() const;
    bool moveToKey(qint64 key);
    // The key of the row at a sorted position, 0 for none.
    qint64 keyAt(int position) const;
    // The largest key among the rows held, 0 for none.
    qint64 largestKey() const;

    // Value at a sorted position; a null QString stands for a missing value.
    const QString& valueAt(int position, int field) const;
    QString field(const QString& name, bool* ok = nullptr) const;

    // "Titre, Durée": field names separated by commas, ascending.
    bool setSort(const QString& sortText, QString* error = nullptr);
    const QString& sort() const { return m_sortText; }
    // The positions of the rows in the order that setSort(sortText) would
    // give them, the current order left as it is; empty when a field is unknown.
    std::vector<int> positionsInOrder(const QString& sortText, QString* error = nullptr) const;

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void rowAboutToBeRemoved(int position);
    void rowRemoved();
    void rowAboutToBeInserted(int position);
    void rowInserted();
    void valueChanged(int position, int field);
    void currentChanged(int position);

protected:
    QString& cell(int physicalRow, int field);
    const QString& cell(int physicalRow, int field) const;
    int physicalRow(int position) const { return m_order[static_cast<size_t>(position)]; }
    int positionOf(int physicalRow) const;
    // The value of field in the row at position (physicalRow) is now value, seen at once by every read.
    void changeValue(int physicalRow, int position, int field, QString value);
    void setFieldNames(const QStringList& names);
    void appendEmptyRow();
    void removeRowAt(int position);
    // Drops the sort: the rows go back to their physical order and the first is current.
    void restoreTableOrder();
    // Appends the physical rows from first on to the order, placed by the sort held.
    void showRowsFrom(size_t first);
    void resetRows(size_t expectedRows);
    void clearRows();
    void sortRows();

    QStringList m_fieldNames;
    std::vector<QString> m_cells; // row-major, fieldCount() per physical row
    std::vector<qint64> m_keys;   // key of each physical row, 0 for a row not yet stored
    std::vector<int> m_order;     // physical rows in sort order
    int m_current = -1;

private:
    std::optional<std::vector<int>> sortFields(const QString& sortText, QString* error) const;

    QHash<QString, int> m_fieldByLowerName;
    QString m_sortText;
    std::vector<int> m_sortFields;
    // The collation keys and ranks are a cache of the values: filled by any sort.
    mutable SortRanks m_ranks;
};
