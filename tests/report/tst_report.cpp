/*
 * Checks the printed list of films, from reading the catalogue to the marks on each page and the
 * preview window. Layout tests give DataR its films, have it split them into pages for a given
 * height, and paint each page on a device that records texts, lines and fills in place of drawing
 * them. Others count the pages of a real PDF, read a catalogue through DataE, or break the data
 * source and look at the recorded message. The print time is passed in, so the footer can be
 * compared word for word.
 */
#include "app/Liste.h"
#include "report/DataR.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"
#include "services/Twips.h"
#include "store/CatalogueSession.h"
#include "store/ODBC.h"
#include "store/OdbcApi.h"
#include "tests/support/TestCatalogue.h"

#include <QAction>
#include <QBuffer>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

namespace
{

// What one page put on paper, in twips from the top-left corner of the printable area.
struct DrawnText {
    QString text;
    QRectF span; // from the left end of the baseline, one line high
    QFont font;
    QColor color;
};

// Holds the marks of a page in the order they were painted. Some tests compare that order
// directly, so a change in painting order shows up even when the page looks the same.
struct DrawnPage {
    QList<DrawnText> texts;
    QList<QLineF> lines;
    QList<QPair<QRectF, QColor>> fills;

    QStringList all() const
    {
        QStringList result;
        for (const DrawnText& drawn : texts)
            result << drawn.text;
        return result;
    }
    // Answers the first text equal to the one asked for, or null. The pointer leads into texts and
    // is good as long as the page lives and gains no more texts.
    const DrawnText* find(const QString& text) const
    {
        const auto found = std::ranges::find(texts, text, &DrawnText::text);
        return found == texts.end() ? nullptr : &*found;
    }
};

// Keeps the current transform, pen and brush, because the draw calls bring just coordinates and
// the colours and offsets arrive separately through updateState. It claims all features so that
// QPainter passes its primitives on and does not replace them with paths or images of its own
// making.
class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(DrawnPage& page) : QPaintEngine(AllFeatures), m_page(page) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& changed) override
    {
        // A state change flags the parts that differ, so each one is copied when flagged and
        // otherwise keeps its last value.
        if (changed.state() & DirtyTransform)
            m_transform = changed.transform();
        if (changed.state() & DirtyPen)
            m_pen = changed.pen();
        if (changed.state() & DirtyBrush)
            m_brush = changed.brush();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The point given is the left end of the baseline. With a baseline at 1000, an ascent of
        // 200 and a descent of 50, the box runs from 800 to 1050. The start alone is mapped, so
        // the box is right for a painter that is moved but not scaled.
        const QPointF start = m_transform.map(p);
        m_page.texts.append(
            {item.text(),
             QRectF(start.x(), start.y() - item.ascent(), item.width(), item.ascent() + item.descent()),
             item.font(), m_pen.color()});
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_page.lines.append(m_transform.map(lines[i]));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        // The brush gives the colour. A rectangle drawn for its outline would be recorded here
        // too, with whatever brush is set at that moment.
        for (int i = 0; i < count; ++i)
            m_page.fills.append({m_transform.mapRect(rects[i]), m_brush.color()});
    }
    // Pictures and polygons are dropped, so a test cannot see them. QPaintEngine leaves drawPixmap
    // pure virtual, hence the empty body.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

private:
    // A reference: the page must outlive the engine and the device that holds it.
    DrawnPage& m_page;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
};

// A page of 1440 dots per inch: painter units are twips.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(DrawnPage& page) : m_engine(page) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            // In twips this is slightly more than an A4 sheet, which measures about 11906 by
            // 16838, so the whole page fits on the device.
            return 12000;
        case PdmHeight:
            return 17000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // At this resolution a font of 9 points is 180 units high, which is why the tests
            // compare pixel sizes with twips.
            return 1440;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, so the ratio comes out as 1. The default
            // answer of 1 would give a ratio close to zero.
            return static_cast<int>(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }

private:
    // Mutable because paintEngine() is const in QPaintDevice and yet has to hand out an engine
    // that can be written to.
    mutable RecordingEngine m_engine;
};

// The first ruled row of a page, as its lines draw it.
struct RuledRow {
    double top = 0;
    double bottom = 0;
    QList<double> edges; // the cell edges, left to right

