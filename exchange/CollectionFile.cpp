#include "exchange/CollectionFile.h"

#include "store/AccessConversion.h"
#include "store/Catalogue.h"
#include "store/CatalogueRows.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace CollectionFile
{

namespace
{

// Several values of one field, as the CSV exports of these programs join them.
const QString valueSeparator = QStringLiteral("; ");
// Tellico's number for a collection of videos.
const QString tellicoVideos = QStringLiteral("3");

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A table built record by record: a header is added the first time a field is met.
class TableBuilder
{
public:
    explicit TableBuilder(Table& table) : m_table(table) {}

    // Starts a record and gives its place in the table.
    size_t startRecord()
    {
        m_table.records.push_back({static_cast<int>(m_table.records.size()) + 1, {}, false});
        return m_table.records.size() - 1;
    }

    void set(const QString& header, const QString& value)
    {
        setIn(m_table.records.size() - 1, header, value);
    }

    void setIn(size_t record, const QString& header, const QString& value)
    {
        auto found = m_columns.constFind(header);
        if (found == m_columns.cend()) {
            found = m_columns.insert(header, static_cast<int>(m_table.headers.size()));
            m_table.headers << header;
        }
        QStringList& fields = m_table.records.at(record).fields;
        while (fields.size() <= *found)
            fields << QString();
        fields[*found] = value;
    }

private:
    Table& m_table;
    QHash<QString, int> m_columns;
};

bool atElementEnd(QXmlStreamReader::TokenType token)
{
    return token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid ||
           token == QXmlStreamReader::EndDocument;
}

// The text of the current element, or that of its first child element when
// it has some (a row of a table: the actor, not the role). Ends on its end.
QString firstText(QXmlStreamReader& reader)
{
    QString text;
    bool hasChild = false;
    for (auto token = reader.readNext(); !atElementEnd(token); token = reader.readNext()) {
        if (token == QXmlStreamReader::Characters && !hasChild) {
            text += reader.text();
        } else if (token == QXmlStreamReader::StartElement) {
            const QString column = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!hasChild)
                text = column;
            hasChild = true;
        }
    }
    return text.trimmed();
}

// The value of a field's element: its text, or its items joined ("genre"
// elements in "genres", "line" elements in a list of GCstar's).
QString fieldValue(QXmlStreamReader& reader)
{
    QString text;
    QStringList items;
    for (auto token = reader.readNext(); !atElementEnd(token); token = reader.readNext()) {
        if (token == QXmlStreamReader::Characters) {
            text += reader.text();
        } else if (token == QXmlStreamReader::StartElement) {
            const QString item = firstText(reader);
            if (!item.isEmpty())
                items << item;
        }
    }
    return items.isEmpty() ? text.trimmed() : items.join(valueSeparator);
}

bool failed(const QXmlStreamReader& reader, const QString& program, QString* error)
{
    if (!reader.hasError())
        return false;
    setError(error, QStringLiteral("Le fichier %1 est abîmé ou incomplet (ligne %2 : %3).")
                        .arg(program)
                        .arg(reader.lineNumber())
                        .arg(reader.errorString()));
    return true;
}

Format formatOf(const QString& path, const QByteArray& start)
{
    if (start.startsWith("PK\x03\x04"))
        return Format::TellicoArchive;
    if (start.startsWith(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)) ||
        start.startsWith(QByteArray("\x00\x01\x00\x00Standard ACE DB", 19)))
        return Format::Access;
    const QByteArray head = start.left(4096);
    if (head.contains("<tellico") || head.contains("tellico.dtd"))
        return Format::Tellico;
    if (head.contains("<collection") && head.contains("type=\"GC"))
        return Format::Gcstar;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("tc"))
        return Format::TellicoArchive;
    if (extension == QLatin1String("gcs"))
        return Format::Gcstar;
    return Format::Csv;
}

// The titles Tellico gives the fields of the collection, by field name.
QHash<QString, QString> fieldTitles(QXmlStreamReader& reader)
{
    QHash<QString, QString> titles;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"field")
            titles.insert(reader.attributes().value(QLatin1String("name")).toString(),
                          reader.attributes().value(QLatin1String("title")).toString());
        reader.skipCurrentElement();
    }
    return titles;
}

// A field's title; a list of values is held by an element named in the plural ("genres").
QString titleOf(const QHash<QString, QString>& titles, const QString& element)
{
    auto found = titles.constFind(element);
    if (found == titles.cend() && element.endsWith(QLatin1Char('s')))
        found = titles.constFind(element.chopped(1));
    return found == titles.cend() || found->isEmpty() ? element : *found;
}

// A loan of an entry: who borrowed it, when, and when it is due back.
struct TellicoLoan {
    QString borrower;
    QString loanDate;
    QString dueDate;
};

