/*
 * Keeps one record set filled from a record source, over either its own connection or one lent by
 * the caller; both ways of opening drop the earlier state first and end in the same read.
 */
#include "store/DataControl.h"

DataControl::DataControl(QString connectionText, QString recordSource, QObject* parent)
    : QObject(parent), m_connectionText(std::move(connectionText)), m_recordSource(std::move(recordSource))
{
}

bool DataControl::open(QString* error)
{
    close();
    return m_connection.open(m_connectionText, error) && read(m_connection, error);
}

bool DataControl::openOn(OdbcApi::Connection& connection, QString* error)
{
    close();
    // Set after close(), which clears it; the lent connection is kept by address, so it must
    // outlive its use here.
    m_shared = &connection;
    return read(connection, error);
}

bool DataControl::read(OdbcApi::Connection& connection, QString* error)
{
    m_recordset.attach(&connection, m_recordSource);
    if (m_recordset.reload(error))
        return true;
    close();
    return false;
}

void DataControl::close()
{
    // The record set holds the connection's address, so it lets go before the connection closes. A
    // lent connection is only forgotten, not closed.
    m_recordset.detach();
    m_connection.close();
    m_shared = nullptr;
}

bool DataControl::Refresh(QString* error)
{
    // A connection lost to a server is opened again by the record set.
    if (!m_recordset.isOpen()) {
        if (error)
            *error = tr("La base de données n'est pas ouverte.");
        return false;
    }
    // A failed Update ends the refresh before anything is reloaded.
    if (!m_recordset.Update(error))
        return false;
    return m_recordset.reloadIfChanged(error);
}
