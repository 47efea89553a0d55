#include "exchange/WebPage.h"

#include "services/DataGrid.h"
#include "store/FilmLoans.h"
#include "store/sqlite/SqlFunctions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QTableView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace WebPage
{

namespace
{

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/exchange/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hashSource(const QByteArray& text)
{
    return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() + '\'';
}

// A JSON string that can sit inside a script element: "<", ">" and "&" are
// escaped so that no "</script>" or "<!--" can appear, and the line and
// paragraph separators so that older parsers take it whole. Most values need
// no escape at all and go in as they are.
void appendJson(QByteArray& out, std::string_view utf8)
{
    out += '"';
    size_t copied = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool special =
            byte < 0x20 || byte == '"' || byte == '\\' || byte == '<' || byte == '>' || byte == '&';
        // U+2028 and U+2029 in UTF-8.
        const std::string_view next = utf8.substr(i, 3);
        const bool separator = byte == 0xE2 && (next == "\xE2\x80\xA8" || next == "\xE2\x80\xA9");
        if (!special && !separator)
            continue;
        out.append(utf8.data() + copied, static_cast<qsizetype>(i - copied));
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            const unsigned code = separator ? (next.back() == '\xA8' ? 0x2028u : 0x2029u) : byte;
            out += "\\u" + QByteArray::number(code, 16).rightJustified(4, '0');
            i += separator ? 2 : 0;
        }
        copied = i + 1;
    }
    out.append(utf8.data() + copied, static_cast<qsizetype>(utf8.size() - copied));
    out += '"';
}

void appendNumber(QByteArray& out, int number)
{
    std::array<char, 12> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), end - digits.data());
}

