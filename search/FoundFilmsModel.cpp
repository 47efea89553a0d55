/*
 * Presents the films of a search as a two-column table for a Qt view. The mode and the films are
 * replaced whole inside a model reset, and cell texts are worked out from them when the view asks.
 * isTitleColumn alone decides which column holds the title, for cells and headings alike.
 */
#include "search/FoundFilmsModel.h"

FoundFilmsModel::FoundFilmsModel(QObject* parent) : QAbstractTableModel(parent) {}

void FoundFilmsModel::setMode(SearchMode mode)
{
    beginResetModel();
    m_mode = mode;
    m_films = {};
    endResetModel();
}

void FoundFilmsModel::setFilms(FoundFilms films)
{
    beginResetModel();
    m_films = std::move(films);
    endResetModel();
}

int FoundFilmsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_films.count();
}

int FoundFilmsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

bool FoundFilmsModel::isTitleColumn(int column) const
{
    // True when both comparisons agree: by title, column 0 gives true == true; by running time,
    // column 1 gives false == false.
    return (column == 0) == (m_mode == SearchMode::ByTitle);
}

QVariant FoundFilmsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FilmSummary& found = film(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return isTitleColumn(index.column()) ? titleText(found) : found.runningTime;
    case KeyRole:
        return QStringLiteral("K") + QString::number(found.number);
    default:
        return {};
    }
}

QString FoundFilmsModel::titleText(const FilmSummary& found) const
{
    // The loan is looked up at each display, so the borrower appears without the found films being
    // changed.
    const std::optional<Loan> loan = m_loans ? m_loans->outLoan(found.number) : std::nullopt;
    return listedTitle(found.title, loan ? loan->borrower : QString());
}

QVariant FoundFilmsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return QAbstractTableModel::headerData(section, orientation, role);
    return isTitleColumn(section) ? QStringLiteral("Titre") : QStringLiteral("Durée");
}