// Who borrowed each entry, by the entry's id.
void readBorrowers(QXmlStreamReader& reader, QHash<QString, TellicoLoan>& borrowers)
{
    while (reader.readNextStartElement()) {
        const QString name = reader.attributes().value(QLatin1String("name")).toString();
        while (reader.readNextStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == u"loan")
                borrowers.insert(attributes.value(QLatin1String("entryRef")).toString(),
                                 {name, attributes.value(QLatin1String("loanDate")).toString(),
                                  attributes.value(QLatin1String("dueDate")).toString()});
            reader.skipCurrentElement();
        }
    }
}

class TellicoReader
{
public:
    TellicoReader(QIODevice& xml, Table& table) : m_reader(&xml), m_builder(table) {}

    bool read(QString* error)
    {
        if (!m_reader.readNextStartElement() || m_reader.name() != u"tellico") {
            if (!failed(m_reader, QStringLiteral("Tellico"), error))
                setError(error, QStringLiteral("Ce fichier n'est pas une collection Tellico."));
            return false;
        }
        bool videos = false;
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() == u"borrowers") {
                readBorrowers(m_reader, m_borrowers);
                continue;
            }
            if (m_reader.name() != u"collection") {
                m_reader.skipCurrentElement();
                continue;
            }
            if (m_reader.attributes().value(QLatin1String("type")) != tellicoVideos) {
                setError(error,
                         QStringLiteral("Cette collection Tellico n'est pas une collection de vidéos : "
                                        "elle ne contient pas de films."));
                return false;
            }
            videos = true;
            readCollection();
        }
        if (failed(m_reader, QStringLiteral("Tellico"), error))
            return false;
        if (!videos) {
            setError(error, QStringLiteral("Ce fichier Tellico ne contient aucune collection."));
            return false;
        }
        lendEntries();
        return true;
    }

private:
    void readCollection()
    {
        while (m_reader.readNextStartElement()) {
            const auto name = m_reader.name();
            if (name == u"fields")
                m_titles = fieldTitles(m_reader);
            else if (name == u"entry")
                readEntry();
            else if (name == u"borrowers")
                readBorrowers(m_reader, m_borrowers);
            else
                m_reader.skipCurrentElement(); // the pictures, the filters...
        }
    }

    void readEntry()
    {
        // Two entries with one id are two records; a loan goes to the last of them.
        const size_t record = m_builder.startRecord();
        m_entries.insert(m_reader.attributes().value(QLatin1String("id")).toString(), record);
        while (m_reader.readNextStartElement()) {
            const QString header = titleOf(m_titles, m_reader.name().toString());
            m_builder.set(header, fieldValue(m_reader));
        }
    }

    // A loaned entry gives the borrower's name, as the list's loan column holds it.
    void lendEntries()
    {
        const QString header = titleOf(m_titles, QStringLiteral("loaned"));
        for (auto loan = m_borrowers.cbegin(); loan != m_borrowers.cend(); ++loan) {
            const auto entry = m_entries.constFind(loan.key());
            if (entry == m_entries.cend())
                continue;
            m_builder.setIn(*entry, header, loan->borrower);
            if (!loan->loanDate.isEmpty())
                m_builder.setIn(*entry, QStringLiteral("Loan Date"), loan->loanDate);
            if (!loan->dueDate.isEmpty())
                m_builder.setIn(*entry, QStringLiteral("Due Date"), loan->dueDate);
        }
    }

    QXmlStreamReader m_reader;
    TableBuilder m_builder;
    QHash<QString, QString> m_titles;
    QHash<QString, TellicoLoan> m_borrowers;
    QHash<QString, size_t> m_entries; // record of each entry id
};

// The names GCstar's film fields go by in the other programs' exports.
QString gcstarHeader(const QString& field)
{
    static const QHash<QString, QString> headers{
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("time"), QStringLiteral("Running Time")},
        {QStringLiteral("number"), QStringLiteral("Nombre de CD")},
        {QStringLiteral("director"), QStringLiteral("Director")},
        {QStringLiteral("genre"), QStringLiteral("Genre")},
        {QStringLiteral("actors"), QStringLiteral("Actors")},
        {QStringLiteral("date"), QStringLiteral("Release Date")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("format"), QStringLiteral("Format")},
        {QStringLiteral("borrower"), QStringLiteral("Loaned")},
        {QStringLiteral("lendDate"), QStringLiteral("Loan Date")},
        {QStringLiteral("comment"), QStringLiteral("Comments")},
        {QStringLiteral("synopsis"), QStringLiteral("Plot Summary")},
        {QStringLiteral("rating"), QStringLiteral("Rating")},
        {QStringLiteral("audio"), QStringLiteral("Languages")},
        {QStringLiteral("subt"), QStringLiteral("Subtitles")},
        {QStringLiteral("place"), QStringLiteral("Location")},
    };
    return headers.value(field, field);
}

