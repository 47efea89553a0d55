#include "exchange/WebPage.h"

#include "store/SortRanks.h"
#include "store/sqlite/SqlFunctions.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace WebPage
{

namespace
{

// A column whose distinct values are at most this share of its rows is
// written as a table of those values and an index per row: the page stays small.
constexpr int repeatedShare = 4;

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
// escaped so that no "</script>" or "<!--" can appear, line and paragraph
// separators so that older parsers take it whole, and lone surrogates so that
// the file stays valid UTF-8.
bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == '"' || u == '\\' || u == '<' || u == '>' || u == '&' || u == 0x2028 ||
           u == 0x2029 || c.isSurrogate();
}

void appendJson(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    // Most titles and values need no escape at all: they go in whole.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape)) {
        out += text;
        out += QLatin1Char('"');
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == 0x2028 || u == 0x2029 ||
                   c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}

void appendJsonOrNull(QString& out, const QString& text)
{
    if (text.isNull())
        out += QLatin1String("null");
    else
        appendJson(out, text);
}

// What upper(value) LIKE pattern compares on the catalogue's connections,
// SQLite reading a text up to its first NUL; 1 when that is the value itself.
// The grid shows a missing value as an empty one: both are written as empty.
void appendFold(QString& out, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const std::string upper = upperText(std::string_view(utf8.constData(), std::strlen(utf8.constData())));
    const QString fold = QString::fromUtf8(upper.data(), static_cast<qsizetype>(upper.size()));
    if (fold == value && !value.isEmpty())
        out += QLatin1Char('1');
    else
        appendJson(out, fold);
}

QString cellOf(const QAbstractItemModel& model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// The rows in the program's order by the given columns (French order, then
// the other column), or an empty list when that is the grid's own order.
std::vector<int> programOrder(const std::vector<QString>& cells, SortRanks& ranks, const std::vector<int>& by)
{
    const size_t count = cells.size() / 2;
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    ranks.sort(order, by, {cells, 2, count});
    for (size_t i = 0; i < count; ++i) {
        if (order[i] != static_cast<int>(i))
            return order;
    }
    return {};
}

class FieldWriter
{
public:
    FieldWriter(const Content& content, QString& out) : m_content(content), m_out(out) {}

    void write(int column, bool visible, const std::vector<int>& order, bool searched)
    {
        const QAbstractItemModel& model = m_content.model;
        const int rows = model.rowCount();
        std::vector<QString> values;
        values.reserve(static_cast<size_t>(rows));
        QHash<QString, int> distinct;
        for (int row = 0; row < rows; ++row) {
            values.push_back(cellOf(model, row, column));
            if (distinct.size() * repeatedShare <= rows)
                distinct.insert(values.back(), 0);
        }
        const bool tabled = distinct.size() * repeatedShare <= rows && rows > 0;

        m_out += QStringLiteral("{\"nom\":");
        appendJson(m_out, model.headerData(column, Qt::Horizontal).toString());
        m_out += visible ? QStringLiteral(",\"visible\":true") : QStringLiteral(",\"visible\":false");
        std::vector<const QString*> table;
        if (tabled) {
            m_out += QStringLiteral(",\"valeurs\":[");
            distinct.clear();
            for (const QString& value : values) {
                if (distinct.contains(value))
                    continue;
                distinct.insert(value, static_cast<int>(table.size()));
                m_out += table.empty() ? QString() : QStringLiteral(",");
                appendJsonOrNull(m_out, value);
                table.push_back(&value);
            }
            m_out += QLatin1Char(']');
        }
        m_out += QStringLiteral(",\"cellules\":[");
        for (int row = 0; row < rows; ++row) {
            if (row > 0)
                m_out += QLatin1Char(',');
            const QString& value = values[static_cast<size_t>(row)];
            if (tabled)
                m_out += QString::number(distinct.value(value));
            else
                appendJsonOrNull(m_out, value);
        }
        m_out += QLatin1Char(']');
        if (searched) {
            m_out += QStringLiteral(",\"plis\":[");
            bool first = true;
            if (tabled) {
                for (const QString* value : table) {
                    m_out += first ? QString() : QStringLiteral(",");
                    first = false;
                    appendFold(m_out, *value);
                }
            } else {
                for (const QString& value : values) {
                    m_out += first ? QString() : QStringLiteral(",");
                    first = false;
                    appendFold(m_out, value);
                }
            }
            m_out += QStringLiteral("],\"ordre\":");
            if (order.empty()) {
                m_out += QLatin1String("null");
            } else {
                m_out += QLatin1Char('[');
                for (size_t i = 0; i < order.size(); ++i)
                    m_out += (i > 0 ? QStringLiteral(",") : QString()) + QString::number(order[i]);
                m_out += QLatin1Char(']');
            }
        }
        m_out += QLatin1Char('}');
    }

private:
    const Content& m_content;
    QString& m_out;
};

QString pageData(const Content& content)
{
    const QAbstractItemModel& model = content.model;
    const int rows = model.rowCount();
    // Title and running time of each row, for the program's two sorts.
    std::vector<QString> sortCells;
    sortCells.reserve(static_cast<size_t>(rows) * 2);
    for (int row = 0; row < rows; ++row) {
        sortCells.push_back(cellOf(model, row, content.titleColumn));
        sortCells.push_back(cellOf(model, row, content.runningTimeColumn));
    }
    SortRanks ranks;
    ranks.reset(2);
    const std::vector<int> byTitle = programOrder(sortCells, ranks, {0, 1});
    const std::vector<int> byRunningTime = programOrder(sortCells, ranks, {1, 0});
    sortCells.clear();

    QList<int> columns = content.shownColumns;
    for (const int searched : {content.titleColumn, content.runningTimeColumn}) {
        if (!columns.contains(searched))
            columns << searched;
    }
    QString out = QStringLiteral("{\"champs\":[");
    FieldWriter writer(content, out);
    int titleField = -1;
    int runningTimeField = -1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        if (i > 0)
            out += QLatin1Char(',');
        const bool title = column == content.titleColumn;
        const bool runningTime = column == content.runningTimeColumn;
        writer.write(column, content.shownColumns.contains(column),
                     title         ? byTitle
                     : runningTime ? byRunningTime
                                   : std::vector<int>{},
                     title || runningTime);
        if (title)
            titleField = static_cast<int>(i);
        if (runningTime)
            runningTimeField = static_cast<int>(i);
    }
    return out + QStringLiteral("],\"titre\":%1,\"duree\":%2}").arg(titleField).arg(runningTimeField);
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
    if (style.isEmpty() || script.isEmpty() || content.titleColumn < 0 || content.runningTimeColumn < 0)
        return false;
    const QByteArray policy = "default-src 'none'; script-src " + hashSource(script) + "; style-src " +
                              hashSource(style) + "; base-uri 'none'; form-action 'none'";
    const QString summary = filmCount(content.model.rowCount()) +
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
        "<fieldset><legend hidden>Rechercher dans</legend>\n"
        "<label><input type=\"radio\" name=\"mode\" value=\"titre\" checked> Titre</label>\n"
        "<label><input type=\"radio\" name=\"mode\" value=\"duree\"> Durée</label>\n"
        "</fieldset>\n</div>\n"
        "<p class=\"aide\">« * » remplace une suite quelconque de caractères, « _ » un seul "
        "caractère ; majuscules et minuscules sont confondues, accentuées comprises.</p>\n"
        "<p id=\"etat\" aria-live=\"polite\"></p>\n"
        "<div class=\"tableau\">\n<table>\n<thead><tr id=\"entetes\"></tr></thead>\n"
        "<tbody id=\"films\"></tbody>\n</table>\n</div>\n"
        "<button id=\"suite\" type=\"button\" hidden></button>\n"
        "<noscript><p>Cette page a besoin de JavaScript pour afficher la liste.</p></noscript>\n"
        "</main>\n<script type=\"application/json\" id=\"donnees\">";
    page += pageData(content).toUtf8();
    page += "</script>\n<script>" + script + "</script>\n</body>\n</html>\n";
    return device.write(page) == page.size();
}

} // namespace WebPage
