#pragma once

#include "report/DataE.h"
#include "report/ReportPages.h"

#include <QDateTime>
#include <QPageRanges>
#include <vector>

class CatalogueSession;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QPrintPreviewDialog;
class QWidget;

// The printed film list: a title on the first page, column headings and a
// footer with the date, the time and the product name on every page, and one
// ruled row per film. Painting needs no window: any paged device will do
// (the preview's printer, a printer, a PDF file).
class DataR
{
public:
    explicit DataR(std::vector<FilmSummary> films);

    // Reads the films and shows the list in a modal preview that prints.
    static void open(const CatalogueSession& catalogue, QWidget* parent);

    static QString caption() { return QStringLiteral("Pelirex - Impression de la liste des films DivX"); }
    // Height left for the bands on such a page within the report's margins, in twips.
    static double printableHeight(const QPageLayout& page);

    const std::vector<FilmSummary>& films() const { return m_films; }
    ReportPages pages(double printableHeight) const;

    // Sets the report's margins on device and paints the pages in ranges (all
    // when there are none), numbered from 1. False when the device refuses to paint.
    bool print(QPagedPaintDevice& device, const QPageRanges& ranges = {},
               const QDateTime& printedAt = QDateTime::currentDateTime()) const;
    // One page, in twips from the top-left corner of the printable area.
    void paintPage(QPainter& painter, const ReportPages& pages, int index, const QDateTime& printedAt) const;
    // Captions, places and wires a preview window to this report, which must outlive it.
    void setUpPreview(QPrintPreviewDialog& preview) const;

private:
    void paintDetails(QPainter& painter, const ReportPages::Page& page) const;

    std::vector<FilmSummary> m_films;
};
