#pragma once

#include "exchange/WebPage.h"

#include <QList>
#include <QString>
#include <functional>

class DataR;
class QAbstractItemModel;
class QIODevice;

// The film list written to a file for other programs: a table for
// spreadsheets (CSV), the printed list as a PDF document, or a web page that
// searches the list offline (see WebPage). A file is
// written beside its destination and takes its place only once complete.
// Shows nothing: failures come back as French sentences.
namespace ListExport
{

enum class Format { Csv, Pdf, Html };

struct Destination {
    QString path;
    Format format = Format::Csv;
};

QString csvFilter();
QString pdfFilter();
QString htmlFilter();
// The filters of the save-file dialog, CSV first.
QString filters();

// The format named by the file's extension, or else by the filter chosen in
// the dialog; a file whose extension is not the format's gets it added.
Destination destination(const QString& chosenPath, const QString& selectedFilter);

// A column written after the model's: its caption, and its text for each row of the model.
struct AddedColumn {
    QString caption;
    std::function<QString(int row)> text;
};

// The given columns of model, in that order, with their header captions,
// then its rows in its order: UTF-8 with a byte-order mark, commas, CR LF.
// The added columns, when there are some, come last.
bool writeCsv(QIODevice& device, const QAbstractItemModel& model, const QList<int>& columns,
              const QList<AddedColumn>& added = {});
bool saveCsv(const QString& path, const QAbstractItemModel& model, const QList<int>& columns,
             QString* error = nullptr, const QList<AddedColumn>& added = {});
bool saveHtml(const QString& path, const WebPage::Content& content, QString* error = nullptr);
// The printed list, with its pages as the preview shows them, straight into a PDF file.
bool savePdf(const QString& path, const DataR& report, QString* error = nullptr);

} // namespace ListExport