// GCstar writes "none" for a film nobody borrowed.
QString gcstarValue(QStringView field, const QString& value)
{
    return field == u"borrower" && value == QLatin1String("none") ? QString() : value;
}

// A Tellico collection of videos (its XML, as held in a .tc archive or exported).
bool readTellico(QIODevice& xml, Table& table, QString* error)
{
    return TellicoReader(xml, table).read(error);
}

// A GCstar collection of films (.gcs).
bool readGcstar(QIODevice& xml, Table& table, QString* error)
{
    QXmlStreamReader reader(&xml);
    if (!reader.readNextStartElement() || reader.name() != u"collection") {
        if (!failed(reader, QStringLiteral("GCstar"), error))
            setError(error, QStringLiteral("Ce fichier n'est pas une collection GCstar."));
        return false;
    }
    if (reader.attributes().value(QLatin1String("type")) != u"GCfilms") {
        setError(error, QStringLiteral("Cette collection GCstar n'est pas une collection de films."));
        return false;
    }
    TableBuilder builder(table);
    while (reader.readNextStartElement()) {
        if (reader.name() != u"item") {
            reader.skipCurrentElement(); // the information, the model, the histories
            continue;
        }
        builder.startRecord();
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            builder.set(gcstarHeader(attribute.name().toString()),
                        gcstarValue(attribute.name(), attribute.value().toString()));
        while (reader.readNextStartElement()) {
            const QString field = reader.name().toString();
            builder.set(gcstarHeader(field), fieldValue(reader));
        }
    }
    return !failed(reader, QStringLiteral("GCstar"), error);
}

// One file of a zip archive, read as it is inflated.
class ArchivedFile : public QIODevice
{
public:
    explicit ArchivedFile(zip_file_t* file) : m_file(file, &zip_fclose) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const zip_int64_t read = zip_fread(m_file.get(), data, static_cast<zip_uint64_t>(size));
        return read < 0 ? -1 : read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> m_file;
};

// The collection of a .tc archive (the tellico.xml it holds), read as it is unpacked.
bool readTellicoArchive(const QString& path, Table& table, QString* error)
{
    int code = 0;
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code), &zip_discard);
    if (!archive) {
        setError(error, QStringLiteral("Ce fichier n'est pas une archive Tellico lisible (.tc)."));
        return false;
    }
    zip_file_t* xml = zip_fopen(archive.get(), "tellico.xml", 0);
    if (!xml) {
        setError(error, QStringLiteral("Cette archive ne contient pas de collection Tellico (tellico.xml)."));
        return false;
    }
    ArchivedFile file(xml);
    return readTellico(file, table, error);
}

// A list kept in the Access format, converted into a scratch folder first.
bool readAccess(const QString& path, Table& table, QString* error)
{
    const QTemporaryDir scratch;
    const QString converted = scratch.filePath(QStringLiteral("liste.mdb"));
    CatalogueRows rows;
    if (!scratch.isValid() || !AccessConversion::convert(path, converted, nullptr, error))
        return false;
    if (!readCatalogueFile(converted, rows, error))
        return false;
    const QStringList settingsColumns = CatalogueRows::settingsColumns();
    table.headers =
        QStringList{Catalogue::Film::title(), Catalogue::Film::runningTime(), Catalogue::Film::cdCount()};
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        const qsizetype at = settingsColumns.indexOf(Catalogue::Setting::nom(i));
        const QString caption = rows.settings.empty() ? QString() : rows.settings.front().at(at).trimmed();
        table.headers << (caption.isEmpty() ? Catalogue::Film::extra(i) : caption);
    }
    table.records.reserve(rows.films.size());
    int line = 0;
    for (QStringList& film : rows.films) {
        film.removeFirst(); // the number: the list gives its own
        table.records.push_back({++line, std::move(film), false});
    }
    return true;
}

} // namespace

Format formatOf(QFile& file)
{
    return formatOf(file.fileName(), file.peek(4096));
}

bool read(QFile& file, Table& table, QString* error)
{
    switch (formatOf(file)) {
    case Format::TellicoArchive:
        return readTellicoArchive(file.fileName(), table, error);
    case Format::Tellico:
        return readTellico(file, table, error);
    case Format::Gcstar:
        return readGcstar(file, table, error);
    case Format::Access:
        return readAccess(file.fileName(), table, error);
    case Format::Csv:
        break;
    }
    setError(error,
             QStringLiteral("Ce fichier n'est pas la collection d'un autre programme : c'est un texte."));
    return false;
}

} // namespace CollectionFile
