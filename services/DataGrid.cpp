#include "services/DataGrid.h"

#include "services/Twips.h"
#include "store/FilmList.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace
{

// A tooltip whose text looks like markup is shown as rich text: the user's own
// words (a title, a borrower's name) are shown exactly as typed.
QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped())
               : text;
}

} // namespace

class DataGrid::Model : public QAbstractTableModel
{
public:
    explicit Model(DataGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_grid.m_films ? 0 : m_grid.m_films->count();
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_grid.m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const QString text = m_grid.cellText(index.row(), index.column());
        return role == Qt::ToolTipRole ? plainToolTip(text) : text;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return rowMark(section, role);
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(m_grid.m_columns.size()))
            return {};
        return m_grid.m_columns[static_cast<size_t>(section)].caption;
    }

    QVariant rowMark(int row, int role) const
    {
        if (!m_grid.m_rowMarks || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || row < 0 ||
            row >= rowCount({}))
            return {};
        const auto [mark, tip] = m_grid.m_rowMarks(row);
        return role == Qt::DisplayRole ? mark : plainToolTip(tip);
    }
    void changeRowMarks()
    {
        if (rowCount({}) > 0)
            Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount({}) - 1);
    }

    void beginInsertColumn(int position) { beginInsertColumns({}, position, position); }
    void endInsertColumn() { endInsertColumns(); }
    void beginRemoveColumn(int position) { beginRemoveColumns({}, position, position); }
    void endRemoveColumn() { endRemoveColumns(); }
    void changeColumn(int column)
    {
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
        if (rowCount({}) > 0)
            Q_EMIT dataChanged(index(0, column), index(rowCount({}) - 1, column));
    }
    void changeCell(int row, int field)
    {
        for (size_t c = 0; c < m_grid.m_columns.size(); ++c) {
            if (m_grid.m_columns[c].fieldIndex == field)
                Q_EMIT dataChanged(index(row, static_cast<int>(c)), index(row, static_cast<int>(c)));
        }
    }

    void connectFilms(const FilmList& films)
    {
        connect(&films, &FilmList::aboutToReset, this, [this] {
            m_grid.rememberColumnWidths();
            beginResetModel();
        });
        connect(&films, &FilmList::reset, this, [this] {
            m_grid.rebindColumns();
            endResetModel();
            m_grid.restoreColumnState();
        });
        connect(&films, &FilmList::rowAboutToBeRemoved, this,
                [this](int position) { beginRemoveRows({}, position, position); });
        connect(&films, &FilmList::rowRemoved, this, [this] { endRemoveRows(); });
        connect(&films, &FilmList::rowAboutToBeInserted, this,
                [this](int position) { beginInsertRows({}, position, position); });
        connect(&films, &FilmList::rowInserted, this, [this] { endInsertRows(); });
        connect(&films, &FilmList::valueChanged, this,
                [this](int row, int field) { changeCell(row, field); });
    }

private:
    DataGrid& m_grid;
};

// A scroll bar that is drawn again only when what it shows changes: a list
// that loses or gains one film among thousands leaves the slider on the same
// pixels, and Qt would otherwise repaint the whole bar at every change of range.
class DataGrid::ScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderRangeChange && look() == m_drawn)
            return;
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QScrollBar::paintEvent(event);
        m_drawn = look();
    }

private:
    // The slider's place, and whether either end is reached (its arrow then looks disabled).
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    std::optional<Look> m_drawn;
};

// After a row is taken out, Qt's table view lays everything out again: it
// measures the row headers, places both scroll bars anew (which repaints them)
// and repaints every visible row. Only the rows from the removed one down and
// the vertical scroll bar's range have changed; in a long list the rest costs
// more than the deletion itself. Any other change takes Qt's full layout.
class DataGrid::View : public QTableView
{
public:
    using QTableView::QTableView;

    // Lays the view out now if a change left it to be laid out later, so that
    // scrolling to a row sees the current row count.
    void layOutNow() { executeDelayedItemsLayout(); }

    void doItemsLayout() override
    {
        const std::optional<QRect> removed = std::exchange(m_removed, std::nullopt);
        if (!removed || !layOutAfterRemoval(*removed))
            QTableView::doItemsLayout();
    }

    void reset() override
    {
        m_removed.reset();
        QTableView::reset();
    }

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override
    {
        executeDelayedItemsLayout();
        m_removed.reset();
        if (start == end)
            m_removed = QRect(0, rowViewportPosition(start), viewport()->width(), rowHeight(start));
        QTableView::rowsAboutToBeRemoved(parent, start, end);
    }

    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        m_removed.reset();
        QTableView::rowsInserted(parent, start, end);
    }

