#pragma once

#include "store/OdbcApi.h"
#include "store/RecordSet.h"

#include <QObject>
#include <QString>

// Owns a connection named by its connection text and the record set of one
// table read through it. The record set object lives as long as the control,
// so that whatever is bound to it stays bound across refreshes.
class DataControl : public QObject
{
    Q_OBJECT

public:
    DataControl(QString connectionText, QString recordSource, QObject* parent = nullptr);

    bool open(QString* error = nullptr);
    // Reads the table through the connection of another control, opened first
    // and closed last: one login to the server instead of two.
    bool openOn(OdbcApi::Connection& connection, QString* error = nullptr);
    void close();
    bool isOpen() const { return connection().isOpen(); }
    // Stores any pending change, then reads the table again: the first row is
    // current and no sort is set.
    bool Refresh(QString* error = nullptr);
    RecordSet& Recordset() { return m_recordset; }
    const RecordSet& Recordset() const { return m_recordset; }
    const QString& connectionText() const { return m_connectionText; }
    // Takes effect at the next open().
    void setConnectionText(const QString& text) { m_connectionText = text; }
    OdbcApi::Engine engine() const { return connection().engine(); }
    OdbcApi::Connection& connection() { return m_shared ? *m_shared : m_connection; }
    const OdbcApi::Connection& connection() const { return m_shared ? *m_shared : m_connection; }

private:
    bool read(OdbcApi::Connection& connection, QString* error);

    QString m_connectionText;
    QString m_recordSource;
    OdbcApi::Connection m_connection;
    OdbcApi::Connection* m_shared = nullptr;
    RecordSet m_recordset;
};