void appendJsonOrNull(QByteArray& out, const QString& text)
{
    if (text.isNull()) {
        out += "null";
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    appendJson(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// What upper(value) LIKE pattern compares on the catalogue's connections,
// SQLite reading a text up to its first NUL; 1 when that is the value itself.
// A missing value is null: LIKE finds it with no pattern, not even "%".
void appendFold(QByteArray& out, const QString& value)
{
    if (value.isNull()) {
        out += "null";
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    const std::string upper = upperText(std::string_view(utf8.constData(), std::strlen(utf8.constData())));
    if (!value.isEmpty() && upper == std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))
        out += '1';
    else
        appendJson(out, upper);
}

// One column of the grid: its values, written once each as a table with an
// index per row when they repeat enough, and for a searched column what the
// search compares and the column's order.
class FieldWriter
{
public:
    explicit FieldWriter(QByteArray& out) : m_out(out) {}

    void write(const QString& name, const std::vector<QString>& values, bool visible,
               const std::vector<int>* order)
    {
        findRepeats(values);
        m_out += "{\"nom\":";
        appendJsonOrNull(m_out, name);
        m_out += visible ? ",\"visible\":true" : ",\"visible\":false";
        if (m_tabled) {
            m_out += ",\"valeurs\":";
            appendList(m_firstRows.size(),
                       [&](size_t i) { appendJsonOrNull(m_out, values[m_firstRows[i]]); });
        }
        m_out += ",\"cellules\":";
        appendList(values.size(), [&](size_t row) {
            if (m_tabled)
                appendNumber(m_out, m_indexes[row]);
            else
                appendJsonOrNull(m_out, values[row]);
        });
        if (order) {
            m_out += ",\"plis\":";
            if (m_tabled)
                appendList(m_firstRows.size(), [&](size_t i) { appendFold(m_out, values[m_firstRows[i]]); });
            else
                appendList(values.size(), [&](size_t row) { appendFold(m_out, values[row]); });
            m_out += ",\"ordre\":";
            if (std::is_sorted(order->begin(), order->end()))
                m_out += "null";
            else
                appendList(order->size(), [&](size_t i) { appendNumber(m_out, (*order)[i]); });
        }
        m_out += '}';
    }

private:
    // A column whose distinct values are at most this share of its rows is
    // written as a table of those values and an index per row: the page stays small.
    static constexpr size_t repeatedShare = 4;

    // A missing value is told apart from an empty one, which QString's
    // comparison does not do: the search finds the empty one.
    void findRepeats(const std::vector<QString>& values)
    {
        m_indexes.clear();
        m_firstRows.clear();
        QHash<QString, int> distinct;
        int missing = -1;
        m_tabled = !values.empty();
        for (size_t row = 0; row < values.size() && m_tabled; ++row) {
            const QString& value = values[row];
            const auto known = distinct.constFind(value);
            const int index = value.isNull() ? missing : known != distinct.constEnd() ? *known : -1;
            if (index >= 0) {
                m_indexes.push_back(index);
                continue;
            }
            const int added = static_cast<int>(m_firstRows.size());
            m_tabled = (m_firstRows.size() + 1) * repeatedShare <= values.size();
            m_indexes.push_back(added);
            if (value.isNull())
                missing = added;
            else
                distinct.insert(value, added);
            m_firstRows.push_back(row);
        }
    }

    template <typename AppendItem> void appendList(size_t count, AppendItem appendItem)
    {
        m_out += '[';
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                m_out += ',';
            appendItem(i);
        }
        m_out += ']';
    }

    QByteArray& m_out;
    std::vector<int> m_indexes;      // of each row's value among the distinct ones
    std::vector<size_t> m_firstRows; // where each distinct value first comes
    bool m_tabled = false;
};

int rowCount(const DataGrid& grid)
{
    return grid.view()->model()->rowCount();
}

// The cells of the columns, read row after row as the grid holds them.
std::vector<std::vector<QString>> columnValues(const DataGrid& grid, const QList<int>& columns)
{
    const int rows = rowCount(grid);
    std::vector<std::vector<QString>> values(static_cast<size_t>(columns.size()));
    for (std::vector<QString>& column : values)
        column.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            values[static_cast<size_t>(i)].push_back(grid.cellText(row, columns[i]));
    }
    return values;
}

// The films out, by row: who has each (and what the search compares of the
// name), since which day of the exporting program's calendar, and the planned
// return, which the page compares with its reader's day to tell a late loan.
void appendLoans(QByteArray& out, const QHash<int, Loan>& loans)
{
    QList<int> rows = loans.keys();
    std::sort(rows.begin(), rows.end());
    out += ",\"prets\":[";
    for (const int row : rows) {
        const Loan& loan = loans[row];
        if (row != rows.first())
            out += ',';
        out += "{\"ligne\":";
        appendNumber(out, row);
        out += ",\"emprunteur\":";
        appendJsonOrNull(out, loan.borrower);
        out += ",\"pli\":";
        appendFold(out, loan.borrower);
        const bool due = loan.dueOn.isValid();
        out += ",\"depuis\":";
        appendJsonOrNull(out, FilmLoans::frenchDate(loan.lentOn.toLocalTime().date()));
        out += ",\"retour\":";
        appendJsonOrNull(out, due ? loan.dueOn.toString(Qt::ISODate) : QString());
        out += ",\"retourLe\":";
        appendJsonOrNull(out, due ? FilmLoans::frenchDate(loan.dueOn) : QString());
        out += '}';
    }
    out += ']';
}

void appendPageData(QByteArray& out, const Content& content)
{
    QList<int> columns = content.shownColumns;
    for (const int searched : {content.titleColumn, content.runningTimeColumn}) {
        if (!columns.contains(searched))
            columns << searched;
    }
    const std::vector<std::vector<QString>> values = columnValues(content.grid, columns);
    out += "{\"champs\":[";
    FieldWriter writer(out);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        if (i > 0)
            out += ',';
        writer.write(content.grid.columnCaption(column), values[static_cast<size_t>(i)],
                     content.shownColumns.contains(column),
                     column == content.titleColumn         ? &content.byTitle
                     : column == content.runningTimeColumn ? &content.byRunningTime
                                                           : nullptr);
    }
    out += "],\"titre\":" + QByteArray::number(columns.indexOf(content.titleColumn)) +
           ",\"duree\":" + QByteArray::number(columns.indexOf(content.runningTimeColumn));
    appendLoans(out, content.loans);
    out += '}';
}

