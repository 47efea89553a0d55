#include "store/DataControl.h"

DataControl::DataControl(QString connectionText, QString recordSource, QObject* parent)
    : QObject(parent), m_connectionText(std::move(connectionText)), m_recordSource(std::move(recordSource))
{
}

bool DataControl::open(QString* error)
{
    close();
    if (!m_connection.open(m_connectionText, error))
        return false;
    m_recordset.attach(&m_connection, m_recordSource);
    if (m_recordset.reload(error))
        return true;
    close();
    return false;
}

void DataControl::close()
{
    m_recordset.detach();
    m_connection.close();
}

bool DataControl::Refresh(QString* error)
{
    // A connection lost to a server is opened again by the record set.
    if (!m_recordset.isOpen()) {
        if (error)
            *error = tr("La base de données n'est pas ouverte.");
        return false;
    }
    if (!m_recordset.Update(error))
        return false;
    return m_recordset.reloadIfChanged(error);
}
