#pragma once

#include "store/DuplicateKey.h"

#include <QAbstractTableModel>
#include <vector>

class FilmList;

// The films of the duplicate pairs of a list, two rows a pair, as the list held
// them when the pairs were found: what kind of duplicate (on the first row of
// the pair), title, running time, CD count. Each row gives its film's key.
class DuplicatePairsModel : public QAbstractTableModel
{
public:
    static constexpr int keyRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void setPairs(const FilmList& films, const std::vector<DuplicateKey::Pair>& pairs);
    qint64 keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        qint64 key = 0;
        QString likeness;
        QString title;
        QString runningTime;
        QString cdCount;
    };

    std::vector<Row> m_rows;
};
