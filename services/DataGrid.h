#pragma once

#include <QAbstractTableModel>
#include <QFrame>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QTableView;
class FilmList;

// The film grid: a caption above a table bound to the main list's films. Its
// columns are the program's own list (caption, bound field, width in twips,
// visibility); the rows follow the list's order and its current film. The grid
// only reads the list: a row the user moves to is told by currentRowChosen,
// for its owner to make it the list's current film.
class DataGrid : public QFrame
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setFilmList(const FilmList* films);
    void setCaption(const QString& caption);
    QString caption() const;

    int columnCount() const;
    // Inserts an unbound column at position and returns its index.
    int addColumn(int position);
    // Adds a column at the end, bound to dataField; false when the field does not exist.
    bool appendColumn(const QString& caption, const QString& dataField, double widthTwips, bool visible);
    // Removes the last column bearing caption; false when none bears it.
    bool removeColumn(const QString& caption);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnWidth(int column, double twips);
    double columnWidth(int column) const;
    void setColumnCaption(int column, const QString& caption);
    QString columnCaption(int column) const;
    // Binds the column to a field of the films; false when there is no such field.
    bool setColumnDataField(int column, const QString& fieldName);
    QString columnDataField(int column) const;

    // Sets the whole grid's size in twips.
    void setWidthTwips(double twips);
    void setHeightTwips(double twips);

    // A short mark in the header of a row (empty for none) and its tooltip,
    // asked for each row at its sorted position; marked again by refreshRowMarks().
    using RowMarks = std::function<std::pair<QString, QString>(int row)>;
    void setRowMarks(RowMarks marks);
    void refreshRowMarks();

    QTableView* view() const;
    QString cellText(int row, int column) const;
    // The rows in the order that sorting the films by sortText would give.
    std::vector<int> rowsInOrder(const QString& sortText) const;

Q_SIGNALS:
    void mouseMoved();
    // The user moved the grid's cursor to this row.
    void currentRowChosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Column {
        QString caption;
        QString dataField;
        int fieldIndex = -1;
        double widthTwips = 0;
        bool visible = true;
    };
    class Model;
    class ScrollBar;
    class View;

    void applyColumnState(int column);
    void rebindColumns();
    void rememberColumnWidths();
    void restoreColumnState();
    int cursorColumn() const;
    void followCurrentRow(int position);

    QLabel* m_caption;
    View* m_view;
    Model* m_model;
    const FilmList* m_films = nullptr;
    std::vector<Column> m_columns;
    RowMarks m_rowMarks;
    bool m_following = false;
};
