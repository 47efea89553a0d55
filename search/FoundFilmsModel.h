#pragma once

#include "store/FilmLoans.h"
#include "store/FilmSearch.h"

#include <QAbstractTableModel>

// The films of the last search in two columns whose order follows the mode:
// title then running time, or running time then title. Filled in one go, and
// reading the films where the search holds them, so that a search listing
// every film of a large catalogue stays instant.
class FoundFilmsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // "K" followed by the film's number.
    static constexpr int KeyRole = Qt::UserRole;

    explicit FoundFilmsModel(QObject* parent = nullptr);
    // A lent film's title says to whom, from the films out that loans last read.
    void setLoans(const FilmLoans* loans) { m_loans = loans; }

    SearchMode mode() const { return m_mode; }
    // Rebuilds the columns for mode; the list is emptied.
    void setMode(SearchMode mode);
    void setFilms(FoundFilms films);
    const FilmSummary& film(int row) const { return m_films.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether column shows the title in the current mode.
    bool isTitleColumn(int column) const;

private:
    QString titleText(const FilmSummary& found) const;

    FoundFilms m_films;
    const FilmLoans* m_loans = nullptr;
    SearchMode m_mode = SearchMode::ByTitle;
};
