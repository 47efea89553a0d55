#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class FrenchCollation;

// Puts a record set's rows in order by some of its fields, in French order.
// Each field's collation keys are computed when a sort first needs them, and
// each row's rank among the rows is kept until a value of the field changes or
// rows are added, so that sorting again only compares numbers.
class SortRanks
{
public:
    // The rows being sorted: fieldCount values per physical row, row-major.
    struct Rows {
        const std::vector<QString>& cells;
        int fieldCount;
        size_t count;
    };

    SortRanks();
    ~SortRanks();
    SortRanks(const SortRanks&) = delete;
    SortRanks& operator=(const SortRanks&) = delete;

    // Forgets everything held: the rows now have fieldCount fields.
    void reset(int fieldCount);
    // The value of field in physical row has changed.
    void forget(int row, int field);
    // Orders the physical rows in order by fields, then by their physical place.
    void sort(std::vector<int>& order, const std::vector<int>& fields, const Rows& rows);

private:
    struct FieldOrder {
        std::vector<QByteArray> keys;
        std::vector<quint32> ranks;
        bool ranked = false;
    };

    const QByteArray& sortKey(int row, int field, const Rows& rows);
    void fillLongKeys(int field, const std::vector<int>& order, const Rows& rows);
    const FrenchCollation& secondCollation();
    const std::vector<quint32>& ranks(int field, const std::vector<int>& order, const Rows& rows);

    std::vector<FieldOrder> m_fields;
    QHash<QString, QByteArray> m_shortKeys;
    std::unique_ptr<FrenchCollation> m_collation;
    std::unique_ptr<FrenchCollation> m_secondCollation;
};
