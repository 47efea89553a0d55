/*
 * Answers questions about the main list's films by handing them to a HeldRows kept by reference,
 * which must therefore outlive this object. The state held here is the indexes of the film's
 * fields, found by name when the object is made and again at each reset, then used by filmAt(),
 * titleAt() and runningTimeAt(). The signals of the rows are passed on with their arguments; only
 * the reset does work of its own first.
 */
#include "store/FilmList.h"

#include "store/HeldRows.h"

FilmList::FilmList(const HeldRows& rows, QObject* parent) : QObject(parent), m_rows(rows)
{
    connect(&rows, &HeldRows::aboutToReset, this, &FilmList::aboutToReset);
    // The fields are found again before anyone hears of the new rows.
    connect(&rows, &HeldRows::reset, this, [this] {
        findFields();
        Q_EMIT reset();
    });
    connect(&rows, &HeldRows::rowAboutToBeRemoved, this, &FilmList::rowAboutToBeRemoved);
    connect(&rows, &HeldRows::rowRemoved, this, &FilmList::rowRemoved);
    connect(&rows, &HeldRows::rowAboutToBeInserted, this, &FilmList::rowAboutToBeInserted);
    connect(&rows, &HeldRows::rowInserted, this, &FilmList::rowInserted);
    connect(&rows, &HeldRows::valueChanged, this, &FilmList::valueChanged);
    connect(&rows, &HeldRows::currentChanged, this, &FilmList::currentChanged);
    // The rows may have been read already, and no reset would then come to fill the indexes.
    findFields();
}

void FilmList::findFields()
{
    m_title = m_rows.fieldIndex(Catalogue::Film::title());
    m_runningTime = m_rows.fieldIndex(Catalogue::Film::runningTime());
    m_cdCount = m_rows.fieldIndex(Catalogue::Film::cdCount());
    // Extra columns are numbered from 1 and the array from 0: m_extras[0] holds the index of
    // extra(1).
    for (size_t i = 0; i < m_extras.size(); ++i)
        m_extras[i] = m_rows.fieldIndex(Catalogue::Film::extra(static_cast<int>(i) + 1));
}

int FilmList::count() const
{
    return m_rows.RecordCount();
}

int FilmList::currentRow() const
{
    return m_rows.hasCurrentRow() ? m_rows.currentPosition() : -1;
}

bool FilmList::hasCurrentRow() const
{
    return m_rows.hasCurrentRow();
}

qint64 FilmList::currentKey() const
{
    return m_rows.currentKey();
}

qint64 FilmList::keyAt(int row) const
{
    return m_rows.keyAt(row);
}

qint64 FilmList::largestKey() const
{
    return m_rows.largestKey();
}

Film FilmList::filmAt(int row) const
{
    Film film;
    // With 3 films, rows 0 to 2 pass; -1 and 3 give a Film with number 0 and null texts.
    if (row < 0 || row >= count())
        return film;
    film.number = keyAt(row);
    film.title = m_rows.valueAt(row, m_title);
    film.runningTime = m_rows.valueAt(row, m_runningTime);
    film.cdCount = m_rows.valueAt(row, m_cdCount);
    for (size_t i = 0; i < m_extras.size(); ++i)
        film.extras[i] = m_rows.valueAt(row, m_extras[i]);
    return film;
}

const QString& FilmList::titleAt(int row) const
{
    return m_rows.valueAt(row, m_title);
}

const QString& FilmList::runningTimeAt(int row) const
{
    return m_rows.valueAt(row, m_runningTime);
}

const QString& FilmList::sort() const
{
    return m_rows.sort();
}

std::vector<int> FilmList::rowsInOrder(const QString& sortText) const
{
    return m_rows.positionsInOrder(sortText);
}

bool FilmList::hasFields() const
{
    return m_rows.fieldCount() > 0;
}

int FilmList::fieldIndex(const QString& name) const
{
    return m_rows.fieldIndex(name);
}

QString FilmList::fieldName(const QString& name) const
{
    return m_rows.fieldName(name);
}

const QString& FilmList::valueAt(int row, int field) const
{
    return m_rows.valueAt(row, field);
}