    // The cell that holds span whole, clear of its edges; -1 when none does.
    qsizetype cellOf(const QRectF& span) const
    {
        if (span.top() < top || span.bottom() > bottom)
            return -1;
        // Four edges make three cells, and no edges make none. With edges at 0, 100 and 200, a
        // span from 110 to 190 is in cell 1, while one from 90 to 110 crosses an edge and gives
        // -1. Touching an edge also counts as outside.
        for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
            if (span.left() > edges.at(i) && span.right() < edges.at(i + 1))
                return i;
        }
        return -1;
    }
};

RuledRow firstRow(const DrawnPage& page)
{
    RuledRow row;
    // A page without films has no lines; the row then has no edges and cellOf answers -1 for
    // whatever it is given.
    if (page.lines.isEmpty())
        return row;
    // Finds the line that reaches highest and takes its y1, which is its top provided that
    // vertical lines are drawn downwards.
    row.top = std::ranges::min(page.lines, {}, [](const QLineF& line) {
                  return std::min(line.y1(), line.y2());
              }).y1();
    row.bottom = row.top;
    for (const QLineF& line : page.lines) {
        // Keeps the vertical lines that start exactly at the top, so those of the rows below are
        // left out. The comparison is exact and relies on the report using the same coordinate for
        // the edges of one row.
        if (line.x1() == line.x2() && std::min(line.y1(), line.y2()) == row.top) {
            row.edges << line.x1();
            row.bottom = std::max({row.bottom, line.y1(), line.y2()});
        }
    }
    // Sorted because cellOf pairs neighbouring edges, whatever order they were drawn in.
    std::ranges::sort(row.edges);
    return row;
}

// A Saturday, with a one-digit day, minute and second: the footer must show "samedi 7 mars 2026",
// without a zero before the 7, but "14:05:09" with its zeros.
const QDateTime printedAt(QDate(2026, 3, 7), QTime(14, 5, 9));

struct Rendering {
    double printableHeight;
    ReportPages pages;
    QList<DrawnPage> drawn;
};

// The pages of report as an A4 sheet would hold them.
Rendering render(const DataR& report)
{
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, {});
    // The same height cuts the pages here and is kept in the result, so the tests measure the
    // footer against the value the layout used.
    const double height = DataR::printableHeight(a4);
    Rendering rendering{height, report.pages(height), {}};
    for (int index = 0; index < rendering.pages.count(); ++index) {
        // The reference is good until the next emplace_back, which may move the list. The device
        // and painter that use it end with this pass of the loop, the painter first, as it must
        // not outlive its device.
        DrawnPage& page = rendering.drawn.emplace_back();
        RecordingDevice device(page);
        QPainter painter(&device);
        report.paintPage(painter, rendering.pages, index, printedAt);
    }
    return rendering;
}

int pdfPageCount(const DataR& report, const QPageRanges& ranges = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    // Answers -1 when printing is refused, which no expected page count can match.
    if (!report.print(pdf, ranges, printedAt))
        return -1;
    buffer.close();
    // Counts page objects in the raw PDF. The character after "Page" must not be an s, which
    // leaves out the "/Type /Pages" node that groups them.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(buffer.data()).count(pageObject));
}

