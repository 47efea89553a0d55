/*
 * Writes a list of tables as a Jet 3 or Jet 4 database file. DatabaseWriter encodes each row,
 * packs rows into DataPage objects and hands finished pages to PageFile, which numbers, pads,
 * optionally encodes and stores them. Page numbers are reserved before the pages are written, so
 * the catalogue can name every table's definition first. For each table the data and memo pages go
 * out first, then its usage map and definition, which need the final page list, row count and next
 * auto-number. Failures travel back as false or nullopt, and the unfinished file is removed.
 */
#include "jet/JetWriter.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace Jet
{
namespace
{

// Column types as the table definition stores them.
enum StoredType : quint8 {
    BooleanType = 0x01,
    IntegerType = 0x03,
    LongType = 0x04,
    DoubleType = 0x07,
    DateTimeType = 0x08,
    TextType = 0x0A,
    OleType = 0x0B,
    MemoType = 0x0C,
};

// Column flags.
constexpr quint8 fixedLength = 0x01;
// Set on every column, since any value in a row may be null.
constexpr quint8 nullable = 0x02;
constexpr quint8 autoLong = 0x04;

// Memo bytes kept inside the row; longer ones go to long-value pages.
constexpr int inlineMemoLimit = 128;
// Access compresses a memo only up to this many characters.
constexpr int compressibleMemoLimit = 1024;
// Also gives the declared width of a text column: 510 bytes in Jet 4, 255 in Jet 3.
constexpr int maxTextCharacters = 255;
// A row's address is its page number shifted left by 8 with the row number in the low byte, so a
// row number has to fit in one byte.
constexpr int maxRowsPerPage = 255;
constexpr quint32 catalogueTablePage = 2;
constexpr quint16 codePage1252 = 1252;
constexpr quint16 generalSortOrder = 0x0409;
// The header's creation date (days since 1899-12-30): fixed, so that a
// fixture is the same file on every run.
constexpr double creationDate = 45000.5;

// The sizes and offsets that differ between the two formats. Code that needs more than these tests
// `jet4` directly.
struct Format {
    bool jet4;
    int pageSize;
    int rowCountOffset; // data pages: the row count, followed by the row offsets
    int tdefHeaderSize; // table definitions: bytes before the column entries
    int columnEntrySize;
    int passwordSize;
};
constexpr Format jet3Format{false, 2048, 8, 43, 18, 20};
constexpr Format jet4Format{true, 4096, 12, 63, 25, 40};

// Keeps the low 16 bits, so callers must check the range beforehand; a negative number passed
// through quint32 comes out in two's complement. The two bytes must already exist in the array.
void put16(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
}

void put32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

void append16(QByteArray& bytes, quint32 value)
{
    bytes.resize(bytes.size() + 2);
    put16(bytes, int(bytes.size()) - 2, value);
}

void append32(QByteArray& bytes, quint32 value)
{
    bytes.resize(bytes.size() + 4);
    put32(bytes, int(bytes.size()) - 4, value);
}

// The bits are copied into an integer first so that the byte order can be fixed to little-endian
// whatever the machine uses.
void appendDouble(QByteArray& bytes, double value)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    bytes.resize(bytes.size() + 8);
    qToLittleEndian<quint64>(bits, bytes.data() + bytes.size() - 8);
}

// Works in place and starts from a fresh key schedule at each call, so every page can be decoded
// on its own. Applying it twice with the same key restores the data.
void rc4(const std::array<quint8, 4>& key, char* data, qsizetype length)
{
    std::array<quint8, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % 4]) & 0xFF;
        std::swap(state[i], state[j]);
    }
    int i = 0;
    int j = 0;
    for (qsizetype n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        data[n] = char(quint8(data[n]) ^ state[(state[i] + state[j]) & 0xFF]);
    }
}

// Lowest byte first: 45000, which is 0xAFC8, gives C8 AF 00 00.
std::array<quint8, 4> keyBytes(quint32 key)
{
    return {quint8(key), quint8(key >> 8), quint8(key >> 16), quint8(key >> 24)};
}

