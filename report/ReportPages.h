#pragma once

// Heights of the film list's bands, in twips.
namespace Bands
{
inline constexpr double twipsPerInch = 1440;
inline constexpr double twipsPerPoint = 20;
inline constexpr double reportWidth = 9435;
inline constexpr double margin = 1000;
inline constexpr double reportHeader = 570; // Section4
inline constexpr double pageHeader = 300;   // Section2
inline constexpr double detail = 255;       // Section1
inline constexpr double pageFooter = 855;   // Section3
} // namespace Bands

// Where the bands fall on the pages: the report header opens the first page,
// every page starts with the page header and ends with the page footer at the
// bottom of the printable area, and the detail bands fill the room between.
// Computed once for all rows; asking for a page costs nothing.
class ReportPages
{
public:
    struct Page {
        bool reportHeader = false;
        double pageHeaderTop = 0;
        double detailTop = 0;
        int firstFilm = 0;
        int filmCount = 0;
    };

    ReportPages(int filmCount, double printableHeight);

    int count() const { return m_count; }
    Page page(int index) const;
    double pageFooterTop() const { return m_pageFooterTop; }
    int bandsOnFirstPage() const { return m_firstPageBands; }
    int bandsOnOtherPages() const { return m_otherPageBands; }

private:
    int m_filmCount;
    double m_pageFooterTop;
    int m_firstPageBands;
    int m_otherPageBands;
    int m_count;
};