std::vector<FilmSummary> numberedFilms(int count)
{
    std::vector<FilmSummary> films;
    // The titles are padded to four digits, "Film 0000" first, so that alphabetical and numeric
    // order agree. The film numbers start at 1, one ahead of the titles.
    for (int i = 0; i < count; ++i)
        films.push_back({i + 1, QStringLiteral("Film %1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("1H30"), QStringLiteral("2")});
    return films;
}

QStringList titlesOf(const std::vector<FilmSummary>& films)
{
    QStringList titles;
    for (const FilmSummary& film : films)
        titles << film.title;
    return titles;
}

// In the order of the cells from left to right, since the tests match captions and cells by index.
const QStringList headingCaptions{QStringLiteral("Titre"), QStringLiteral("Durée"),
                                  QStringLiteral("Nombre CD")};
const QString reportTitle = QStringLiteral("LISTE DES FILMS DIVX");

// Closes the modal window that opens while it lives, after inspect has seen it.
class ModalCatcher
{
public:
    // Must be created before the call that opens the window, since that call blocks. The timer
    // then fires inside the window's own event loop, every 10 ms, until a modal window is active.
    explicit ModalCatcher(std::function<void(QWidget*)> inspect = {}) : m_inspect(std::move(inspect))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before inspect runs, so that an event loop started in there cannot bring the
            // handler back in. One catcher therefore closes one window.
            m_timer.stop();
            // Set before the inspection: a failed check in inspect returns from that function
            // alone, and the window is still closed below.
            caught = true;
            if (m_inspect)
                m_inspect(modal);
            modal->close();
        });
        m_timer.start(10);
    }
    bool caught = false;

private:
    std::function<void(QWidget*)> m_inspect;
    QTimer m_timer;
};

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesRepeatHeadingsAndFooterUnderTheTitle_data()
    {
        QTest::addColumn<int>("films");
        QTest::addColumn<int>("expectedPages");
        // Without films there is still one page, with its title, headings and footer but no ruled
        // row.
        QTest::newRow("aucun film") << 0 << 1;
        QTest::newRow("un film") << 1 << 1;
        QTest::newRow("trois pages") << 110 << 3;
    }

    void pagesRepeatHeadingsAndFooterUnderTheTitle()
    {
        QFETCH(int, films);
        QFETCH(int, expectedPages);
        const DataR report(numberedFilms(films));
        // The PDF and the recorded pages come from two separate runs of the layout, and both must
        // agree on the count.
        QCOMPARE(pdfPageCount(report), expectedPages);
        const Rendering rendering = render(report);
        QCOMPARE(rendering.pages.count(), expectedPages);

        QStringList printedTitles;
        for (int index = 0; index < expectedPages; ++index) {
            const DrawnPage& page = rendering.drawn.at(index);
            const QStringList texts = page.all();
            QCOMPARE(texts.count(reportTitle), index == 0 ? 1 : 0);
            for (const QString& caption : headingCaptions)
                QCOMPARE(texts.count(caption), 1);
            QCOMPARE(texts.count(QStringLiteral("samedi 7 mars 2026")), 1);
            QCOMPARE(texts.count(QStringLiteral("PELIREX")), 1);
            const QRectF product = page.find(QStringLiteral("PELIREX"))->span;
            // The footer band is the lowest part of the printable height, and the product name
            // must lie wholly inside it.
            QVERIFY(product.top() > rendering.printableHeight - Bands::pageFooter);
            QVERIFY(product.bottom() < rendering.printableHeight);

            // The ruled rows fill the page down to the footer, and no further.
            double lowestLine = 0;
            for (const QLineF& line : page.lines)
                lowestLine = std::max({lowestLine, line.y1(), line.y2()});
            QVERIFY(lowestLine <= rendering.printableHeight - Bands::pageFooter);
            // On each page but the last, one more row would have run into the footer. This catches
            // a layout that breaks the page too early, while the check above catches one that
            // breaks too late.
            if (index + 1 < expectedPages)
                QVERIFY(lowestLine + Bands::detail > rendering.printableHeight - Bands::pageFooter);
            // Each row has six lines of its own: four vertical edges for the three cells, one line
            // above and one below.
            QCOMPARE(page.lines.size(), 6 * rendering.pages.page(index).filmCount);
            for (const DrawnText& drawn : page.texts) {
                if (drawn.text.startsWith(QStringLiteral("Film ")))
                    printedTitles << drawn.text;
            }
        }
        // Gathered over all the pages, so a film lost, repeated or moved at a page break makes the
        // lists differ.
        QCOMPARE(printedTitles, titlesOf(report.films()));
    }

    void chosenPagesAloneArePrinted()
    {
        // The same 110 films fill three pages in the test above, so both ranges leave something
        // out. The empty range that pdfPageCount uses by default prints them all.
        const DataR report(numberedFilms(110));
        QCOMPARE(pdfPageCount(report, QPageRanges::fromString(QStringLiteral("2-3"))), 2);
        QCOMPARE(pdfPageCount(report, QPageRanges::fromString(QStringLiteral("1"))), 1);
    }

    void bandsHoldTheirTextsInPlace()
    {
        const DataR report({{1, QStringLiteral("Alien"), QStringLiteral("1H57"), QStringLiteral("2")}});
        const DrawnPage page = render(report).drawn.first();
        const RuledRow row = firstRow(page);
        QCOMPARE(row.edges.size(), 4);
        const double left = row.edges.front();
        const double right = row.edges.back();

        const DrawnText* title = page.find(reportTitle);
        QCOMPARE(title->color, QColor(0, 0, 255));
        QVERIFY(title->font.bold());
        // 18 points at 20 twips each, that is 360. In the same way 285 below is 14.25 points, 165
        // is 8.25 and 180 is 9.
        QCOMPARE(title->font.pixelSize(), 18 * 20);
        // Centred over the ruled row and not over the sheet. The tolerance of 40 twips is two
        // points.
        QVERIFY(qAbs(title->span.center().x() - (left + right) / 2) < 40);
        QVERIFY(title->span.bottom() < row.top);

        // One grey heading over each cell, its caption centred on it, the row right below.
        QList<QRectF> headingFills;
        for (const auto& [rect, colour] : page.fills) {
            if (colour == QColor(224, 224, 224))
                headingFills << rect;
        }
        // Sorted from left to right so that headings, captions and cells can be matched by index,
        // whatever order the fills were painted in.
        std::ranges::sort(headingFills, {}, &QRectF::left);
        QCOMPARE(headingFills.size(), headingCaptions.size());
        QCOMPARE(headingFills.front().left(), left);
        // The last heading may reach past the right edge of the row, but must not stop short of
        // it.
        QVERIFY(headingFills.back().right() >= right);
        for (qsizetype i = 0; i < headingCaptions.size(); ++i) {
            const QRectF& fill = headingFills.at(i);
            QCOMPARE(fill.bottom(), row.top);
            // The centre is compared, not the sides, as a heading need not have exactly the width
            // of its cell.
            QVERIFY(fill.center().x() > row.edges.at(i) && fill.center().x() < row.edges.at(i + 1));
            const DrawnText* heading = page.find(headingCaptions.at(i));
            QVERIFY(heading->font.bold());
            QCOMPARE(heading->font.pixelSize(), 285);
            QVERIFY(heading->span.left() >= fill.left() && heading->span.right() <= fill.right());
            QVERIFY(qAbs(heading->span.center().x() - fill.center().x()) < 20);
        }

        QVERIFY(page.lines.contains(QLineF(left, row.top, right, row.top)));
        QVERIFY(page.lines.contains(QLineF(left, row.bottom, right, row.bottom)));

        // The title starts at the left of its cell, the running time is centred in its own.
        const QStringList values{QStringLiteral("Alien"), QStringLiteral("1H57"), QStringLiteral("2")};
        // The index of a value is also the index of the cell it has to be in, wholly and clear of
        // the edges.
        for (qsizetype i = 0; i < values.size(); ++i) {
            const DrawnText* value = page.find(values.at(i));
            QCOMPARE(value->font.pixelSize(), 165);
            QVERIFY2(row.cellOf(value->span) == i, qPrintable(value->text));
        }
        QVERIFY(page.find(QStringLiteral("Alien"))->span.left() - left < 250);
        QVERIFY(qAbs(page.find(QStringLiteral("1H57"))->span.center().x() -
                     (row.edges.at(1) + row.edges.at(2)) / 2) < 40);

        // The time alone, without a time-zone name after it, ends where the rows end.
        const auto timeText = std::ranges::find_if(page.texts, [](const DrawnText& drawn) {
            return drawn.text.startsWith(QStringLiteral("14:05:09"));
        });
        QVERIFY(timeText != page.texts.end());
        QCOMPARE(timeText->text, QStringLiteral("14:05:09"));
        QVERIFY(qAbs(timeText->span.right() - right) < 40);
        const DrawnText* product = page.find(QStringLiteral("PELIREX"));
        QCOMPARE(product->color, QColor(0, 0, 255));
        QCOMPARE(product->font.pixelSize(), 180);
    }

    void longValuesStayInTheirCells()
    {
        const QString longTitle = QStringLiteral("Le titre interminable d'un film ").repeated(8);
        const QString longCount = QStringLiteral("1234567890").repeated(10);
        const DataR report({{1, longTitle, QStringLiteral("9H59 et encore bien plus que cela"), longCount}});
        const DrawnPage page = render(report).drawn.first();
        const RuledRow row = firstRow(page);
        QStringList detailTexts;
        for (const DrawnText& drawn : page.texts) {
            // Keeps the texts lying within the height of the first row; the title, headings and
            // footer fall outside it.
            if (drawn.span.top() < row.top || drawn.span.bottom() > row.bottom)
                continue;
            // The number of texts found so far is the cell expected next, so this checks at once
            // that each text stays in its cell and that they come from left to right.
            QVERIFY2(row.cellOf(drawn.span) == detailTexts.size(), qPrintable(drawn.text));
            // U+2026 is the ellipsis: a value too long for its cell is cut and ends with it. The
            // count of three below shows that none was wrapped onto a second line.
            QVERIFY2(drawn.text.endsWith(QChar(0x2026)), qPrintable(drawn.text));
            detailTexts << drawn.text;
        }
        QCOMPARE(detailTexts.size(), 3);
        QVERIFY(detailTexts.first().startsWith(QStringLiteral("Le titre interminable")));
    }

    void listIsInFrenchTitleOrderAndShowsNoOtherField()
    {
        QString sql = TestCatalogue::settingsSql();
        // Accents, a lower-case initial and three titles starting with the same two letters. By
        // character codes Ecran would come first and École after Zorro; in French order it is
        // eclipse, École, Ecran.
        const QStringList films{"Zorro|0H50|1", "Été|2H10|1", "eclipse|1H00|2", "Ecran|0H30|1",
                                "École|1H30|3"};
        for (int i = 0; i < films.size(); ++i) {
            const QStringList fields = films.at(i).split(QLatin1Char('|'));
            // The numbers start at 701, so they cannot be mistaken for row positions. The last two
            // columns hold texts such as "genre701" that must not reach the paper.
            sql += QStringLiteral("INSERT INTO Films (\"Numéro\", Titre, \"Durée\", \"Nb CD\", col1, col9) "
                                  "VALUES (%1, '%2', '%3', '%4', 'réalisateur%1', 'genre%1');\n")
                       .arg(QString::number(701 + i), fields.at(0), fields.at(1), fields.at(2));
        }
        TestCatalogue catalogue(sql);
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Sorts the main window by running time first, which puts Ecran on top, to show that the
        // report keeps to title order whatever the window does.
        liste->menuAction(QStringLiteral("trieduree"))->trigger();
        QCOMPARE(liste->DataGrid1().cellText(0, 1), QStringLiteral("Ecran"));

        DataE dataE;
        QString error;
        QVERIFY2(dataE.open(liste->catalogue(), &error), qPrintable(error));
        QCOMPARE(titlesOf(dataE.rsFilms()), (QStringList{"eclipse", "École", "Ecran", "Été", "Zorro"}));
        QCOMPARE(dataE.rsFilms().at(1).runningTime, QStringLiteral("1H30"));
        QCOMPARE(dataE.rsFilms().at(1).cdCount, QStringLiteral("3"));
        // Reading the list can never change the catalogue.
        OdbcApi::Connection reader;
        QVERIFY2(PrintedList::openReadOnly(liste->catalogue().target(), reader, &error), qPrintable(error));
        // The statement has to fail on this connection, and the count below confirms through the
        // test's own access that the five films are still there.
        QCOMPARE(reader.execute(QStringLiteral("DELETE FROM Films")), -1);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 5);

        const DrawnPage page = render(DataR(dataE.takeFilms())).drawn.first();
        QStringList expected{reportTitle};
        expected << headingCaptions;
        const QStringList inTitleOrder{"eclipse|1H00|2", "École|1H30|3", "Ecran|0H30|1", "Été|2H10|1",
                                       "Zorro|0H50|1"};
        for (const QString& film : inTitleOrder)
            expected << film.split(QLatin1Char('|'));
        expected << QStringLiteral("samedi 7 mars 2026") << QStringLiteral("PELIREX");
        QStringList printed = page.all();
        // One text more than expected, the time, which stands just before the product name. It is
        // taken out by position, so the size is checked first. The exact comparison of the rest
        // also proves that no other field was printed.
        QVERIFY(printed.size() == expected.size() + 1);
        QVERIFY(printed.takeAt(printed.size() - 2).startsWith(QStringLiteral("14:05:09")));
        QCOMPARE(printed, expected);
    }

    void unreadableDataIsToldInFrench_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("source absente") << "source"
                                        << "La source de données « %1 » ne peut pas être ouverte.";
        QTest::newRow("fichier absent") << "fichier"
                                        << "La source de données « %1 » ne peut pas être ouverte.";
        QTest::newRow("table absente") << "table"
                                       << "La table des films ne peut pas être lue.";
        QTest::newRow("colonne absente") << "colonne"
                                         << "La table des films n'a pas les colonnes Titre, Durée et Nb CD.";
    }

    void unreadableDataIsToldInFrench()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, reason);
        TestCatalogue catalogue;
        const bool aboutTheFile = breakage == QLatin1String("source") || breakage == QLatin1String("fichier");
        if (TestCatalogue::onServer() && aboutTheFile)
            QSKIP("a list on a server is reached without the data-source entry and without the file");
        // Each case breaks one thing: "source" leaves the data source unregistered, the others
        // register it and then remove the file, rename the table or rename a column.
        if (breakage != QLatin1String("source"))
            QVERIFY(catalogue.registerDataSource());
        if (breakage == QLatin1String("fichier"))
            QVERIFY(QFile::remove(catalogue.databasePath()));
        if (breakage == QLatin1String("table"))
            QVERIFY(catalogue.exec(QStringLiteral("ALTER TABLE Films RENAME TO Anciens")));
        if (breakage == QLatin1String("colonne"))
            QVERIFY(catalogue.exec(QStringLiteral("ALTER TABLE Films RENAME COLUMN \"Nb CD\" TO Disques")));

        // The catalogue as the main window would hold it, though here it cannot be read.
        CatalogueSession session(catalogue.databasePath());
        // The outcome is not checked, since failing to read is the very state some of these cases
        // need.
        session.open();
        // No window is expected. Should a preview open all the same, the catcher closes it, and
        // the test fails instead of waiting for a user.
        const ModalCatcher catcher;
        DataR::open(session, nullptr);
        QVERIFY(!catcher.caught);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // Compares the beginning alone, as the message may go on with details that are not fixed
        // here. The reason is copied first because replace() changes the string in place; texts
        // without %1 pass through unchanged.
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("La liste des films ne peut pas être lue :\r\n") +
                     QString(reason).replace(QStringLiteral("%1"), ODBC::dataSourceName())),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.first().title, QStringLiteral("Pelirex"));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
    }

    void printCommandShowsTheModalPreview()
    {
        QStringList films;
        for (int i = 0; i < 60; ++i)
            films << QStringLiteral("Film %1|1H30|1").arg(i);
        TestCatalogue catalogue(TestCatalogue::settingsSql() + TestCatalogue::filmsSql(films));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        // Start at -1, so that a callback that stops early leaves values that cannot pass the
        // comparisons after the click.
        int previewPages = -1;
        int layoutPages = -1;
        const ModalCatcher catcher([&](QWidget* modal) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
            QVERIFY(preview);
            QCOMPARE(preview->windowTitle(),
                     QStringLiteral("Pelirex - Impression de la liste des films DivX"));
            QVERIFY(preview->isModal());
            QCOMPARE(preview->pos(), QPoint(Twips::toPixelsX(60), Twips::toPixelsY(345)));
            QCOMPARE(preview->size(), QSize(Twips::toPixelsX(9675), Twips::toPixelsY(7380)));
            previewPages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
            // Laid out for the paper of the preview's own printer, which need not be A4, so both
            // counts rest on the same height. Sixty films take two pages, which makes the
            // comparison mean more than one page equal to one.
            layoutPages = DataR(numberedFilms(60))
                              .pages(DataR::printableHeight(preview->printer()->pageLayout()))
                              .count();
        });
        // Returns once the catcher has closed the preview, so the values noted in its callback are
        // ready on the next lines.
        liste->button(QStringLiteral("Command5"))->click();
        QVERIFY(catcher.caught);
        QCOMPARE(layoutPages, 2);
        QCOMPARE(previewPages, layoutPages);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void refusedPrintingIsReported()
    {
        const DataR report(numberedFilms(3));
        QPrintPreviewDialog preview;
        report.setUpPreview(preview);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(
            QDir(QDir::tempPath()).filePath(QStringLiteral("absent/dossier/liste.pdf")));
        // Has to be announced before the warning is issued. QtTest also fails the test if the
        // warning does not come, so this confirms that printing failed where intended.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        // Emitted by hand in place of showing the preview: it runs the handler that setUpPreview
        // connected, without a window to close.
        Q_EMIT preview.paintRequested(&printer);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("La liste des films ne peut pas être imprimée.\r\n"
                                                    "Vérifiez l'imprimante ou le fichier choisi."));
        QCOMPARE(shown.first().icon, MessageBox::Icon::Critical);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
