#include "exchange/Csv.h"

#include <QRegularExpression>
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
// from the first line must find only commas there; so is a value that a
// reader would take for a "sep=" line.
QString field(const QString& value)
{
    const bool needsQuotes =
        value.startsWith(QLatin1String("sep=")) || std::ranges::any_of(value, [](QChar c) {
            return c == comma || c == quote || c == carriageReturn || c == lineFeed ||
                   c == QLatin1Char(';') || c == QLatin1Char('\t');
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

// "sep=;", the line a spreadsheet writes first to name its separator.
const QRegularExpression separatorLine(QStringLiteral("^sep=(.)[ \\t]*(\\r\\n|\\n|\\r|$)"));

bool blank(QStringView text)
{
    return text.trimmed().isEmpty();
}

// The separator named by a "sep=" line, else the one used most often on the
// first line holding anything, outside quotes.
QChar firstLineSeparator(const QString& text)
{
    const QRegularExpressionMatch named = separatorLine.match(text);
    if (named.hasMatch())
        return named.captured(1).at(0);
    constexpr std::array candidates{QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    std::array<int, candidates.size()> counts{};
    bool quoted = false;
    bool started = false;
    for (const QChar c : text) {
        if (!started && (c.isSpace() || c == carriageReturn || c == lineFeed))
            continue;
        started = true;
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

bool hasUtf16Mark(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString decode(const QByteArray& bytes)
{
    if (hasUtf16Mark(bytes)) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16(bytes.sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

bool isBinary(const QByteArray& bytes)
{
    return !hasUtf16Mark(bytes) && bytes.contains('\0');
}

Reader::Reader(QString text) : m_text(std::move(text)), m_separator(firstLineSeparator(m_text))
{
    skipSeparatorLine();
}

void Reader::skipSeparatorLine()
{
    const QRegularExpressionMatch named = separatorLine.match(m_text);
    if (!named.hasMatch())
        return;
    m_position = named.capturedEnd();
    m_line = named.capturedLength(2) > 0 ? 2 : 1;
}

bool Reader::next(Record& record)
{
    while (m_position < m_text.size()) {
        readRecord(record);
        if (!std::ranges::all_of(record.fields, [](const QString& value) { return blank(value); }))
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
    const qsizetype quoteStart = m_position++;
    const int quoteLine = m_line;
    for (;;) {
        const qsizetype closing = m_text.indexOf(quote, m_position);
        const qsizetype end = closing < 0 ? m_text.size() : closing;
        const QStringView piece = QStringView(m_text).sliced(m_position, end - m_position);
        value += piece;
        m_line += lineBreaks(piece);
        if (closing < 0)
            return unclosed(record, quoteStart, quoteLine);
        m_position = closing + 1;
        if (m_position < m_text.size() && m_text.at(m_position) == quote) {
            value += quote;
            ++m_position;
            continue;
        }
        // A quote that only a later line closes, with text behind the closing
        // one, was a stray quote: the lines between are records of their own.
        if (m_line != quoteLine && !atFieldEnd())
            return unclosed(record, quoteStart, quoteLine);
        // Spreadsheets write nothing after the closing quote; whatever stands
        // there before the next separator is kept rather than lost.
        return value + readPlain();
    }
}

// The quote opened at start is never closed: taken as a stray quote whose
// record ends with its line, so that the lines after it are still read.
QString Reader::unclosed(Record& record, qsizetype start, int line)
{
    record.unterminatedQuote = true;
    m_position = start + 1;
    m_line = line;
    const qsizetype begin = m_position;
    while (m_position < m_text.size() && !atLineEnd())
        ++m_position;
    return m_text.sliced(begin, m_position - begin);
}

QString Reader::readPlain()
{
    const qsizetype start = m_position;
    while (m_position < m_text.size() && m_text.at(m_position) != m_separator && !atLineEnd())
        ++m_position;
    return m_text.sliced(start, m_position - start);
}

bool Reader::atFieldEnd() const
{
    return m_position >= m_text.size() || m_text.at(m_position) == m_separator || atLineEnd();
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
