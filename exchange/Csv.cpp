#include "exchange/Csv.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace Csv
{

namespace
{

constexpr QChar quote = QLatin1Char('"');
constexpr QChar comma = QLatin1Char(',');
constexpr QChar carriageReturn = QLatin1Char('\r');
constexpr QChar lineFeed = QLatin1Char('\n');

// Semicolons and tabs are quoted too: a reader that guesses the separator
// from the first line must find only commas there.
QString field(const QString& value)
{
    const bool needsQuotes = std::ranges::any_of(value, [](QChar c) {
        return c == comma || c == quote || c == carriageReturn || c == lineFeed || c == QLatin1Char(';') ||
               c == QLatin1Char('\t');
    });
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(quote, QLatin1String("\"\""));
    return quote + quoted + quote;
}

// Windows-1252 where it differs from Latin-1: the bytes 0x80 to 0x9F. The
// five bytes the code page leaves unassigned keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    std::ranges::transform(bytes, text.begin(), [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return QChar(code >= 0x80 && code < 0xA0 ? windows1252High.at(code - 0x80) : char16_t{code});
    });
    return text;
}

// The separator used most often on the first line, outside quotes.
QChar firstLineSeparator(const QString& text)
{
    constexpr std::array candidates{QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    std::array<int, candidates.size()> counts{};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == quote)
            quoted = !quoted;
        else if (!quoted && (c == carriageReturn || c == lineFeed))
            break;
        else if (!quoted)
            for (size_t i = 0; i < candidates.size(); ++i)
                counts.at(i) += c == candidates.at(i) ? 1 : 0;
    }
    const auto most = std::ranges::max_element(counts);
    return *most == 0 ? comma : candidates.at(static_cast<size_t>(most - counts.begin()));
}

// Line breaks inside a piece of text: CR LF, LF or a lone CR each count once.
int lineBreaks(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == lineFeed ||
            (text[i] == carriageReturn && (i + 1 == text.size() || text[i + 1] != lineFeed)))
            ++count;
    }
    return count;
}

} // namespace

QString record(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& value : fields)
        written << field(value);
    return written.join(comma) + QLatin1String("\r\n");
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

Reader::Reader(QString text) : m_text(std::move(text)), m_separator(firstLineSeparator(m_text)) {}

bool Reader::next(Record& record)
{
    while (m_position < m_text.size()) {
        readRecord(record);
        if (std::ranges::any_of(record.fields, [](const QString& value) { return !value.isEmpty(); }))
            return true;
    }
    return false;
}

void Reader::readRecord(Record& record)
{
    record.line = m_line;
    record.fields.clear();
    record.unterminatedQuote = false;
    for (;;) {
        const bool quoted = m_position < m_text.size() && m_text.at(m_position) == quote;
        record.fields << (quoted ? readQuoted(record) : readPlain());
        if (m_position < m_text.size() && m_text.at(m_position) == m_separator) {
            ++m_position;
            continue;
        }
        skipLineEnd();
        return;
    }
}

QString Reader::readQuoted(Record& record)
{
    QString value;
    ++m_position;
    for (;;) {
        const qsizetype closing = m_text.indexOf(quote, m_position);
        const qsizetype end = closing < 0 ? m_text.size() : closing;
        const QStringView piece = QStringView(m_text).sliced(m_position, end - m_position);
        value += piece;
        m_line += lineBreaks(piece);
        if (closing < 0) {
            m_position = m_text.size();
            record.unterminatedQuote = true;
            return value;
        }
        m_position = closing + 1;
        if (m_position < m_text.size() && m_text.at(m_position) == quote) {
            value += quote;
            ++m_position;
            continue;
        }
        // Spreadsheets write nothing after the closing quote; whatever stands
        // there before the next separator is kept rather than lost.
        return value + readPlain();
    }
}

QString Reader::readPlain()
{
    const qsizetype start = m_position;
    while (m_position < m_text.size() && m_text.at(m_position) != m_separator && !atLineEnd())
        ++m_position;
    return m_text.sliced(start, m_position - start);
}

bool Reader::atLineEnd() const
{
    const QChar c = m_text.at(m_position);
    return c == carriageReturn || c == lineFeed;
}

void Reader::skipLineEnd()
{
    if (m_position >= m_text.size())
        return;
    if (m_text.at(m_position) == carriageReturn)
        ++m_position;
    if (m_position < m_text.size() && m_text.at(m_position) == lineFeed)
        ++m_position;
    ++m_line;
}

} // namespace Csv
