#pragma once

// What the Access reader (pelirex-lecteur-access) writes on its standard
// output, read back by AccessReader. Every frame is one tag byte, a 32-bit
// little-endian payload length and the payload.
//
//   'V' the file's Jet version number (text)
//   'N' the name of a user table of the file (UTF-8)
//   'T' a table read in full follows: its name
//   'C' one column of that table: its mdbtools type (one byte), then its name
//   'R' one row: for each column a 32-bit length (0xFFFFFFFF: no value) and the bytes
//   'E' end of the table
//   'F' the file could not be read: a stage word ("ouverture", "catalogue", "table")
//   'Z' end of the output; a reader that stopped before it did not finish
namespace AccessFrames
{

inline constexpr char magic[] = "PLXACCES1\n";
inline constexpr unsigned nullLength = 0xFFFFFFFFu;

enum Tag : char {
    Version = 'V',
    UserTable = 'N',
    TableStart = 'T',
    Column = 'C',
    Row = 'R',
    TableEnd = 'E',
    Failure = 'F',
    End = 'Z',
};

} // namespace AccessFrames

namespace AccessFrames
{

// The column types of mdbtools that the program tells apart.
enum ColumnType : unsigned char {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Money = 0x05,
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
    ReplicationId = 0x0f,
    Numeric = 0x10,
    Complex = 0x12,
};

} // namespace AccessFrames
