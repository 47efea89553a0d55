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

// The text of a file: UTF-8 when the bytes are valid UTF-8 (a byte-order mark
// is dropped), Windows-1252 otherwise.
QString decode(const QByteArray& bytes);

// Reads the records of a text one after the other. The separator is the one
// of comma, semicolon and tab that the first line uses most (comma when none).
class Reader
{
public:
    struct Record {
        int line = 0; // where the record starts in the file, counted from 1
        QStringList fields;
        bool unterminatedQuote = false; // a quoted field ran to the end of the text
    };

    explicit Reader(QString text);

    QChar separator() const { return m_separator; }
    // The next record that holds anything; false at the end of the text.
    bool next(Record& record);
    qsizetype position() const { return m_position; }
    qsizetype size() const { return m_text.size(); }

private:
    void readRecord(Record& record);
    QString readQuoted(Record& record);
    QString readPlain();
    bool atLineEnd() const;
    void skipLineEnd();

    QString m_text;
    QChar m_separator;
    qsizetype m_position = 0;
    int m_line = 1;
};

} // namespace Csv