// "1 film", "1 234 films".
QString filmCount(int count)
{
    const QLocale french(QLocale::French, QLocale::France);
    return french.toString(count) + (count > 1 ? QStringLiteral(" films") : QStringLiteral(" film"));
}

QString exportDate(const QDateTime& exported)
{
    const QLocale french(QLocale::French, QLocale::France);
    return french.toString(exported.date(), QLocale::LongFormat) + QStringLiteral(" à ") +
           french.toString(exported.time(), QStringLiteral("HH:mm"));
}

} // namespace

bool write(QIODevice& device, const Content& content)
{
    const QByteArray style = resource(QStringLiteral("page.css"));
    const QByteArray script = resource(QStringLiteral("page.js"));
    const auto rows = static_cast<size_t>(rowCount(content.grid));
    if (style.isEmpty() || script.isEmpty() || content.titleColumn < 0 || content.runningTimeColumn < 0 ||
        content.byTitle.size() != rows || content.byRunningTime.size() != rows)
        return false;
    const QByteArray policy = "default-src 'none'; script-src " + hashSource(script) + "; style-src " +
                              hashSource(style) + "; base-uri 'none'; form-action 'none'";
    const QString summary = filmCount(rowCount(content.grid)) +
                            QStringLiteral(" · liste exportée de Pelirex le ") + exportDate(content.exported);
    QByteArray page =
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        policy +
        "\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Liste des films</title>\n<style>" +
        style + "</style>\n</head>\n<body>\n<header>\n<h1>Liste des films</h1>\n<p id=\"resume\">" +
        summary.toHtmlEscaped().toUtf8() +
        "</p>\n</header>\n<main>\n<div class=\"recherche\" role=\"search\">\n"
        "<label for=\"texte\">Recherche :</label>\n"
        "<input id=\"texte\" type=\"search\" autocomplete=\"off\" autocapitalize=\"off\" "
        "spellcheck=\"false\" enterkeyhint=\"search\">\n"
        "<fieldset><legend class=\"cache\">Rechercher dans</legend>\n"
        "<label><input type=\"radio\" name=\"mode\" value=\"titre\" checked> Titre</label>\n"
        "<label><input type=\"radio\" name=\"mode\" value=\"duree\"> Durée</label>\n" +
        (content.loans.isEmpty()
             ? QByteArray()
             : "<label><input type=\"radio\" name=\"mode\" value=\"emprunteur\"> Emprunteur</label>\n") +
        "</fieldset>\n</div>\n"
        "<p class=\"aide\">« * » remplace une suite quelconque de caractères, « _ » un seul "
        "caractère ; majuscules et minuscules sont confondues, accentuées comprises.</p>\n"
        "<p id=\"etat\" aria-live=\"polite\"></p>\n"
        "<div class=\"tableau\" tabindex=\"0\" role=\"region\" aria-label=\"Films\">\n<table>\n"
        "<thead><tr id=\"entetes\"></tr></thead>\n<tbody id=\"films\"></tbody>\n</table>\n"
        "<button id=\"suite\" type=\"button\" hidden></button>\n</div>\n"
        "<noscript><p>Cette page a besoin de JavaScript pour afficher la liste.</p></noscript>\n"
        "</main>\n<script type=\"application/json\" id=\"donnees\">";
    appendPageData(page, content);
    page += "</script>\n<script>" + script + "</script>\n</body>\n</html>\n";
    return device.write(page) == page.size();
}

} // namespace WebPage
