/*
 * Divides the films among pages from the heights of the bands. The constructor works out how many
 * rows fit on the first page and on the others, and page() derives any page from those numbers
 * alone.
 */
#include "report/ReportPages.h"

#include <algorithm>
#include <cmath>

namespace
{

// At least one band a page, so that a page too small for the design still ends.
int bandsBetween(double top, double bottom)
{
    constexpr double rounding = 1e-6;
    // The small allowance keeps an exact fit from losing a row to floating-point error.
    return std::max(1, static_cast<int>(std::floor((bottom - top) / Bands::detail + rounding)));
}

} // namespace

// The division rounds up: with 51 rows on the first page and 53 on others, 105 films give 1 + (54
// + 52) / 53 = 3 pages. No films still give one page.
ReportPages::ReportPages(int filmCount, double printableHeight)
    : m_filmCount(std::max(0, filmCount)), m_pageFooterTop(printableHeight - Bands::pageFooter),
      m_firstPageBands(bandsBetween(Bands::reportHeader + Bands::pageHeader, m_pageFooterTop)),
      m_otherPageBands(bandsBetween(Bands::pageHeader, m_pageFooterTop)),
      m_count(1 + (std::max(0, m_filmCount - m_firstPageBands) + m_otherPageBands - 1) / m_otherPageBands)
{
}

ReportPages::Page ReportPages::page(int index) const
{
    if (index <= 0) {
        return {.reportHeader = true,
                .pageHeaderTop = Bands::reportHeader,
                .detailTop = Bands::reportHeader + Bands::pageHeader,
                .firstFilm = 0,
                .filmCount = std::min(m_filmCount, m_firstPageBands)};
    }
    // Capped at the film count, so an index past the last page yields no rows.
    const int first = std::min(m_filmCount, m_firstPageBands + (index - 1) * m_otherPageBands);
    return {.reportHeader = false,
            .pageHeaderTop = 0,
            .detailTop = Bands::pageHeader,
            .firstFilm = first,
            .filmCount = std::min(m_otherPageBands, m_filmCount - first)};
}
