#pragma once

#include "store/HeldRows.h"
#include "store/OdbcApi.h"
#include "store/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

// The row writer of one table, private to the store: it reads the table into
// the rows it holds (HeldRows: values, order, current row, sort) and writes them
// back one row at a time by key, with the versions, conflicts and change marks
// that a shared list needs. A written value is seen at once by every later
// read; it reaches the table with the next Update(), and a pending change is
// only dropped by an explicit CancelUpdate().
// Capitalised members (AddNew, Update, CancelUpdate, Delete) are the record-set
// operations the program was written against, under their historic names.
class RecordSet : public HeldRows
{
    Q_OBJECT

public:
    explicit RecordSet(QObject* parent = nullptr);
    ~RecordSet() override;

    bool isOpen() const { return m_connection != nullptr; }
    // The version of the current row as read, where the engine keeps one.
    QString currentVersion() const;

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
    // Takes in the rows this program has just added through the record set's
    // connection, all numbered above after (the largest key held before):
    // they alone are read and placed in the current order, the rows held
    // keeping their sort keys. The whole table is read again instead when
    // anything else may have changed since it was read; false when that fails.
    // On the file, the new rows are read straight from it (file, the path the
    // connection reaches) rather than through the driver.
    bool takeRowsAfter(qint64 after, const QString& file, QString* error = nullptr);
    void detach();

private:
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
    QString changeMark(QString* error) const;
    bool appendRowsAfter(qint64 after, const QString& file);
    bool readRowsThroughDriver(const QString& sql, qint64 after);
    void forgetRemovedKeys();
    QString quotedTable() const;

    OdbcApi::Connection* m_connection = nullptr;
    QString m_table;
    std::vector<QString> m_versions; // version of each physical row where the engine keeps one
    int m_pendingRow = -1;           // physical row with unsaved writes
    bool m_pendingIsNew = false;
    std::map<int, QString> m_original; // field -> value before the pending writes
    SqlDialect::RowIdentity m_identity;
    QString m_changeMark; // empty when unknown
    bool m_conflicted = false;
    bool m_keptLastRow = false;
};
