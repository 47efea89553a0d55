#pragma once

#include "store/Film.h"

#include <QObject>
#include <QString>
#include <array>
#include <vector>

class HeldRows;

// The main list's films as the windows read them: a read-only view of the rows
// the catalogue holds, in the list's order, with its current film. Rows run
// from 0 to count() - 1. What changes the list goes through the catalogue's
// verbs (CatalogueSession); the signals tell a view of the rows (the grid) what
// moved.
class FilmList : public QObject
{
    Q_OBJECT

public:
    explicit FilmList(const HeldRows& rows, QObject* parent = nullptr);

    int count() const;
    // -1 when no film is current.
    int currentRow() const;
    bool hasCurrentRow() const;
    // The number of the current film, of the film at a row; 0 for none.
    qint64 currentKey() const;
    qint64 keyAt(int row) const;
    // The largest number among the films held, 0 for none.
    qint64 largestKey() const;
    // The film at a row, as held (no version); a film without number for a row out of range.
    Film filmAt(int row) const;
    // A field's value at a row without copying the film; null for a missing value.
    const QString& titleAt(int row) const;
    const QString& runningTimeAt(int row) const;
    // The sort text of the list's order; empty in the order of the table.
    const QString& sort() const;
    // The rows in the order that sorting by sortText would give, the list's own left as it is.
    std::vector<int> rowsInOrder(const QString& sortText) const;

    // For a bound grid: fields by their index, looked up once by name.
    // Whether the fields of the table are known (the list has been read).
    bool hasFields() const;
    int fieldIndex(const QString& name) const;
    // The field's name as the table reports it; empty when there is none.
    QString fieldName(const QString& name) const;
    const QString& valueAt(int row, int field) const;

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void rowAboutToBeInserted(int row);
    void rowInserted();
    void valueChanged(int row, int field);
    void currentChanged(int row);

private:
    void findFields();

    const HeldRows& m_rows;
    int m_title = -1;
    int m_runningTime = -1;
    int m_cdCount = -1;
    std::array<int, Catalogue::extraColumnCount> m_extras{};
};
