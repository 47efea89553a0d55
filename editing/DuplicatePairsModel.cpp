/*
 * Copies the films of each pair into a flat table, two neighbouring rows a pair. The copying is
 * done once in setPairs, and the other methods answer from m_rows alone, so a change in the film
 * list shows only after another setPairs.
 */
#include "editing/DuplicatePairsModel.h"

#include "store/FilmList.h"

#include <QStringList>

void DuplicatePairsModel::setPairs(const FilmList& films, const std::vector<DuplicateKey::Pair>& pairs)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(pairs.size() * 2);
    // A pair holds positions, valid only for the list it was computed from. The film's number is
    // kept as the key, because a position changes with sorting.
    const auto rowOf = [&](int position, const QString& likeness) {
        const Film film = films.filmAt(position);
        return Row{film.number, likeness, film.title, film.runningTime, film.cdCount};
    };
    for (const DuplicateKey::Pair& pair : pairs) {
        const bool probable = pair.likeness == DuplicateKey::Likeness::Probable;
        m_rows.push_back(rowOf(pair.first, probable ? QStringLiteral("Doublon probable")
                                                    : QStringLiteral("Doublon possible")));
        // Left blank to group the rows visually: three pairs give captions on rows 0, 2 and 4.
        m_rows.push_back(rowOf(pair.second, QString()));
    }
    endResetModel();
}

qint64 DuplicatePairsModel::keyAt(int row) const
{
    // Gives 0 for a row out of range, -1 included.
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].key : 0;
}

int DuplicatePairsModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DuplicatePairsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant DuplicatePairsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    // Answers for whichever column is asked.
    if (role == keyRole)
        return row.key;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return row.likeness;
    case 1:
        return row.title;
    case 2:
        return row.runningTime;
    case 3:
        return row.cdCount;
    default:
        return {};
    }
}

QVariant DuplicatePairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList captions{QStringLiteral("Doublon"), QStringLiteral("Titre"),
                                      QStringLiteral("Durée"), QStringLiteral("Nb CD")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return captions.value(section);
}
