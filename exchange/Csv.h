#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Comma-separated values as spreadsheets write and read them (RFC 4180):
// a field holding a separator (comma, semicolon, tab), a quote or a line
// break is put between quotes, and its quotes are doubled.
namespace Csv
{

// One record of fields separated by commas, ended by CR LF.
QString record(const QStringList& fields);

// The text of a file: UTF-16 when it starts with its byte-order mark, UTF-8
// when the bytes are valid UTF-8 (a byte-order mark is dropped), Windows-1252
// otherwise.
QString decode(const QByteArray& bytes);

// Whether the bytes are not text at all (a picture, an archive...): they hold
// NUL bytes without being UTF-16.
bool isBinary(const QByteArray& bytes);

// Reads the records of a text one after the other. The separator is the one
// a spreadsheet's "sep=;" first line names, else the one of comma, semicolon
// and tab that the first line holding anything uses most (comma when none).
class Reader
{
public:
    struct Record {
        int line = 0; // where the record starts in the file, counted from 1
        QStringList fields;
        // A quoted field never closed: the record ends with its line, and
        // reading goes on with the next one.
        bool unterminatedQuote = false;
    };

    explicit Reader(QString text);

    QChar separator() const { return m_separator; }
    // The next record that holds more than blanks; false at the end of the text.
    bool next(Record& record);
    qsizetype position() const { return m_position; }
    qsizetype size() const { return m_text.size(); }

private:
    void readRecord(Record& record);
    QString readQuoted(Record& record);
    QString unclosed(Record& record, qsizetype start, int line);
    QString readPlain();
    bool atFieldEnd() const;
    bool atLineEnd() const;
    void skipLineEnd();
    void skipSeparatorLine();

    QString m_text;
    QChar m_separator;
    qsizetype m_position = 0;
    int m_line = 1;
};

} // namespace Csv
