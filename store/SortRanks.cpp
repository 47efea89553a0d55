/*
 * Turns text order into number order: a field's values become collation keys, the keys become
 * ranks, and rows are then compared by rank alone. A sort takes each field's ranks as they are
 * held, or has the missing keys computed first and ranks the rows anew. The field table must be
 * sized by reset before a sort, and forget must follow a changed value, or its old key and ranks
 * would still be used.
 */
#include "store/SortRanks.h"

#include "store/FrenchCollation.h"
#include "store/TwoCores.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// The first sixteen bytes of a collation key as two numbers (zero-padded):
// most comparisons are settled by them without touching the keys themselves.
std::pair<quint64, quint64> keyPrefix(const QByteArray& key)
{
    std::array<uchar, 16> bytes{};
    std::memcpy(bytes.data(), key.constData(),
                std::min<size_t>(bytes.size(), static_cast<size_t>(key.size())));
    // Read big-endian, the two numbers compare as the key's bytes do. Equal prefixes decide
    // nothing, since keys may still differ after byte sixteen or only in length.
    return {qFromBigEndian<quint64>(bytes.data()), qFromBigEndian<quint64>(bytes.data() + 8)};
}

// Short values such as running times repeat a lot: their keys are kept by value.
constexpr qsizetype shortValue = 8;

// With three fields per row, field 1 of row 2 is cell 2 * 3 + 1 = 7.
const QString& valueAt(const SortRanks::Rows& rows, int row, int field)
{
    return rows
        .cells[static_cast<size_t>(row) * static_cast<size_t>(rows.fieldCount) + static_cast<size_t>(field)];
}

} // namespace

SortRanks::SortRanks() : m_collation(std::make_unique<FrenchCollation>()) {}

SortRanks::~SortRanks() = default;

void SortRanks::reset(int fieldCount)
{
    m_fields.assign(static_cast<size_t>(fieldCount), {});
}

void SortRanks::forget(int row, int field)
{
    if (static_cast<size_t>(field) >= m_fields.size())
        return;
    FieldOrder& order = m_fields[static_cast<size_t>(field)];
    // Ranks are relative to the other rows, so one changed value invalidates the whole field,
    // while the other rows' keys stay good.
    order.ranked = false;
    if (static_cast<size_t>(row) < order.keys.size())
        order.keys[static_cast<size_t>(row)] = QByteArray();
}

const QByteArray& SortRanks::sortKey(int row, int field, const Rows& rows)
{
    auto& keys = m_fields[static_cast<size_t>(field)].keys;
    if (keys.size() < rows.count)
        keys.resize(rows.count);
    QByteArray& key = keys[static_cast<size_t>(row)];
    // A null key is one not yet computed, as resize and forget leave it.
    if (!key.isNull())
        return key;
    const QString& value = valueAt(rows, row, field);
    if (value.size() > shortValue) {
        key = m_collation->sortKey(value);
        return key;
    }
    // One table serves all fields, as it is looked up by the text alone.
    auto known = m_shortKeys.constFind(value);
    if (known == m_shortKeys.constEnd())
        known = m_shortKeys.insert(value, m_collation->sortKey(value));
    key = *known;
    return key;
}

// The missing keys of long values, worked out on two cores: a whole list of
// titles read, or thousands of films added at once.
void SortRanks::fillLongKeys(int field, const std::vector<int>& order, const Rows& rows)
{
    auto& keys = m_fields[static_cast<size_t>(field)].keys;
    if (keys.size() < rows.count)
        keys.resize(rows.count);
    std::vector<int> missing;
    for (const int row : order) {
        if (keys[static_cast<size_t>(row)].isNull() && valueAt(rows, row, field).size() > shortValue)
            missing.push_back(row);
    }
    if (missing.empty())
        return;
    // The resize above and this collator's creation both come before the work is split: the
    // threads then only fill separate elements of keys, provided order names no row twice.
    const FrenchCollation& second = secondCollation();
    TwoCores::share(missing.size(), [&](int part, size_t begin, size_t end) {
        const FrenchCollation& collation = part == 0 ? *m_collation : second;
        for (size_t i = begin; i < end; ++i)
            keys[static_cast<size_t>(missing[i])] = collation.sortKey(valueAt(rows, missing[i], field));
    });
}

// A collator of its own for the second core: one is not shared between threads.
const FrenchCollation& SortRanks::secondCollation()
{
    if (!m_secondCollation)
        m_secondCollation = std::make_unique<FrenchCollation>();
    return *m_secondCollation;
}

const std::vector<quint32>& SortRanks::ranks(int field, const std::vector<int>& order, const Rows& rows)
{
    FieldOrder& held = m_fields[static_cast<size_t>(field)];
    if (held.ranked && held.ranks.size() == rows.count)
        return held.ranks;
    fillLongKeys(field, order, rows);
    struct Entry {
        std::pair<quint64, quint64> prefix;
        int row;
    };
    std::vector<Entry> entries;
    entries.reserve(order.size());
    for (const int row : order)
        entries.push_back({keyPrefix(sortKey(row, field, rows)), row});
    const auto& keys = held.keys;
    std::sort(entries.begin(), entries.end(), [&keys](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return keys[static_cast<size_t>(a.row)] < keys[static_cast<size_t>(b.row)];
    });
    // Equal keys share a rank: sorted keys A, B, B, C get 0, 1, 1, 2. The first entry keeps the 0
    // assigned here.
    held.ranks.assign(rows.count, 0);
    quint32 rank = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
        const Entry& previous = entries[i - 1];
        const Entry& current = entries[i];
        if (current.prefix != previous.prefix ||
            keys[static_cast<size_t>(current.row)] != keys[static_cast<size_t>(previous.row)])
            ++rank;
        held.ranks[static_cast<size_t>(current.row)] = rank;
    }
    held.ranked = true;
    return held.ranks;
}

void SortRanks::sort(std::vector<int>& order, const std::vector<int>& fields, const Rows& rows)
{
    // These pointers stay valid while later fields are ranked, because m_fields is not resized
    // meanwhile.
    std::vector<const std::vector<quint32>*> fieldRanks;
    for (const int field : fields)
        fieldRanks.push_back(&ranks(field, order, rows));
    std::sort(order.begin(), order.end(), [&fieldRanks](int a, int b) {
        for (const auto* rank : fieldRanks) {
            const quint32 left = (*rank)[static_cast<size_t>(a)];
            const quint32 right = (*rank)[static_cast<size_t>(b)];
            if (left != right)
                return left < right;
        }
        // Rows equal in all fields fall back on their row number, so std::sort, which is not
        // stable, still gives one definite order.
        return a < b;
    });
}