private:
    // The grid gives every row the same height, so the rows that fit in the
    // viewport (the scroll bar's page step) are as many as before. While the
    // list stays longer than the viewport and the view need not scroll back,
    // the scroll bar only gets a shorter range: the scroll area need not place
    // its bars again, which would repaint both (hence the silenced signal).
    bool layOutAfterRemoval(const QRect& removed)
    {
        QHeaderView* rows = verticalHeader();
        QScrollBar* bar = verticalScrollBar();
        const int maximum = rows->count() - rows->hiddenSectionCount() - bar->pageStep();
        if (verticalScrollMode() != ScrollPerItem || maximum < 1 || bar->maximum() < 1 ||
            bar->value() > maximum)
            return false;
        {
            const QSignalBlocker silent(bar);
            bar->setMaximum(maximum);
        }
        rows->setUpdatesEnabled(true); // Qt holds the header's painting until the layout
        QWidget* cells = viewport();
        if (removed.top() < 0) {
            cells->update();
        } else {
            // The rows below move up into the removed row's place; only the
            // strip that frees at the bottom needs drawing.
            cells->scroll(0, -removed.height(),
                          QRect(0, removed.bottom() + 1, cells->width(), cells->height()));
        }
        return true;
    }

    // Where the row being removed was drawn, if one row alone goes.
    std::optional<QRect> m_removed;
};

DataGrid::DataGrid(QWidget* parent)
    : QFrame(parent), m_caption(new QLabel(this)), m_view(new View(this)), m_model(new Model(*this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Button);
    layout->addWidget(m_caption);
    layout->addWidget(m_view);
    m_view->setVerticalScrollBar(new ScrollBar(Qt::Vertical, m_view));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus between the window's controls, never the current film.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    // Not highlighting, the column headings have no use for the film selected:
    // sharing the view's selection they would be repainted at every move.
    m_view->horizontalHeader()->setSelectionModel(
        new QItemSelectionModel(m_model, m_view->horizontalHeader()));
    // Every part of the grid under the pointer reports its moves: the cells, the
    // headers, the scroll bars, the corner between them and the caption.
    const QList<QWidget*> watched = {m_view->viewport(),
                                     m_view->horizontalHeader()->viewport(),
                                     m_view->verticalHeader()->viewport(),
                                     m_view->horizontalScrollBar(),
                                     m_view->verticalScrollBar(),
                                     m_view,
                                     m_view->findChild<QAbstractButton*>(),
                                     m_caption};
    for (QWidget* part : watched) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
    setMouseTracking(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_following && m_films && current.isValid())
                    Q_EMIT currentRowChosen(current.row());
            });
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const
{
    return m_view;
}

void DataGrid::setFilmList(const FilmList* films)
{
    if (m_films)
        disconnect(m_films, nullptr, m_model, nullptr);
    m_films = films;
    if (films) {
        m_model->connectFilms(*films);
        connect(films, &FilmList::currentChanged, m_model, [this](int row) { followCurrentRow(row); });
    }
}

void DataGrid::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

QString DataGrid::caption() const
{
    return m_caption->text();
}

int DataGrid::columnCount() const
{
    return static_cast<int>(m_columns.size());
}

int DataGrid::addColumn(int position)
{
    position = std::clamp(position, 0, columnCount());
    m_model->beginInsertColumn(position);
    m_columns.insert(m_columns.begin() + position, Column{});
    m_model->endInsertColumn();
    m_columns[static_cast<size_t>(position)].widthTwips =
        Twips::fromPixelsX(m_view->horizontalHeader()->sectionSize(position));
    return position;
}

bool DataGrid::appendColumn(const QString& caption, const QString& dataField, double widthTwips, bool visible)
{
    const int column = addColumn(columnCount());
    setColumnVisible(column, visible);
    setColumnWidth(column, widthTwips);
    setColumnCaption(column, caption);
    return setColumnDataField(column, dataField);
}

bool DataGrid::removeColumn(const QString& caption)
{
    for (int column = columnCount() - 1; column >= 0; --column) {
        if (m_columns[static_cast<size_t>(column)].caption != caption)
            continue;
        rememberColumnWidths();
        m_model->beginRemoveColumn(column);
        m_columns.erase(m_columns.begin() + column);
        m_model->endRemoveColumn();
        restoreColumnState();
        return true;
    }
    return false;
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columns[static_cast<size_t>(column)].visible = visible;
    applyColumnState(column);
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setColumnWidth(int column, double twips)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columns[static_cast<size_t>(column)].widthTwips = twips;
    applyColumnState(column);
}

