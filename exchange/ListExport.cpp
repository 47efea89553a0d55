/*
 * Writes the film list to a CSV, HTML or PDF file and turns failures into French sentences. The
 * path and filter chosen in a dialog go through destination, which settles the format and the
 * final name. Each save function then hands saveWhole a callback that produces the content, and
 * saveWhole alone opens, commits or cancels the file. A callback reports failure by returning
 * false, and fail then words the reason into the caller's optional error text.
 */
#include "exchange/ListExport.h"

#include "exchange/Csv.h"
#include "report/DataR.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include <functional>

namespace ListExport
{

namespace
{

// In bytes. It is a threshold, not a limit: the text is written out after the record that reaches
// it, so a chunk can be larger and no record is split between two writes.
constexpr qsizetype chunkSize = 1 << 16;

// Lower case and without the dot, as destination compares it with a lower-cased suffix.
QString extensionOf(Format format)
{
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Html:
        return QStringLiteral("html");
    case Format::Csv:
        break;
    }
    return QStringLiteral("csv");
}

// Why a file could not be written, in words a user knows.
QString reasonFor(const QString& path, const QFileDevice& file)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    // The order matters: a missing folder is not writable either, so testing the rights first
    // would blame them for a wrong path. The file's own error comes last, once the path itself
    // explains nothing.
    if (!folder.isDir())
        return QStringLiteral("le dossier n'existe pas");
    if (target.isDir())
        return QStringLiteral("ce nom est celui d'un dossier");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("vous n'avez pas le droit d'écrire à cet endroit");
    if (file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError)
        return QStringLiteral("l'écriture a échoué, le disque est peut-être plein");
    return QStringLiteral("l'écriture a échoué");
}

// Returns false in every case, so that callers can report and return in one expression. A null
// error only drops the message.
bool fail(QString* error, const QString& path, const QFileDevice& file)
{
    if (error) {
        *error = QStringLiteral("Le fichier « ") + path + QStringLiteral(" » n'a pas pu être écrit : ") +
                 reasonFor(path, file) + QLatin1Char('.');
        if (!file.errorString().isEmpty())
            *error += QStringLiteral("\r\nDétail : ") + file.errorString();
    }
    return false;
}

// Writes through write() into a file that replaces path only when complete.
bool saveWhole(const QString& path, QString* error, const std::function<bool(QSaveFile&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, path, file);
    if (!write(file)) {
        // Ask for the reason before the partial file goes.
        fail(error, path, file);
        file.cancelWriting();
        return false;
    }
    // Only commit puts the new file in the place of the old one; until then an existing file at
    // path keeps its content.
    return file.commit() || fail(error, path, file);
}

} // namespace

QString csvFilter()
{
    return QStringLiteral("Tableau CSV pour tableur (*.csv)");
}

QString pdfFilter()
{
    return QStringLiteral("Document PDF (*.pdf)");
}

QString htmlFilter()
{
    return QStringLiteral("Page web hors ligne (*.html)");
}

QString filters()
{
    // Two semicolons separate the filters in Qt's file dialogs. The texts come from the same
    // functions that destination compares with, so a changed wording stays recognised.
    return csvFilter() + QStringLiteral(";;") + pdfFilter() + QStringLiteral(";;") + htmlFilter();
}

// A known extension wins over the filter: "films.pdf" with the CSV filter gives a PDF, its path
// unchanged. Otherwise the filter decides, and an unknown filter means CSV: "films.v2" with the
// PDF filter becomes "films.v2.pdf". Case is ignored, so "Films.PDF" is kept as typed.
Destination destination(const QString& chosenPath, const QString& selectedFilter)
{
    const QString suffix = QFileInfo(chosenPath).suffix().toLower();
    Format format = selectedFilter == pdfFilter()    ? Format::Pdf
                    : selectedFilter == htmlFilter() ? Format::Html
                                                     : Format::Csv;
    for (const Format named : {Format::Csv, Format::Pdf, Format::Html}) {
        if (suffix == extensionOf(named))
            format = named;
    }
    const bool named = suffix == extensionOf(format);
    return {named ? chosenPath : chosenPath + QLatin1Char('.') + extensionOf(format), format};
}

bool writeCsv(QIODevice& device, const QAbstractItemModel& model, const QList<int>& columns,
              const QList<AddedColumn>& added)
{
    QStringList fields;
    for (const int column : columns)
        fields << model.headerData(column, Qt::Horizontal).toString();
    for (const AddedColumn& column : added)
        fields << column.caption;
    QByteArray chunk = QByteArrayLiteral("\xEF\xBB\xBF") + Csv::record(fields).toUtf8();
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        fields.clear();
        for (const int column : columns)
            fields << model.index(row, column).data().toString();
        // The text function must be set, as calling an empty std::function throws. It is called
        // once per row, in rising order.
        for (const AddedColumn& column : added)
            fields << column.text(row);
        chunk += Csv::record(fields).toUtf8();
        // The last row flushes whatever its size. A write that takes fewer bytes than given counts
        // as a failure.
        if (chunk.size() >= chunkSize || row + 1 == rows) {
            if (device.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // Only a model without rows still has something here, the header record; otherwise the last
    // row has emptied the chunk.
    return chunk.isEmpty() || device.write(chunk) == chunk.size();
}

bool saveCsv(const QString& path, const QAbstractItemModel& model, const QList<int>& columns, QString* error,
             const QList<AddedColumn>& added)
{
    return saveWhole(path, error, [&](QSaveFile& file) { return writeCsv(file, model, columns, added); });
}

bool saveHtml(const QString& path, const WebPage::Content& content, QString* error)
{
    return saveWhole(path, error, [&](QSaveFile& file) { return WebPage::write(file, content); });
}

bool savePdf(const QString& path, const DataR& report, QString* error)
{
    return saveWhole(path, error, [&](QSaveFile& file) {
        // The writer lives only inside the callback, so it is gone before saveWhole commits or
        // cancels the file it points to.
        QPdfWriter writer(&file);
        writer.setTitle(DataR::caption());
        writer.setCreator(QStringLiteral("Pelirex"));
        return report.print(writer);
    });
}

} // namespace ListExport