// Code page 1252 between 0x80 and 0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> cp1252High{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF have the same value in both sets; the rest is looked up, so « œ », U+0153
// at index 28, becomes 0x9C. The zeros in the table cannot match, because U+0000 has already
// returned in the first test.
std::optional<char> toCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < int(cp1252High.size()); ++i) {
        if (cp1252High[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

// Writes UTF-16 units as they are, so a character outside the basic plane takes four bytes as a
// surrogate pair.
QByteArray ucs2(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text)
        append16(bytes, c.unicode());
    return bytes;
}

// The compressed form: 0xFF 0xFE, then characters below 0x100 as one byte and
// the others as two, a 0x00 byte switching between the two modes. Empty when
// the text cannot take that form (a character whose low byte is 0) or when it
// would not be shorter.
QByteArray compressedUcs2(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    bool oneByte = true;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        // A zero low byte would be read back as a switch of mode, so a single such character rules
        // the form out for the whole text.
        if ((code & 0xFF) == 0)
            return {};
        const bool small = code < 0x100;
        // A run of wide characters costs a switch byte on entering and another on leaving: "aŁb"
        // becomes FF FE 61 00 41 01 00 62.
        if (small != oneByte) {
            bytes.append('\0');
            oneByte = small;
        }
        bytes.append(char(code & 0xFF));
        if (!small)
            bytes.append(char(code >> 8));
    }
    // The two marker bytes have to pay for themselves: "abc" takes 5 bytes instead of 6 and is
    // compressed, while "ab" would take 4 either way and is not. Empty text ends up here as "not
    // compressed" too.
    return bytes.size() < text.size() * 2 ? bytes : QByteArray();
}

// A column as stored: its place in the row and in the definition.
struct Field {
    QString name;
    quint8 type = TextType;
    int number = 0; // position in the table, and bit of the null mask
    bool fixed = false;
    int fixedOffset = 0;
    int fixedSize = 0;
    // Place among the variable columns only, counted separately from `number`; it stays 0 for a
    // fixed column.
    int varIndex = 0;
    bool autoNumber = false;
};

quint8 storedType(Type type)
{
    switch (type) {
    case Type::Text:
        return TextType;
    case Type::Memo:
        return MemoType;
    case Type::Long:
        return LongType;
    case Type::Integer:
        return IntegerType;
    case Type::Boolean:
        return BooleanType;
    case Type::Double:
        return DoubleType;
    case Type::DateTime:
        return DateTimeType;
    }
    return TextType;
}

// A Boolean has size 0, because its value is kept in the null mask and takes no room in the fixed
// area.
int fixedSizeOf(quint8 type)
{
    switch (type) {
    case LongType:
        return 4;
    case IntegerType:
        return 2;
    case DoubleType:
    case DateTimeType:
        return 8;
    default:
        return 0;
    }
}

// Boolean counts as fixed although it has no bytes, which keeps it out of the variable columns and
// their offsets.
bool isFixed(quint8 type)
{
    return type != TextType && type != MemoType && type != OleType;
}

// Fixed columns get consecutive byte offsets and the others consecutive indexes, both in table
// order. For Text, Integer, Text, Long, Boolean, Long the fixed offsets are 0, 2, 6 and 6: the
// Boolean shares its offset with the column after it. value(i) gives false when the auto-number
// list is shorter, as it is for the catalogue, which passes an empty one.
QList<Field> layOut(const QList<std::pair<QString, quint8>>& columns, const QList<bool>& autoNumbers)
{
    QList<Field> fields;
    int fixedOffset = 0;
    int varIndex = 0;
    for (int i = 0; i < columns.size(); ++i) {
        Field field;
        field.name = columns.at(i).first;
        field.type = columns.at(i).second;
        field.number = i;
        field.fixed = isFixed(field.type);
        field.autoNumber = autoNumbers.value(i);
        if (field.fixed) {
            field.fixedSize = fixedSizeOf(field.type);
            field.fixedOffset = fixedOffset;
            fixedOffset += field.fixedSize;
        } else {
            field.varIndex = varIndex++;
        }
        fields.append(field);
    }
    return fields;
}

int fixedAreaSize(const QList<Field>& fields)
{
    int size = 0;
    for (const Field& field : fields)
        size += field.fixedSize;
    return size;
}

int varCount(const QList<Field>& fields)
{
    int count = 0;
    for (const Field& field : fields)
        count += field.fixed ? 0 : 1;
    return count;
}

// The file, written page by page in any order.
class PageFile
{
public:
    // Keeps a reference to the format, which must outlive this object.
    PageFile(const QString& path, const Format& format, quint32 encodingKey)
        : m_file(path), m_format(format), m_encodingKey(encodingKey)
    {
    }

    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    QString errorString() const { return m_file.errorString(); }
    bool failed() const { return m_failed; }
    void remove() { m_file.remove(); }
    // Buffered bytes may reach the disk only at this point, so the error state is checked after
    // closing as well as the failures noted by write().
    bool close()
    {
        m_file.close();
        return !m_failed && m_file.error() == QFileDevice::NoError;
    }

    // Hands out the next page number without writing anything. The caller must write that page
    // later, in whatever order suits it.
    quint32 reserve() { return m_next++; }

    void write(quint32 page, QByteArray bytes)
    {
        // Pads the page to its full size, and would cut a longer one, so callers have to check
        // their sizes first. `bytes` is taken by value because padding and encoding change it.
        bytes.resize(m_format.pageSize, '\0');
        // Each page gets its own key by mixing in the page number. Page 0 is left out: a reader
        // needs the header, which holds the encoding key, before it can decode the others.
        if (page != 0 && m_encodingKey != 0)
            rc4(keyBytes(m_encodingKey ^ page), bytes.data(), bytes.size());
        if (!m_file.seek(qint64(page) * m_format.pageSize) || m_file.write(bytes) != bytes.size())
            m_failed = true;
    }

private:
    QFile m_file;
    const Format& m_format;
    quint32 m_encodingKey;
    quint32 m_next = 0;
    bool m_failed = false;
};

// A data page being filled: the header, the row offsets after it, and the
// rows from the end of the page towards the offsets.
class DataPage
{
public:
    // `owner` is four bytes: the page of the owning table's definition, or the letters LVAL for
    // memo pages. Like PageFile, the object only refers to the format.
    DataPage(const Format& format, const QByteArray& owner) : m_format(format), m_bytes(format.pageSize, '\0')
    {
        m_bytes[0] = 0x01;
        m_bytes[1] = 0x01;
        m_bytes.replace(4, 4, owner);
        m_end = format.pageSize;
        updateHeader();
    }

    // The longest row an empty page can take, after the row count and one offset: 4080 bytes in
    // Jet 4, 2036 in Jet 3.
    static int room(const Format& format) { return format.pageSize - format.rowCountOffset - 2 - 2; }

    // The two extra bytes are for the offset entry that each row needs besides its own data.
    bool fits(qsizetype rowLength) const { return m_rows < maxRowsPerPage && rowLength + 2 <= freeSpace(); }

    // Does not check for room, so call fits() first. Rows are stacked downwards from the end of
    // the page: the first row of 100 bytes on a Jet 4 page starts at 3996, and that number is
    // stored at byte 14. Returns the row's number in the page.
    int add(const QByteArray& row)
    {
        m_end -= int(row.size());
        m_bytes.replace(m_end, row.size(), row);
        put16(m_bytes, m_format.rowCountOffset + 2 + 2 * m_rows, quint32(m_end));
        ++m_rows;
        updateHeader();
        return m_rows - 1;
    }

    bool isEmpty() const { return m_rows == 0; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    // The gap between the end of the offset list and the lowest row.
    int freeSpace() const { return m_end - (m_format.rowCountOffset + 2 + 2 * m_rows); }

    void updateHeader()
    {
        put16(m_bytes, 2, quint32(freeSpace()));
        put16(m_bytes, m_format.rowCountOffset, quint32(m_rows));
    }

    const Format& m_format;
    QByteArray m_bytes;
    int m_end = 0;
    int m_rows = 0;
};

QByteArray ownerBytes(quint32 tablePage)
{
    QByteArray owner(4, '\0');
    put32(owner, 0, tablePage);
    return owner;
}

class DatabaseWriter
{
public:
    DatabaseWriter(const QString& path, const Options& options)
        : m_options(options), m_format(options.version == Version::Jet4 ? jet4Format : jet3Format),
          m_file(path, m_format, options.encodingKey)
    {
    }

    bool write(const QList<Table>& tables, QString* error);

private:
    struct TablePages {
        quint32 definition = 0;
        quint32 maps = 0;
    };

    // Keeps the first message, which is the closest to the cause, and returns false so that
    // callers can write `return fail(...)`.
    bool fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    bool writeTable(const QString& name, const QList<Field>& fields, const Table& table, bool system,
                    TablePages pages);
    bool writeCatalogue(const QList<Table>& tables, const QList<TablePages>& pages);
    void writeHeader();
    bool writeMaps(quint32 mapPage, const QList<quint32>& dataPages);
    bool writeDefinition(const QString& tableName, const QList<Field>& fields, bool system, TablePages pages,
                         qsizetype rowCount, qint64 nextAutoNumber);
    QByteArray columnEntry(const Field& field) const;
    std::optional<QByteArray> columnName(const QString& name) const;

    std::optional<QByteArray> encodeText(const QString& text, bool compressible, QString* reason) const;
    std::optional<QByteArray> encodeRow(const QList<Field>& fields, const Row& row, const QString& tableName);
    std::optional<QByteArray> encodeValue(const Field& field, const QVariant& value, QByteArray& fixedArea,
                                          QString* reason);
    QByteArray memoField(const QByteArray& data);
    QByteArray assembleRow(const QList<Field>& fields, const QByteArray& fixedArea,
                           const QList<QByteArray>& varValues, const QByteArray& nullMask) const;

    // A reference: the caller's options must live as long as the writer.
    const Options& m_options;
    // Has to be declared before m_file, which keeps a reference to it and is initialised from it;
    // members are initialised in the order of their declaration.
    const Format m_format;
    PageFile m_file;
    QString m_error;
};

bool DatabaseWriter::write(const QList<Table>& tables, QString* error)
{
    if (!m_file.open()) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    // Page 0 is the header, page 1 the maps of the catalogue, page 2 its definition.
    const quint32 header = m_file.reserve();
    const quint32 catalogueMaps = m_file.reserve();
    const quint32 catalogueDefinition = m_file.reserve();
    Q_ASSERT(header == 0 && catalogueDefinition == catalogueTablePage);
    Q_UNUSED(header);
    writeHeader();

    // Entry 0 belongs to the catalogue itself, so table i is at i + 1 throughout.
    QList<TablePages> pages{{catalogueDefinition, catalogueMaps}};
    // The catalogue's rows name the pages of every table: they are known before the tables are written.
    for (qsizetype i = 0; i < tables.size(); ++i)
        pages.append({m_file.reserve(), m_file.reserve()});
    bool ok = writeCatalogue(tables, pages);
    for (qsizetype i = 0; ok && i < tables.size(); ++i) {
        const Table& table = tables.at(i);
        QList<std::pair<QString, quint8>> columns;
        QList<bool> autoNumbers;
        for (const Column& column : table.columns) {
            columns.append({column.name, storedType(column.type)});
            // The auto-number flag is honoured for Long columns and dropped for other types.
            autoNumbers.append(column.autoNumber && column.type == Type::Long);
        }
        ok = writeTable(table.name, layOut(columns, autoNumbers), table, false, pages.at(i + 1));
    }
    // The file is closed on failure too, so that it can be removed below and no partial database
    // is left behind.
    const bool closed = m_file.close();
    if (ok && !closed)
        fail(QStringLiteral("écriture impossible : %1").arg(m_file.errorString()));
    if (!ok || !closed) {
        m_file.remove();
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

void DatabaseWriter::writeHeader()
{
    // All the fields up to the password and the date must be in place before the rc4 call at the
    // end, which scrambles the bytes they occupy.
    QByteArray page(m_format.pageSize, '\0');
    page[1] = 0x01;
    page.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
    page[0x14] = m_format.jet4 ? 0x01 : 0x00;
    if (!m_format.jet4)
        put16(page, 0x3A, generalSortOrder);
    put16(page, 0x3C, codePage1252);
    put32(page, 0x3E, m_options.encodingKey);

    QByteArray password(m_format.passwordSize, '\0');
    QString reason;
    const QByteArray typed = encodeText(m_options.password, false, &reason).value_or(QByteArray());
    // Both sides of the replacement have the same length, so the field keeps its size: a short
    // password is followed by zero bytes and a long one is cut.
    password.replace(0, qMin(typed.size(), password.size()), typed.left(password.size()));
    if (m_format.jet4) {
        put16(page, 0x6E, generalSortOrder);
        QByteArray date;
        appendDouble(date, creationDate);
        page.replace(0x72, 8, date);
        // Jet 4 masks the password with the whole days of the creation date.
        const auto mask = keyBytes(quint32(qint32(creationDate)));
        // The whole days, 45000, give the mask C8 AF 00 00, repeated every four bytes. The mask
        // depends on the date stored just above, so a reader can work it out from the header.
        for (int i = 0; i < password.size(); ++i)
            password[i] = char(quint8(password[i]) ^ mask[i % 4]);
    }
    page.replace(0x42, password.size(), password);
    // A fixed key, the same for every file and unrelated to the encoding key; it covers the bytes
    // from 0x18 up to 0x98 in Jet 4 and 0x96 in Jet 3.
    rc4(keyBytes(0x6B39DAC7), page.data() + 0x18, m_format.jet4 ? 128 : 126);
    m_file.write(0, page);
}

bool DatabaseWriter::writeCatalogue(const QList<Table>& tables, const QList<TablePages>& pages)
{
    // Only the columns readers look for; the type of an object 1 is a table,
    // and the flags mark the catalogue itself as a hidden system table.
    const QList<Field> fields = layOut({{QStringLiteral("Id"), LongType},
                                        {QStringLiteral("Name"), TextType},
                                        {QStringLiteral("Type"), IntegerType},
                                        {QStringLiteral("Flags"), LongType},
                                        {QStringLiteral("LvProp"), OleType}},
                                       {});
    Table catalogue;
    catalogue.name = QStringLiteral("MSysObjects");
    // The flags are cast to a signed number because encodeValue() checks the signed 32-bit range:
    // as an unsigned value, 0x80000002 would be refused.
    catalogue.rows.append({catalogueTablePage, catalogue.name, 1, qint32(0x80000002), QVariant()});
    // The Id of a table is the page of its definition, which is how a reader gets from a name to
    // the table.
    for (qsizetype i = 0; i < tables.size(); ++i)
        catalogue.rows.append({pages.at(i + 1).definition, tables.at(i).name, 1, 0, QVariant()});
    return writeTable(catalogue.name, fields, catalogue, true, pages.first());
}

bool DatabaseWriter::writeTable(const QString& name, const QList<Field>& fields, const Table& table,
                                bool system, TablePages pages)
{
    // Jet 3 stores the number of columns of a row in one byte, hence the limit of 255.
    if (fields.isEmpty() || fields.size() > 255)
        return fail(QStringLiteral("table %1 : nombre de colonnes impossible").arg(name));
    QList<quint32> dataPages;
    std::optional<DataPage> page;
    qint64 nextAutoNumber = 1;
    // dataPages.last() is the number of the page being filled, so this must run before a new
    // number is appended.
    auto flush = [&] {
        if (page && !page->isEmpty())
            m_file.write(dataPages.last(), page->bytes());
    };
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        const Row row = table.row(i);
        // May reserve and write memo pages on the way, which is why a table's data pages need not
        // have consecutive numbers.
        const std::optional<QByteArray> bytes = encodeRow(fields, row, name);
        if (!bytes)
            return false;
        if (bytes->size() > DataPage::room(m_format))
            return fail(
                QStringLiteral("table %1 : la ligne %2 ne tient pas dans une page").arg(name).arg(i + 1));
        if (!page || !page->fits(bytes->size())) {
            flush();
            // emplace() rebuilds the page in place; DataPage holds a reference and therefore
            // cannot be assigned.
            page.emplace(m_format, ownerBytes(pages.definition));
            dataPages.append(m_file.reserve());
        }
        page->add(*bytes);
        for (const Field& field : fields) {
            // The next number is one above the highest seen, whatever the order or the gaps: films
            // numbered up to 42 give 43. It stays at 1 for an empty table.
            if (field.autoNumber)
                nextAutoNumber = qMax(nextAutoNumber, row.value(field.number).toLongLong() + 1);
        }
    }
    flush();
    // These come last because the map needs the complete page list and the definition needs the
    // final counts. Write errors are only recorded along the way, so they are tested here, once
    // per table.
    return writeMaps(pages.maps, dataPages) &&
           writeDefinition(name, fields, system, pages, table.rowCount(), nextAutoNumber) && !m_file.failed();
}

// The usage map lists the table's data pages, one bit each from its first
// page on; the map of pages with free room is left empty.
bool DatabaseWriter::writeMaps(quint32 mapPage, const QList<quint32>& dataPages)
{
    // One zero byte for the kind of map, then four bytes for the first page; a table without rows
    // has nothing after them.
    QByteArray usage(5, '\0');
    if (!dataPages.isEmpty()) {
        const quint32 first = dataPages.first();
        put32(usage, 1, first);
        // Counts on ascending page numbers, which reserve() guarantees. Pages 8, 9 and 12 give a
        // first page of 8 and one byte of bits, 0x13.
        usage.resize(5 + (dataPages.last() - first) / 8 + 1, '\0');
        for (quint32 dataPage : dataPages) {
            const quint32 bit = dataPage - first;
            usage[5 + bit / 8] = char(quint8(usage[5 + bit / 8]) | (1u << (bit % 8)));
        }
    }
    const QByteArray freeRoom(6, '\0');
    DataPage page(m_format, ownerBytes(0));
    // The 2 stands for the second row's offset entry; fits() adds the first. In Jet 4 this leaves
    // 4067 bytes of bits, a span of 32536 pages from first to last, including memo pages that lie
    // between.
    if (!page.fits(usage.size() + freeRoom.size() + 2))
        return fail(QStringLiteral("table trop grande pour une seule page de carte (%1 pages)")
                        .arg(dataPages.size()));
    // The order matters: the definition refers to the usage map as row 0 of this page and to the
    // free-room map as row 1.
    page.add(usage);
    page.add(freeRoom);
    m_file.write(mapPage, page.bytes());
    return true;
}

bool DatabaseWriter::writeDefinition(const QString& tableName, const QList<Field>& fields, bool system,
                                     TablePages pages, qsizetype rowCount, qint64 nextAutoNumber)
{
    QByteArray definition(m_format.tdefHeaderSize, '\0');
    definition[0] = 0x02;
    definition[1] = 0x01;
    // The fixed part has the same fields in both formats at different places, so the positions
    // below are counted from `block` and `typeAt`.
    const int block = m_format.jet4 ? 16 : 12; // where the row count is
    put32(definition, block, quint32(rowCount));
    bool hasAutoNumber = false;
    for (const Field& field : fields)
        hasAutoNumber = hasAutoNumber || field.autoNumber;
    put32(definition, block + 4, hasAutoNumber ? quint32(nextAutoNumber) : 0);
    if (m_format.jet4)
        definition[24] = hasAutoNumber ? 0x01 : 0x00;
    const int typeAt = m_format.jet4 ? 40 : 20;
    definition[typeAt] = char(system ? 0x53 : 0x4E);
    put16(definition, typeAt + 1, quint32(fields.size()));
    put16(definition, typeAt + 3, quint32(varCount(fields)));
    put16(definition, typeAt + 5, quint32(fields.size()));
    // No index: num_idx and num_real_idx stay 0.
    put32(definition, typeAt + 15, pages.maps << 8);
    // Row addresses again: with the maps on page 4 the two values are 0x400 and 0x401.
    put32(definition, typeAt + 19, (pages.maps << 8) | 1);
    for (const Field& field : fields)
        definition.append(columnEntry(field));
    // Names follow after the entries of all columns, in the same order, so they need a loop of
    // their own.
    for (const Field& field : fields) {
        const std::optional<QByteArray> name = columnName(field.name);
        if (!name)
            return fail(QStringLiteral("table %1 : nom de colonne %2 impossible").arg(tableName, field.name));
        definition.append(*name);
    }
    if (definition.size() > m_format.pageSize)
        return fail(QStringLiteral("table %1 : définition trop longue pour une page").arg(tableName));
    // The stored length leaves out the first eight bytes, so it can be set only once the names
    // have been added.
    put32(definition, 8, quint32(definition.size() - 8));
    if (m_format.jet4) {
        put16(definition, 2, quint32(m_format.pageSize - definition.size() - 8));
    } else {
        definition[2] = 'V';
        definition[3] = 'C';
    }
    m_file.write(pages.definition, definition);
    return true;
}

QByteArray DatabaseWriter::columnEntry(const Field& field) const
{
    QByteArray entry(m_format.columnEntrySize, '\0');
    const bool text = field.type == TextType || field.type == MemoType;
    quint8 flags = nullable | (field.fixed ? fixedLength : 0) | (field.autoNumber ? autoLong : 0);
    // Memo and OLE columns keep a length of 0, as their size is not bounded here, and a Boolean
    // declares 1 although it has no bytes in the row.
    int length = field.fixedSize;
    if (field.type == TextType)
        length = m_format.jet4 ? 2 * maxTextCharacters : maxTextCharacters;
    else if (field.type == BooleanType)
        length = 1;
    entry[0] = char(field.type);
    if (m_format.jet4) {
        put16(entry, 5, quint32(field.number));
        put16(entry, 7, quint32(field.varIndex));
        put16(entry, 9, quint32(field.number));
        if (text)
            put16(entry, 11, generalSortOrder);
        entry[15] = char(flags);
        entry[16] = char(text && m_options.compressedText ? 0x01 : 0x00);
        put16(entry, 21, quint32(field.fixedOffset));
        put16(entry, 23, quint32(length));
    } else {
        put16(entry, 1, quint32(field.number));
        put16(entry, 3, quint32(field.varIndex));
        put16(entry, 5, quint32(field.number));
        if (text) {
            put16(entry, 7, generalSortOrder);
            put16(entry, 9, codePage1252);
        }
        entry[13] = char(flags);
        put16(entry, 14, quint32(field.fixedOffset));
        put16(entry, 16, quint32(length));
    }
    return entry;
}

// Names are in the file's text encoding, never compressed.
std::optional<QByteArray> DatabaseWriter::columnName(const QString& name) const
{
    QString reason;
    const std::optional<QByteArray> bytes = encodeText(name, false, &reason);
    // The limit is in bytes because Jet 3 stores the length in one: that allows 255 characters
    // there and 127 in Jet 4. "Numéro" is stored as 06 and 6 bytes in Jet 3, as 0C 00 and 12 bytes
    // in Jet 4.
    if (!bytes || bytes->size() > 255)
        return std::nullopt;
    QByteArray entry;
    if (m_format.jet4)
        append16(entry, quint32(bytes->size()));
    else
        entry.append(char(bytes->size()));
    return entry + *bytes;
}

// Fails only in Jet 3, on a character outside code page 1252, and then fills in `reason`, which
// must not be null. In Jet 4 a text that cannot be compressed, or gains nothing by it, is stored
// as plain UCS-2.
std::optional<QByteArray> DatabaseWriter::encodeText(const QString& text, bool compressible,
                                                     QString* reason) const
{
    if (m_format.jet4) {
        if (compressible && m_options.compressedText) {
            const QByteArray compressed = compressedUcs2(text);
            if (!compressed.isEmpty())
                return compressed;
        }
        return ucs2(text);
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const std::optional<char> byte = toCp1252(c.unicode());
        if (!byte) {
            *reason = QStringLiteral("le caractère U+%1 n'existe pas dans le code 1252 d'un fichier Jet 3")
                          .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            return std::nullopt;
        }
        bytes.append(*byte);
    }
    return bytes;
}

std::optional<QByteArray> DatabaseWriter::encodeRow(const QList<Field>& fields, const Row& row,
                                                    const QString& tableName)
{
    // A row with too few values is accepted, the missing ones being null; one with too many is an
    // error in the fixture.
    if (row.size() > fields.size()) {
        fail(QStringLiteral("table %1 : ligne de %2 valeurs pour %3 colonnes")
                 .arg(tableName)
                 .arg(row.size())
                 .arg(fields.size()));
        return std::nullopt;
    }
    QByteArray fixedArea(fixedAreaSize(fields), '\0');
    QList<QByteArray> varValues(varCount(fields));
    // One bit per column, rounded up to whole bytes, so 13 columns take 2. A set bit means that
    // the value is present.
    QByteArray nullMask((fields.size() + 7) / 8, '\0');
    for (const Field& field : fields) {
        const QVariant value = row.value(field.number);
        // A Yes/No value lives in the null mask itself.
        const bool present = field.type == BooleanType ? value.toBool() : !value.isNull();
        // A skipped column leaves zeros in the fixed area or an empty variable value. Only its
        // clear mask bit tells it from a real 0 or an empty string.
        if (!present)
            continue;
        nullMask[field.number / 8] = char(quint8(nullMask[field.number / 8]) | (1u << (field.number % 8)));
        if (field.type == BooleanType)
            continue;
        QString reason;
        const std::optional<QByteArray> bytes = encodeValue(field, value, fixedArea, &reason);
        if (!bytes) {
            fail(QStringLiteral("table %1, colonne %2 : %3").arg(tableName, field.name, reason));
            return std::nullopt;
        }
        if (!field.fixed)
            varValues[field.varIndex] = *bytes;
    }
    return assembleRow(fields, fixedArea, varValues, nullMask);
}

double daysSince1899(const QDateTime& dateTime)
{
    static const QDate origin(1899, 12, 30);
    // The integer division drops the milliseconds. 18:30 on the origin day gives 66600 / 86400,
    // about 0.7708.
    return double(origin.daysTo(dateTime.date())) + dateTime.time().msecsSinceStartOfDay() / 1000 / 86400.0;
}

// A fixed value is written into the fixed area; a variable one is returned.
std::optional<QByteArray> DatabaseWriter::encodeValue(const Field& field, const QVariant& value,
                                                      QByteArray& fixedArea, QString* reason)
{
    QByteArray bytes;
    bool ok = true;
    switch (field.type) {
    case TextType: {
        const QString text = value.toString();
        // Counted in UTF-16 units before encoding, so the limit is the same for both formats and
        // with or without compression.
        if (text.size() > maxTextCharacters) {
            *reason = QStringLiteral("texte de plus de %1 caractères").arg(maxTextCharacters);
            return std::nullopt;
        }
        return encodeText(text, true, reason);
    }
    case MemoType: {
        const QString text = value.toString();
        const std::optional<QByteArray> data = encodeText(text, text.size() <= compressibleMemoLimit, reason);
        if (!data)
            return std::nullopt;
        return memoField(*data);
    }
    case LongType:
    case IntegerType: {
        const qlonglong number = value.toLongLong(&ok);
        const qlonglong limit = field.type == LongType ? 0x7FFFFFFFLL : 0x7FFFLL;
        // The lower bound is one further from zero than the upper: an Integer goes from -32768 to
        // 32767. The check must come before the narrowing below, which would silently drop the
        // high bits.
        ok = ok && number >= -limit - 1 && number <= limit;
        if (field.type == LongType)
            append32(bytes, quint32(number));
        else
            append16(bytes, quint32(number));
        break;
    }
    case DoubleType:
        appendDouble(bytes, value.toDouble(&ok));
        break;
    case DateTimeType: {
        const QDateTime dateTime = value.toDateTime();
        // Days before the origin would be negative, and such dates are refused here.
        ok = dateTime.isValid() && dateTime.date() >= QDate(1899, 12, 30);
        appendDouble(bytes, ok ? daysSince1899(dateTime) : 0.0);
        break;
    }
    default:
        ok = false;
    }
    if (!ok) {
        *reason = QStringLiteral("valeur impossible : %1").arg(value.toString());
        return std::nullopt;
    }
    // The bytes are exactly as long as the field, so the replacement does not shift the columns
    // after it.
    fixedArea.replace(field.fixedOffset, bytes.size(), bytes);
    return bytes;
}

// A memo's 12-byte header in the row: its length and where it is: in the row
// after the header, in a row of its own long-value page, or in a chain of
// such pages, each row starting with the address of the next one.
QByteArray DatabaseWriter::memoField(const QByteArray& data)
{
    QByteArray field;
    const QByteArray lval("LVAL");
    const int room = DataPage::room(m_format);
    if (data.size() <= inlineMemoLimit) {
        // The top bits of the length say where the data is: 0x80000000 for inside the row,
        // 0x40000000 for a single page, neither for a chain.
        append32(field, quint32(data.size()) | 0x80000000u);
        append32(field, 0);
        append32(field, 0);
        return field + data;
    }
    // Compares with the room of an empty page, so the single row is certain to fit.
    if (data.size() <= room) {
        const quint32 page = m_file.reserve();
        DataPage lvalPage(m_format, lval);
        lvalPage.add(data);
        m_file.write(page, lvalPage.bytes());
        append32(field, quint32(data.size()) | 0x40000000u);
        append32(field, page << 8);
        append32(field, 0);
        return field;
    }
    // Each row of a chain gives up four bytes to the address of the next: in Jet 4, 6000 bytes are
    // split into 4076 and 1924.
    const int chunk = room - 4;
    QList<quint32> pages;
    // All the pages are reserved first, because each row has to name the page that follows it; the
    // last one gets 0.
    for (qsizetype at = 0; at < data.size(); at += chunk)
        pages.append(m_file.reserve());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QByteArray row;
        append32(row, i + 1 < pages.size() ? pages.at(i + 1) << 8 : 0);
        row.append(data.mid(i * chunk, chunk));
        DataPage lvalPage(m_format, lval);
        lvalPage.add(row);
        m_file.write(pages.at(i), lvalPage.bytes());
    }
    append32(field, quint32(data.size()));
    append32(field, pages.first() << 8);
    append32(field, 0);
    return field;
}

// Jet 4: column count, fixed area, variable values, then from the end
// backwards: null mask, variable count, each value's offset, end of data.
// Jet 3 has one-byte offsets, so a row of 256 bytes or more also holds a jump
// table: for each 256-byte step, the first column whose offset passes it.
QByteArray DatabaseWriter::assembleRow(const QList<Field>& fields, const QByteArray& fixedArea,
                                       const QList<QByteArray>& varValues, const QByteArray& nullMask) const
{
    QByteArray row;
    if (m_format.jet4)
        append16(row, quint32(fields.size()));
    else
        row.append(char(fields.size()));
    row.append(fixedArea);
    QList<int> offsets;
    // Offsets are counted from the start of the row, column count included. A null or empty value
    // adds no bytes, so its offset equals the next one.
    for (const QByteArray& value : varValues) {
        offsets.append(int(row.size()));
        row.append(value);
    }
    const int end = int(row.size());
    offsets.append(end);
    const int count = int(varValues.size());
    // Without variable columns the row has neither offsets nor a count, only the mask.
    if (count == 0)
        return row + nullMask;
    if (m_format.jet4) {
        // For a Long 5 and the plain text "ab" the row is 02 00, 05 00 00 00, 61 00 62 00, then 0A
        // 00 (end), 06 00 (offset), 01 00 (count) and the mask 03.
        for (qsizetype i = offsets.size() - 1; i >= 0; --i)
            append16(row, quint32(offsets.at(i)));
        append16(row, quint32(count));
        return row + nullMask;
    }
    const int base = end + (count + 1) + 1 + int(nullMask.size());
    int jumps = 0;
    // The jump bytes lengthen the row themselves and may call for another one, so the count is
    // repeated until it settles. A base of 256 needs none; 257 gives one jump and a row of 258
    // bytes.
    while ((base + jumps - 1) / 256 != jumps)
        jumps = (base + jumps - 1) / 256;
    // Just the low byte is kept: 300 is stored as 44, and the jump table gives back the missing
    // 256.
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        row.append(char(offsets.at(i) & 0xFF));
    for (int j = jumps - 1; j >= 0; --j) {
        const int step = (j + 1) * 256;
        char first = char(0xFF); // a last jump past the end of the data
        for (int i = 0; i < offsets.size() && step <= end; ++i) {
            // With offsets 5, 100, 300 and an end of 320, the step of 256 is first reached at
            // index 2. The end itself is in the list, so a step within the data does find an
            // entry.
            if (offsets.at(i) >= step) {
                first = char(i);
                break;
            }
        }
        row.append(first);
    }
    row.append(char(count));
    return row + nullMask;
}

} // namespace

bool writeDatabase(const QString& path, const QList<Table>& tables, const Options& options, QString* error)
{
    // Refused before the writer opens the path, since opening would empty a file that is already
    // there.
    if (options.version == Version::Jet3 && options.compressedText) {
        if (error)
            *error = QStringLiteral("le texte compressé n'existe qu'en Jet 4");
        return false;
    }
    DatabaseWriter writer(path, options);
    return writer.write(tables, error);
}

} // namespace Jet
