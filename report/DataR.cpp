/*
 * Lays out and paints the film list, on screen and on paper, through the same print method. open
 * reads the films, builds the report and runs the preview; each paint request from the preview
 * calls print, which gets the page division from ReportPages and calls paintPage for each page
 * wanted. Positions and font sizes are all in twips, and a single scale set in print turns them
 * into device units, so the painting code does not depend on the resolution.
 */
#include "report/DataR.h"

#include "services/MessageBox.h"
#include "services/Twips.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <utility>

namespace
{

const QColor labelBlue(0, 0, 255);
const QColor headingBackground(224, 224, 224);
// One screen pixel, the default thickness of a ruled line.
constexpr double lineWidth = 15;
// Room kept between a detail text and the ruled lines of its cell.
constexpr double cellPadding = 30;

struct Box {
    QRectF rect;
    Qt::Alignment alignment;
};

// Label1
constexpr Box reportTitle{{0, 0, 9435, 570}, Qt::AlignHCenter};
// Label6, Label7, Label8
constexpr std::array headings{Box{{0, 0, 5102, 300}, Qt::AlignHCenter},
                              Box{{5102, 0, 1708, 300}, Qt::AlignHCenter},
                              Box{{6803, 0, 2617, 300}, Qt::AlignHCenter}};
// Label2, Label3, Label9
constexpr Box footerDate{{0, 567, 2865, 240}, Qt::AlignLeft};
constexpr Box footerTime{{7370, 567, 2020, 240}, Qt::AlignRight};
constexpr Box footerProduct{{3915, 570, 1440, 240}, Qt::AlignHCenter};

// The ruled lines of a detail row: Line2 and Line6 along the top and the
// bottom, Line1, Line4, Line5 and Line3 down the cell edges.
constexpr double rowLineBottom = 240;
// Four edges bound three cells: cell i lies between edges i and i + 1, which is how insideCell
// reads them.
constexpr std::array cellEdges{0.0, 5100.0, 6795.0, 9405.0};

// The member pointer lets one loop in paintDetails fetch a different column of the film for each
// box.
struct DetailText {
    Box box;
    QString FilmSummary::*field;
};

// The part of a text box that lies inside its cell, clear of the lines.
constexpr Box insideCell(const Box& box, int cell)
{
    // The box is narrowed only where it comes too near a line. For cell 1, left is max(5102, 5100
    // + 30) = 5130 and right is min(6810, 6795 - 30) = 6765, a width of 1635. In cell 0 the left
    // stays at 165, already clear of the line at 0.
    const double left = std::max(box.rect.left(), cellEdges.at(cell) + cellPadding);
    const double right = std::min(box.rect.right(), cellEdges.at(cell + 1) - cellPadding);
    return {{left, box.rect.top(), right - left, box.rect.height()}, box.alignment};
}

// Text1, Text3, Text2
const std::array detailTexts{
    DetailText{insideCell({{165, 0, 4937, 240}, Qt::AlignLeft}, 0), &FilmSummary::title},
    DetailText{insideCell({{5102, 0, 1708, 240}, Qt::AlignHCenter}, 1), &FilmSummary::runningTime},
    DetailText{insideCell({{6803, 0, 2137, 240}, Qt::AlignHCenter}, 2), &FilmSummary::cdCount},
};

// Fonts are sized in twips, the unit the painter draws in.
QFont reportFont(const QString& family, double points, bool bold)
{
    QFont font(family);
    // A pixel is one twip under the scale set in print, so 8.25 points become 165 units. A size
    // given in points would be scaled by the device resolution as well.
    font.setPixelSize(qRound(points * Bands::twipsPerPoint));
    font.setBold(bold);
    return font;
}

QFont defaultFont()
{
    return reportFont(QStringLiteral("Arial"), 8.25, false);
}

// One line of text inside box, cut short with an ellipsis where it would not fit.
void drawBox(QPainter& painter, const QFontMetricsF& metrics, const Box& box, double top, const QString& text)
{
    // Width is handled by the ellipsis; TextDontClip keeps letters taller than the box from being
    // cut off at its top or bottom.
    const int flags = Qt::TextSingleLine | Qt::TextDontClip;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.rect.width(), flags);
    painter.drawText(box.rect.translated(0, top), (box.alignment | Qt::AlignVCenter).toInt() | flags, shown);
}

void drawLabel(QPainter& painter, const QFont& font, const QColor& color, const Box& box, double top,
               const QString& text)
{
    painter.setFont(font);
    painter.setPen(color);
    // The metrics are taken for the painter's own device, so that the width measured for the
    // ellipsis agrees with the text drawn.
    drawBox(painter, QFontMetricsF(font, painter.device()), box, top, text);
}

void paintPageHeader(QPainter& painter, double top)
{
    const QFont font = reportFont(QStringLiteral("Times New Roman"), 14.25, true);
    const std::array captions{QStringLiteral("Titre"), QStringLiteral("Durée"), QStringLiteral("Nombre CD")};
    for (size_t i = 0; i < headings.size(); ++i) {
        // The background goes first, or it would cover the caption.
        painter.fillRect(headings.at(i).rect.translated(0, top), headingBackground);
        drawLabel(painter, font, Qt::black, headings.at(i), top, captions.at(i));
    }
}

void paintPageFooter(QPainter& painter, double top, const QDateTime& printedAt)
{
    const QLocale french(QLocale::French, QLocale::France);
    drawLabel(painter, defaultFont(), Qt::black, footerDate, top,
              french.toString(printedAt.date(), QLocale::LongFormat));
    // Hours, minutes and seconds: the long form would add a time-zone name.
    drawLabel(painter, defaultFont(), Qt::black, footerTime, top,
              french.toString(printedAt.time(), QStringLiteral("HH:mm:ss")));
    drawLabel(painter, reportFont(QStringLiteral("Comic Sans MS"), 9, true), labelBlue, footerProduct, top,
              QStringLiteral("PELIREX"));
}

} // namespace