double DataGrid::columnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    if (m_view->isColumnHidden(column))
        return m_columns[static_cast<size_t>(column)].widthTwips;
    return Twips::fromPixelsX(m_view->horizontalHeader()->sectionSize(column));
}

void DataGrid::setColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columns[static_cast<size_t>(column)].caption = caption;
    m_model->changeColumn(column);
}

QString DataGrid::columnCaption(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[static_cast<size_t>(column)].caption : QString();
}

bool DataGrid::setColumnDataField(int column, const QString& fieldName)
{
    // Design columns are bound before the list is read; their fields are found when it reads its rows.
    const bool unknownField = m_films && m_films->hasFields() && m_films->fieldIndex(fieldName) < 0;
    if (column < 0 || column >= columnCount() || fieldName.isEmpty() || unknownField)
        return false;
    auto& entry = m_columns[static_cast<size_t>(column)];
    entry.dataField = fieldName;
    entry.fieldIndex = m_films ? m_films->fieldIndex(fieldName) : -1;
    m_model->changeColumn(column);
    return true;
}

QString DataGrid::columnDataField(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[static_cast<size_t>(column)].dataField
                                                 : QString();
}

void DataGrid::rebindColumns()
{
    for (auto& column : m_columns)
        column.fieldIndex =
            m_films && !column.dataField.isEmpty() ? m_films->fieldIndex(column.dataField) : -1;
}

void DataGrid::setWidthTwips(double twips)
{
    resize(Twips::toPixelsX(twips), height());
}

void DataGrid::setHeightTwips(double twips)
{
    resize(width(), Twips::toPixelsY(twips));
}

QString DataGrid::cellText(int row, int column) const
{
    if (!m_films || column < 0 || column >= columnCount())
        return {};
    return m_films->valueAt(row, m_columns[static_cast<size_t>(column)].fieldIndex);
}

std::vector<int> DataGrid::rowsInOrder(const QString& sortText) const
{
    return m_films ? m_films->rowsInOrder(sortText) : std::vector<int>();
}

void DataGrid::applyColumnState(int column)
{
    const auto& entry = m_columns[static_cast<size_t>(column)];
    m_view->setColumnHidden(column, !entry.visible);
    if (entry.visible)
        m_view->horizontalHeader()->resizeSection(column, Twips::toPixelsX(entry.widthTwips));
}

void DataGrid::rememberColumnWidths()
{
    for (int column = 0; column < columnCount(); ++column) {
        if (!m_view->isColumnHidden(column))
            m_columns[static_cast<size_t>(column)].widthTwips =
                Twips::fromPixelsX(m_view->horizontalHeader()->sectionSize(column));
    }
}

void DataGrid::restoreColumnState()
{
    for (int column = 0; column < columnCount(); ++column)
        applyColumnState(column);
    if (m_films && m_films->hasCurrentRow())
        followCurrentRow(m_films->currentRow());
}

// The view moves its cursor from the current cell: on a hidden column, Up and
// Down would find no cell to go to, and removing a row would walk every row of
// the list looking for a shown one. The current column stays where the user put
// it while it is shown, else the first shown column takes it.
int DataGrid::cursorColumn() const
{
    const int current = m_view->currentIndex().column();
    if (current >= 0 && !m_view->isColumnHidden(current))
        return current;
    for (int visual = 0; visual < m_view->horizontalHeader()->count(); ++visual) {
        const int column = m_view->horizontalHeader()->logicalIndex(visual);
        if (!m_view->isColumnHidden(column))
            return column;
    }
    return 0;
}

void DataGrid::followCurrentRow(int position)
{
    m_following = true;
    const QModelIndex index = m_model->index(position, cursorColumn());
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    if (index.isValid()) {
        // After a re-read or a sort the scroll bars still have the old row count.
        m_view->layOutNow();
        m_view->scrollTo(index);
    }
    m_following = false;
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        Q_EMIT mouseMoved();
    return QFrame::eventFilter(watched, event);
}

void DataGrid::setRowMarks(RowMarks marks)
{
    m_rowMarks = std::move(marks);
    refreshRowMarks();
}

void DataGrid::refreshRowMarks()
{
    m_model->changeRowMarks();
}
