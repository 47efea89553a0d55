/*
 * Runs mdbtools programs on a database file and compares what they print with text built from the
 * Table values the file should hold. checkWithMdbtools asks for the version, then the table names,
 * then one export per table, and stops at the first mismatch. mdbExportArguments and exportedValue
 * are two halves of one format: a change to the null mark, the escapes or the date pattern in one
 * has to be made in the other. Failures travel up as false, with a message in the caller's string
 * if it gave one.
 */
#include "jet/MdbtoolsCheck.h"

#include <QDateTime>
#include <QProcess>

namespace Jet
{
namespace
{

constexpr int timeoutMs = 300000;
// Used on both sides, as the argument of -0 and in the expected text. A real text holding these
// two characters cannot be taken for it, since escaped() doubles its backslash.
const QString nullText = QStringLiteral("\\N");

// Always returns false, so that a caller can set the message and leave in one return statement.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Runs one of mdbtools' programs; anything on its error output is a failure,
// since a sound file makes them print nothing there.
bool run(const QString& program, const QStringList& arguments, QByteArray* output, QString* error)
{
    // On success the output is replaced, not appended to; on failure it is left as it was.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mdb-export reads the table name in the locale's encoding, and the
    // output encoding follows the environment.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Values inherited from the user's shell would change the encoding of the output, and the byte
    // comparison would then depend on the machine.
    environment.remove(QStringLiteral("MDBICONV"));
    environment.remove(QStringLiteral("MDB_JET3_CHARSET"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return fail(error, QStringLiteral("%1 ne démarre pas : %2").arg(program, process.errorString()));
    // QProcess goes on collecting both output channels during this wait, so a large export does
    // not block on a full pipe.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // program still runs.
        process.waitForFinished();
        return fail(error, QStringLiteral("%1 ne finit pas").arg(program));
    }
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !errors.isEmpty()) {
        return fail(error, QStringLiteral("%1 %2 : code %3, %4")
                               .arg(program, arguments.join(QLatin1Char(' ')))
                               .arg(process.exitCode())
                               .arg(QString::fromUtf8(errors).trimmed()));
    }
    *output = process.readAllStandardOutput();
    return true;
}

QString escaped(const QString& text)
{
    // One pass over the characters, so a backslash written for an escape is not escaped again: a
    // tab becomes backslash and t, while a backslash followed by t becomes two backslashes and t.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString exportedValue(Type type, const QVariant& value)
{
    // Comes before the null test because a null Yes/No is expected as 0, not as the null mark.
    if (type == Type::Boolean)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isNull())
        return nullText;
    switch (type) {
    case Type::Text:
    case Type::Memo: {
        const QString text = value.toString();
        return text.isEmpty() ? nullText : escaped(text);
    }
    case Type::Long:
        // Narrowed to the width of the column, as is Integer below: 70000 in an Integer column is
        // expected as 4464, that is 70000 - 65536.
        return QString::number(qint32(value.toLongLong()));
    case Type::Integer:
        return QString::number(qint16(value.toLongLong()));
    case Type::Double:
        // Sixteen significant digits keep 0.1 as 0.1; with seventeen it would be
        // 0.10000000000000001.
        return QString::asprintf("%.16g", value.toDouble());
    case Type::DateTime:
        // The same pattern as the -T argument in mdbExportArguments.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Type::Boolean:
        break;
    }
    return {};
}

QByteArray exportedRow(const Table& table, const Row& row)
{
    QStringList values;
    // The columns set the number of values. value(i) gives an invalid QVariant past the end of a
    // short row, which then compares as null, or as 0 for a Yes/No.
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        values.append(exportedValue(table.columns.at(i).type, row.value(i)));
    return values.join(QLatin1Char('\t')).toUtf8() + '\n';
}

QString firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> expectedLines = expected.split('\n');
    const QList<QByteArray> actualLines = actual.split('\n');
    // Goes to the end of the longer side; a line the other side lacks reads as empty.
    for (qsizetype i = 0; i < qMax(expectedLines.size(), actualLines.size()); ++i) {
        const QByteArray want = expectedLines.value(i);
        const QByteArray got = actualLines.value(i);
        if (want != got) {
            return QStringLiteral("ligne %1 : attendu « %2 », lu « %3 »")
                .arg(i + 1)
                .arg(QString::fromUtf8(want.left(300)), QString::fromUtf8(got.left(300)));
        }
    }
    // Reached when the two differ only in line feeds at the end, as "a" and "a\n" do: the missing
    // last piece reads as empty and equals the one present.
    return QStringLiteral("contenu différent");
}

} // namespace

QStringList mdbExportArguments()
{
    return {QStringLiteral("-d"), QStringLiteral("\\t"),
            QStringLiteral("-R"), QStringLiteral("\\n"),
            QStringLiteral("-Q"), QStringLiteral("-e"),
            QStringLiteral("-0"), nullText,
            QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
            QStringLiteral("-b"), QStringLiteral("strip")};
}

QByteArray expectedExport(const Table& table)
{
    QStringList names;
    for (const Column& column : table.columns)
        names.append(column.name);
    QByteArray bytes = names.join(QLatin1Char('\t')).toUtf8() + '\n';
    // A generated table makes its rows again here, so makeRow has to return the same row for the
    // same index as when the file was written.
    for (qsizetype i = 0; i < table.rowCount(); ++i)
        bytes += exportedRow(table, table.row(i));
    return bytes;
}

bool checkWithMdbtools(const QString& path, Version version, const QList<Table>& expected, QString* error)
{
    QByteArray output;
    if (!run(QStringLiteral("mdb-ver"), {path}, &output, error))
        return false;
    const QByteArray wantedVersion = version == Version::Jet3 ? "JET3\n" : "JET4\n";
    if (output != wantedVersion)
        return fail(error, QStringLiteral("mdb-ver : %1").arg(QString::fromUtf8(output).trimmed()));

    if (!run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}, &output, error))
        return false;
    QStringList names;
    for (const Table& table : expected)
        names.append(table.name);
    // The empty piece after the last line feed is dropped. The lists are then compared in order,
    // so the same tables in another order fail.
    const QStringList listed = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (listed != names) {
        return fail(error, QStringLiteral("mdb-tables : %1 au lieu de %2")
                               .arg(listed.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
    }

    for (const Table& table : expected) {
        if (!run(QStringLiteral("mdb-export"), mdbExportArguments() << path << table.name, &output, error))
            return false;
        const QByteArray wanted = expectedExport(table);
        if (output != wanted)
            return fail(error,
                        QStringLiteral("mdb-export %1, %2").arg(table.name, firstDifference(wanted, output)));
    }
    return true;
}

} // namespace Jet
