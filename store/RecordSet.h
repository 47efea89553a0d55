#pragma once

#include "store/OdbcApi.h"
#include "store/SortRanks.h"
#include "store/SqlDialect.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// A client-side cursor over one table: the rows are read once per refresh,
// sorted in memory, and written back one row at a time by key. Field names are
// matched without regard to case. A written value is seen at once by every
// later read; it reaches the table with the next Update(), and a pending change
// is only dropped by an explicit CancelUpdate().
// Capitalised members (RecordCount, MoveLast, AddNew, Update, CancelUpdate,
// Delete) are the record-set operations the windows are written against, under
// their historic names; the others are this program's own.
class RecordSet : public QObject
{
    Q_OBJECT

public:
    explicit RecordSet(QObject* parent = nullptr);
    ~RecordSet() override;

    bool isOpen() const { return m_connection != nullptr; }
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
    // The version of the current row as read, where the engine keeps one.
    QString currentVersion() const;

    // Value at a sorted position; a null QString stands for a missing value.
    const QString& valueAt(int position, int field) const;
    QString field(const QString& name, bool* ok = nullptr) const;
    bool setField(const QString& name, const QString& value, QString* error = nullptr);
    bool hasPendingChanges() const { return m_pendingRow >= 0; }
    // Whether every pending write is to one of these fields.
    bool pendingFieldsWithin(const QStringList& names) const;
    // Whether the last Update() or Delete() met a row that someone else had
    // changed since it was read; the row then holds the stored values (and the
    // pending writes, for an Update), and the next try acts knowingly.
    bool lastUpdateConflicted() const { return m_conflicted; }
    // Whether the last Delete() was refused because the row was the table's last.
    bool lastDeleteKeptLastRow() const { return m_keptLastRow; }

    // Appends an empty row and makes it current; the database numbers it on Update().
    bool AddNew(QString* error = nullptr);
    bool Update(QString* error = nullptr);
    void CancelUpdate();
    bool Delete(QString* error = nullptr);

    // "Titre, Durée": field names separated by commas, ascending.
    bool setSort(const QString& sortText, QString* error = nullptr);
    const QString& sort() const { return m_sortText; }
    // The positions of the rows in the order that setSort(sortText) would
    // give them, the current order left as it is; empty when a field is unknown.
    std::vector<int> positionsInOrder(const QString& sortText, QString* error = nullptr);

    // Used by the data control.
    void attach(OdbcApi::Connection* connection, const QString& table);
    bool reload(QString* error = nullptr);
    // Reads the table again, unless no other connection has written to the
    // table since the last read: the rows held are then already the table's.
    bool reloadIfChanged(QString* error = nullptr);
    // Whether another connection has written to the table since the last read.
    bool changedElsewhere();
    // Whether the rows held are the table's as it stands: open, nothing
    // pending, no other connection's write since they were read.
    bool isCurrent() { return isOpen() && !hasPendingChanges() && !changedElsewhere(); }
    // The largest key among the rows held, 0 for none.
    qint64 largestKey() const;
    // Takes in the rows this program has just added through the record set's
    // connection, all numbered above after (the largest key held before):
    // they alone are read and placed in the current order, the rows held
    // keeping their sort keys. The whole table is read again instead when
    // anything else may have changed since it was read; false when that fails.
    // On the file, the new rows are read straight from it (file, the path the
    // connection reaches) rather than through the driver.
    bool takeRowsAfter(qint64 after, const QString& file, QString* error = nullptr);
    void detach();

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void rowAboutToBeRemoved(int position);
    void rowRemoved();
    void rowAboutToBeInserted(int position);
    void rowInserted();
    void valueChanged(int position, int field);
    void currentChanged(int position);

private:
    QString& cell(int physicalRow, int field);
    const QString& cell(int physicalRow, int field) const;
    int physicalRow(int position) const { return m_order[static_cast<size_t>(position)]; }
    int positionOf(int physicalRow) const;
    bool readRows(OdbcApi::Statement& statement, QString* error);
    bool rereadRow(int physicalRow);
    QString rowReadSql() const;
    void takeCurrentValues(OdbcApi::Statement& statement, int physicalRow, bool keepPending);
    bool explainConflict(int physicalRow, const QString& retry, QString* error);
    bool deleteRow(int physicalRow, qint64* rows, QString* error);
    bool explainRefusedDelete(int physicalRow, QString* error);
    QVariantList rowCondition(int physicalRow) const;
    bool storeNoting(const std::function<qint64()>& write, qint64* rows);
    bool insertPending(QString* error);
    bool updatePending(QString* error);
    bool pendingStoredDespiteLostConnection(QString* error);
    void clearPending();
    std::optional<std::vector<int>> sortFields(const QString& sortText, QString* error) const;
    void sortRows();
    void restoreTableOrder();
    QString changeMark(QString* error) const;
    bool appendRowsAfter(qint64 after, const QString& file);
    bool readRowsThroughDriver(const QString& sql, qint64 after);
    void forgetRemovedKeys();
    QString quotedTable() const;

    OdbcApi::Connection* m_connection = nullptr;
    QString m_table;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldByLowerName;
    std::vector<QString> m_cells;    // row-major, fieldCount() per physical row
    std::vector<qint64> m_keys;      // key of each physical row, 0 for a row not yet stored
    std::vector<QString> m_versions; // version of each physical row where the engine keeps one
    std::vector<int> m_order;        // physical rows in sort order
    int m_current = -1;
    int m_pendingRow = -1; // physical row with unsaved writes
    bool m_pendingIsNew = false;
    std::map<int, QString> m_original; // field -> value before the pending writes
    QString m_sortText;
    std::vector<int> m_sortFields;
    SortRanks m_ranks;
    SqlDialect::RowIdentity m_identity;
    QString m_changeMark; // empty when unknown
    bool m_conflicted = false;
    bool m_keptLastRow = false;
};