DataR::DataR(std::vector<FilmSummary> films) : m_films(std::move(films)) {}

void DataR::open(const CatalogueSession& catalogue, QWidget* parent)
{
    DataE dataE;
    QString error;
    if (!dataE.open(catalogue, &error)) {
        MessageBox::show(parent, QStringLiteral("La liste des films ne peut pas être lue :\r\n") + error,
                         MessageBox::programTitle(), MessageBox::Icon::Critical);
        return;
    }
    // Declared before the preview and therefore destroyed after it: the preview's paint requests
    // call back into this report.
    const DataR report(dataE.takeFilms());
    QPrintPreviewDialog preview(parent);
    report.setUpPreview(preview);
    preview.exec();
}

void DataR::setUpPreview(QPrintPreviewDialog& preview) const
{
    preview.setObjectName(QStringLiteral("DataR"));
    preview.setWindowTitle(caption());
    preview.setModal(true);
    preview.move(Twips::toPixelsX(60), Twips::toPixelsY(345));
    preview.resize(Twips::toPixelsX(9675), Twips::toPixelsY(7380));
    // Runs for each request of the preview, for display as well as for printing, so the pages are
    // painted afresh every time. Using the preview as context ends the connection with it.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &preview](QPrinter* printer) {
            // A printer remembers the pages of an earlier choice: only a range chosen now limits the
            // printing.
            const bool someRange = printer->printRange() == QPrinter::PageRange;
            if (!print(*printer, someRange ? printer->pageRanges() : QPageRanges()))
                MessageBox::show(&preview,
                                 QStringLiteral("La liste des films ne peut pas être imprimée.\r\n"
                                                "Vérifiez l'imprimante ou le fichier choisi."),
                                 MessageBox::programTitle(), MessageBox::Icon::Critical);
        });
}

double DataR::printableHeight(const QPageLayout& page)
{
    // Starts from the full sheet, so margins already set on the page do not count twice. An A4
    // sheet of 842 points gives 842 * 20 - 2 * 1000 = 14840 twips.
    return page.fullRect(QPageLayout::Point).height() * Bands::twipsPerPoint - 2 * Bands::margin;
}

ReportPages DataR::pages(double height) const
{
    return {static_cast<int>(m_films.size()), height};
}

bool DataR::print(QPagedPaintDevice& device, const QPageRanges& ranges, const QDateTime& printedAt) const
{
    // 1000 twips are 50 points. The margins are set before painting begins, so that the first page
    // already has its origin at their corner.
    const double margin = Bands::margin / Bands::twipsPerPoint;
    device.setPageMargins({margin, margin, margin, margin}, QPageLayout::Point);
    const ReportPages layout = pages(printableHeight(device.pageLayout()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // At 1200 dots per inch, one twip becomes 1200 / 1440, about 0.83 device units; the two axes
    // may differ.
    const QTransform twips = QTransform::fromScale(device.logicalDpiX() / Bands::twipsPerInch,
                                                   device.logicalDpiY() / Bands::twipsPerInch);
    bool firstPainted = true;
    for (int index = 0; index < layout.count(); ++index) {
        if (!ranges.isEmpty() && !ranges.contains(index + 1))
            continue;
        // The device opens with a page ready, so newPage is called only from the second painted
        // page on. With the range 3-4, page 3 goes on the first sheet and one newPage precedes
        // page 4; testing index instead would leave a blank sheet.
        if (!std::exchange(firstPainted, false) && !device.newPage())
            return false;
        // Replaces the current transform rather than adding to it, so the scale does not build up
        // from page to page.
        painter.setTransform(twips);
        paintPage(painter, layout, index, printedAt);
    }
    return painter.end();
}

void DataR::paintPage(QPainter& painter, const ReportPages& pages, int index,
                      const QDateTime& printedAt) const
{
    const ReportPages::Page page = pages.page(index);
    if (page.reportHeader)
        drawLabel(painter, reportFont(QStringLiteral("Comic Sans MS"), 18, true), labelBlue, reportTitle, 0,
                  QStringLiteral("LISTE DES FILMS DIVX"));
    paintPageHeader(painter, page.pageHeaderTop);
    paintDetails(painter, page);
    paintPageFooter(painter, pages.pageFooterTop(), printedAt);
}

void DataR::paintDetails(QPainter& painter, const ReportPages::Page& page) const
{
    const QFont font = defaultFont();
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, lineWidth));
    const QFontMetricsF metrics(font, painter.device());
    const double right = cellEdges.back();
    for (int row = 0; row < page.filmCount; ++row) {
        const FilmSummary& film = m_films.at(static_cast<size_t>(page.firstFilm + row));
        // With detailTop at 870, row 3 starts at 870 + 3 * 255 = 1635. Its bottom line is at 1875,
        // one line width above the top line of the next row at 1890.
        const double top = page.detailTop + row * Bands::detail;
        const double bottom = top + rowLineBottom;
        std::array<QLineF, 2 + cellEdges.size()> lines{QLineF(0, top, right, top),
                                                       QLineF(0, bottom, right, bottom)};
        // The first two places hold the horizontal lines; the cell edges fill the rest.
        std::ranges::transform(cellEdges, lines.begin() + 2,
                               [&](double x) { return QLineF(x, top, x, bottom); });
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        // The title is the one text not printed as stored: listedTitle combines it with the
        // borrower.
        for (const DetailText& text : detailTexts)
            drawBox(painter, metrics, text.box, top,
                    text.field == &FilmSummary::title ? listedTitle(film.title, film.borrower)
                                                      : film.*text.field);
    }
}
