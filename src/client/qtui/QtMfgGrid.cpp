/*
 * A table view over a packed text store, modelled on a grid whose row 0 and column 0 may be fixed.
 * Fixed cells appear as the view's header titles and the data cells as its items. Grid coordinates
 * count the fixed row and column, and the model's view indices are those coordinates minus
 * FixedRows() and FixedCols(). The grid holds the current cell (row_, col_) and the far corner of
 * the selection (rowSel_, colSel_). Mouse, key and header-filter input goes through UserMoveTo,
 * and SyncSelection copies the rectangle into Qt's selection model. While SetRedraw(false) is in
 * force, appended rows and changed texts are held back until drawing resumes or IndexOf flushes
 * them.
 */
#include "QtMfgGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "QtControls.h"

using namespace kelvo::qt;

namespace {

// The texts of the grid's cells, kept compactly: a grid paged through a
// million rows holds them all, so a row is one block (its texts side by
// side behind a table of their ends) rather than one string per cell. The
// row being written is held open as separate texts, so that filling a row
// cell by cell packs it once, when the next row is written or read whole.
class GridCells {
public:
    // Counts every stored row, including rows appended that the views have not yet been told of.
    std::size_t Rows() const noexcept { return rows_.size(); }
    std::size_t Cols() const noexcept { return cols_; }

    // Out-of-range cells read as empty. The open row is read from its loose texts, because its
    // block is stale until Close repacks it.
    std::string_view Get(std::size_t r, std::size_t c) const {
        if (r >= rows_.size() || c >= cols_) return {};
        if (r == open_) return openCells_[c];
        return Packed(rows_[r], c);
    }
    // Writing opens row r, which packs whichever row was open before. Writes to one row in a row
    // therefore cost one pack in total.
    void Set(std::size_t r, std::size_t c, std::string_view text) {
        if (r >= rows_.size() || c >= cols_) return;
        Open(r);
        openCells_[c].assign(text.data(), text.size());
    }
    // Each stored block is repacked to n columns: texts beyond n are dropped and new columns start
    // empty. The open row is closed first so its edits are repacked too. A row whose surviving
    // texts are all empty becomes null.
    void SetCols(std::size_t n) {
        Close();
        for (auto& row : rows_) {
            if (!row) continue;
            std::vector<std::string> texts(n);
            for (std::size_t c = 0; c < std::min(n, cols_); ++c) texts[c] = std::string(Packed(row, c));
            row = Pack(texts);
        }
        cols_ = n;
    }
    // New rows are null blocks. The open row keeps its index, so nothing needs closing.
    void Append(std::size_t count = 1) { rows_.resize(rows_.size() + count); }
    void Insert(std::size_t at) {
        // Inserting or erasing shifts indices, so open_ would name the wrong row. Closing first
        // writes the open texts back under the index they came from.
        Close();
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), Block());
    }
    void Erase(std::size_t from, std::size_t to) {
        Close();
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from), rows_.begin() + static_cast<std::ptrdiff_t>(to));
    }
    void ClearTexts() {
        Close();
        for (auto& row : rows_) row.reset();
    }

private:
    // n + 1 ends (from the texts' start) as uint32_t, then the texts; null
    // for a row of empty texts.
    using Block = std::unique_ptr<char[]>;

    // Every block has the grid's columns, so the count is not stored.
    std::string_view Packed(const Block& row, std::size_t c) const {
        if (!row) return {};
        uint32_t b, e;
        std::memcpy(&b, row.get() + c * sizeof(uint32_t), sizeof b);
        std::memcpy(&e, row.get() + (c + 1) * sizeof(uint32_t), sizeof e);
        return {row.get() + (cols_ + 1) * sizeof(uint32_t) + b, e - b};
    }
    // The head is sized from texts.size(), not cols_. SetCols relies on this, since it packs n
    // columns before cols_ becomes n. Callers pass one text per column.
    Block Pack(const std::vector<std::string>& texts) const {
        std::size_t bytes = 0;
        for (const auto& t : texts) bytes += t.size();
        // A row whose texts are all empty is stored as null, which Packed reads back as empty
        // texts.
        if (bytes == 0) return nullptr;
        const std::size_t head = (texts.size() + 1) * sizeof(uint32_t);
        Block row(new char[head + bytes]);
        // Each end is written after its text is copied, so end c+1 equals end c plus the length of
        // text c.
        uint32_t at = 0;
        std::memcpy(row.get(), &at, sizeof at);
        for (std::size_t c = 0; c < texts.size(); ++c) {
            std::memcpy(row.get() + head + at, texts[c].data(), texts[c].size());
            at += static_cast<uint32_t>(texts[c].size());
            std::memcpy(row.get() + (c + 1) * sizeof(uint32_t), &at, sizeof at);
        }
        return row;
    }
    void Open(std::size_t r) {
        // Reopening the row that is already open keeps its unpacked texts as they are.
        if (r == open_) return;
        Close();
        openCells_.assign(cols_, std::string());
        for (std::size_t c = 0; c < cols_; ++c) openCells_[c] = std::string(Packed(rows_[r], c));
        open_ = r;
    }
    void Close() {
        if (open_ == kNone) return;
        rows_[open_] = Pack(openCells_);
        open_ = kNone;
    }

    // The largest size_t marks that no row is open. No real row index reaches it.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<Block> rows_;
    std::size_t cols_ = 0;
    std::size_t open_ = kNone;
    std::vector<std::string> openCells_;
};

// Cell texts are UTF-8, and the view's length is passed explicitly, so texts need no terminating
// zero.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The cells of the grid, fixed rows and columns included. The views see
// the rows below the fixed ones; rows appended while drawing is suspended
// are announced to the views in one step when drawing resumes (or when the
// view is asked about them), so filling a page costs no view work per row.
class MfgGridModel final : public QAbstractTableModel {
public:
    // All grid cells, fixed row and column included, indexed by grid coordinates.
    GridCells cells;
    // Alignment codes per column, decoded by Alignment(). Columns added by SetCols get 9.
    std::vector<int32_t> align;  // per column, classic codes
    int32_t cols = 0, fixedRows = 0, fixedCols = 0;
    // The view sees published - fixedRows rows. Rows stored past published stay hidden until Flush
    // or a reset.
    int32_t published = 0;  // rows the views know of
    // Set only for texts in published rows, so that SetRedraw(true) knows it must repaint
    // everything.
    bool dirty = false;     // texts changed while drawing was suspended

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : std::max(0, published - fixedRows);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : std::max(0, cols - fixedCols);
    }
    // The view index is shifted by the fixed counts to reach the stored cell. Only display and
    // edit roles carry text.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const std::size_t r = static_cast<std::size_t>(index.row() + fixedRows);
        const std::size_t c = static_cast<std::size_t>(index.column() + fixedCols);
        if (r >= cells.Rows() || c >= cells.Cols()) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQ(cells.Get(r, c));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Alignment(c));
        default:
            return {};
        }
    }
    // With a fixed row, column titles are the texts of row 0. With a fixed column, row titles are
    // the texts of column 0. Without them the header gives Qt's default.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        std::size_t r, c;
        if (o == Qt::Horizontal) {
            if (fixedRows < 1) return {};
            r = 0, c = static_cast<std::size_t>(section + fixedCols);
        } else {
            if (fixedCols < 1) return {};
            r = static_cast<std::size_t>(section + fixedRows), c = 0;
        }
        if (r >= cells.Rows() || c >= cells.Cols()) return {};
        return ToQ(cells.Get(r, c));
    }
    // No edit flag is given, so cells are selectable but not editable through the view.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Codes 0 to 8 go in threes: 0–2 left, 3–5 centre, 6–8 right. Within each three, the remainder
    // by 3 gives top, middle or bottom. For example, 7 gives right and vertically centred. Any
    // value outside 0–8, such as 9, gives left and vertically centred.
    Qt::Alignment Alignment(std::size_t c) const {
        const int32_t a = c < align.size() ? align[c] : 9;
        Qt::Alignment h = Qt::AlignLeft;
        if (a >= 3 && a <= 5) h = Qt::AlignHCenter;
        else if (a >= 6 && a <= 8) h = Qt::AlignRight;
        Qt::Alignment v = Qt::AlignVCenter;
        if (a >= 0 && a <= 8 && a % 3 == 0) v = Qt::AlignTop;
        else if (a >= 0 && a <= 8 && a % 3 == 2) v = Qt::AlignBottom;
        return h | v;
    }

    // A reset makes the views rebuild everything. Pending rows are therefore published and dirty
    // is cleared, and column widths are lost, which the grid's SetCols restores.
    void SetCols(int32_t n) {
        beginResetModel();
        cells.SetCols(static_cast<std::size_t>(n));
        align.resize(static_cast<std::size_t>(n), 9);
        cols = n;
        published = static_cast<int32_t>(cells.Rows());
        dirty = false;
        endResetModel();
    }
    void Reset() {
        beginResetModel();
        published = static_cast<int32_t>(cells.Rows());
        dirty = false;
        endResetModel();
    }
    // Tells the views of rows appended without them knowing.
    void Flush() {
        // Example: with fixedRows 1, published 5 and 8 stored rows, view rows 4 to 6 are
        // announced.
        const int32_t n = static_cast<int32_t>(cells.Rows());
        if (n <= published) return;
        // If the fixed row itself was never published, the first new row is a title and cannot be
        // inserted as a view row, so everything is reset.
        if (published < fixedRows) {
            Reset();
            return;
        }
        beginInsertRows(QModelIndex(), published - fixedRows, n - fixedRows - 1);
        published = n;
        endInsertRows();
    }
    // Used after Clear while drawing is on, and by SetRedraw when texts changed while it was off.
    // Titles are refreshed as well as cells.
    void AllChanged() {
        dirty = false;
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    // Changes in unpublished rows are not reported, because those rows reach the views with their
    // insertion. The corner cell (fixed row and fixed column) has no section to repaint.
    void CellChanged(int32_t r, int32_t c) {
        if (r >= published) return;
        if (r < fixedRows) {
            if (c >= fixedCols) emit headerDataChanged(Qt::Horizontal, c - fixedCols, c - fixedCols);
        } else if (c < fixedCols) {
            emit headerDataChanged(Qt::Vertical, r - fixedRows, r - fixedRows);
        } else {
            const QModelIndex i = index(r - fixedRows, c - fixedCols);
            emit dataChanged(i, i, {Qt::DisplayRole});
        }
    }
    void InsertRow(int32_t at) {
        // Flushing first makes published equal the stored count, so view row numbers match stored
        // rows minus fixedRows.
        Flush();
        // Inserting above the title row moves a different row into the header, which only a reset
        // can show.
        if (at < fixedRows) {
            cells.Insert(static_cast<std::size_t>(at));
            Reset();
            return;
        }
        // The store is changed between begin and end so the views see the row count step from one
        // state to the next.
        beginInsertRows(QModelIndex(), at - fixedRows, at - fixedRows);
        cells.Insert(static_cast<std::size_t>(at));
        ++published;
        endInsertRows();
    }
    // from and to are grid rows. A range reaching into the fixed row resets the model, as in
    // InsertRow.
    void RemoveRows(int32_t from, int32_t to) {  // [from, to)
        Flush();
        if (from >= to) return;
        if (from < fixedRows) {
            cells.Erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
            Reset();
            return;
        }
        beginRemoveRows(QModelIndex(), from - fixedRows, to - fixedRows - 1);
        cells.Erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        published -= to - from;
        endRemoveRows();
    }
};

namespace {

// True when p (in the header's viewport) is on the border between two
// sections, where the header resizes instead of selecting.
bool OnSectionHandle(const QHeaderView* h, QPoint p) {
    // logicalIndexAt takes the coordinate along the header: x for the column titles, y for the row
    // titles.
    const int at = h->orientation() == Qt::Horizontal ? p.x() : p.y();
    const int logical = h->logicalIndexAt(at);
    if (logical < 0) return false;
    const int grip = h->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h);
    const int pos = at - h->sectionViewportPosition(logical);
    // pos is the press offset inside the section. Within the grip margin of its left edge it
    // counts as a border only if a section lies before it. Within the margin of its right edge it
    // is the border with the next section.
    return pos < grip ? h->visualIndex(logical) > 0 : h->sectionSize(logical) - pos < grip;
}

}  // namespace

// Clicks in the titles and row headers select whole columns and rows the
// grid's way; a press on a border is left to the header, which resizes.
class MfgHeaderFilter final : public QObject {
public:
    // Parented to the grid, so the grid deletes it. select receives the header's logical section,
    // whether Shift extends the selection, and whether the call comes from a drag.
    MfgHeaderFilter(QtMfgGrid* grid, QHeaderView* header, std::function<void(int, bool, bool)> select,
                    std::function<void(QMouseEvent*, QWidget*)> released)
        : QObject(grid), header_(header), select_(std::move(select)), released_(std::move(released)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint p = m->position().toPoint();
            // A left press on a border is passed on so the header can resize.
            if (m->button() == Qt::LeftButton && OnSectionHandle(header_, p)) return false;
            if (m->button() == Qt::LeftButton) {
                pressed_ = true;
                Select(p, (m->modifiers() & Qt::ShiftModifier) != 0, false);
            }
            // Presses of any other button are eaten without selecting. Their releases still reach
            // released_.
            return true;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (pressed_ && (m->buttons() & Qt::LeftButton)) Select(m->position().toPoint(), true, true);
            // Moves are eaten only during a drag that started here. Otherwise the header keeps its
            // hover and resize behaviour.
            return pressed_;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            // A left release after a border press belongs to the header's resize, and is passed on
            // without a MouseUp.
            const bool ours = pressed_ || m->button() != Qt::LeftButton;
            pressed_ = false;
            if (ours) released_(m, header_->viewport());
            return ours;
        }
        default:
            return false;
        }
    }

private:
    void Select(QPoint p, bool extend, bool dragging) {
        // A point past the last section selects nothing.
        const int logical = header_->logicalIndexAt(header_->orientation() == Qt::Horizontal ? p.x() : p.y());
        if (logical >= 0) select_(logical, extend, dragging);
    }
    QHeaderView* header_;
    std::function<void(int, bool, bool)> select_;
    std::function<void(QMouseEvent*, QWidget*)> released_;
    bool pressed_ = false;
};

// The model is owned by model_ and viewed here. Editing and Qt's tab navigation are off, and rows
// scroll whole while columns scroll by pixels.
QtMfgGrid::QtMfgGrid(QWidget* parent) : QTableView(parent), model_(std::make_unique<MfgGridModel>()) {
    setModel(model_.get());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* hh = horizontalHeader();
    QHeaderView* vh = verticalHeader();
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setHighlightSections(true);
    vh->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Rows share one height, the default section size. RowHeight reads only that value.
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setHighlightSections(true);
    vh->setDefaultSectionSize(fontMetrics().height() + 6);
    vh->setMinimumSectionSize(fontMetrics().height() + 2);
    // The fixed column is drawn as the row header, so its width is col0Width_.
    vh->setFixedWidth(col0Width_);

    // A double click on a title border fits the column the grid's way.
    disconnect(hh, &QHeaderView::sectionHandleDoubleClicked, this, &QTableView::resizeColumnToContents);
    disconnect(vh, &QHeaderView::sectionHandleDoubleClicked, this, &QTableView::resizeRowToContents);
    connect(hh, &QHeaderView::sectionHandleDoubleClicked, this, [this](int logical) {
        if (!events_) return;
        const QPoint p = mapFromGlobal(QCursor::pos());
        events_->mfg_TitleBorderDblClick(logical + FixedCols(), static_cast<float>(p.x()), static_cast<float>(p.y()));
    });

    // Maps the release from the header viewport into grid coordinates. The released button is
    // added to those still held.
    auto released = [this](QMouseEvent* m, QWidget* from) {
        if (!events_) return;
        const QPoint p = from->mapTo(this, m->position().toPoint());
        events_->mfg_MouseUp(ButtonBits(m->button() | m->buttons()), ShiftBits(m->modifiers()),
                             static_cast<float>(p.x()), static_cast<float>(p.y()));
    };
    // A click on a column title moves the current cell to the column's first data row and
    // stretches the selection to the last row. With Shift, the selection spans from the current
    // column to this one over all data rows.
    hh->viewport()->installEventFilter(new MfgHeaderFilter(
        this, hh,
        [this](int logical, bool extend, bool dragging) {
            const int32_t c = logical + FixedCols();
            const int32_t first = FixedRows(), last = Rows() - 1;
            if (last < first) return;
            if (extend) {
                if (!dragging && row_ != first) UserMoveTo(first, col_, false);
                rowSel_ = last;
                colSel_ = c;
                SyncSelection();
                return;
            }
            UserMoveTo(first, c, false);
            rowSel_ = last;
            SyncSelection();
        },
        released));
    // The same for row titles: a click selects the whole data width of the row, and Shift spans
    // from the current row.
    vh->viewport()->installEventFilter(new MfgHeaderFilter(
        this, vh,
        [this](int logical, bool extend, bool dragging) {
            const int32_t r = logical + FixedRows();
            const int32_t first = FixedCols(), last = Cols() - 1;
            if (last < first) return;
            if (extend) {
                if (!dragging && col_ != first) UserMoveTo(row_, first, false);
                rowSel_ = r;
                colSel_ = last;
                SyncSelection();
                return;
            }
            UserMoveTo(r, first, false);
            colSel_ = last;
            SyncSelection();
        },
        released));

    // Every scroll-bar value change, from the user or from scrollTo, raises mfg_Scroll.
    auto scrolled = [this] {
        if (events_) events_->mfg_Scroll();
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
}

QtMfgGrid::~QtMfgGrid() {
    // The event sink is dropped first, so signals raised during teardown reach no handler.
    // Detaching the model keeps the view from pointing at it once model_ is destroyed, before the
    // QTableView base.
    events_ = nullptr;
    setModel(nullptr);
}

// ---- structure ----

int32_t QtMfgGrid::Rows() const { return static_cast<int32_t>(model_->cells.Rows()); }
int32_t QtMfgGrid::Cols() const { return model_->cols; }
int32_t QtMfgGrid::FixedRows() const { return model_->fixedRows; }
int32_t QtMfgGrid::FixedCols() const { return model_->fixedCols; }

// Growing appends empty rows and publishes them only while drawing is on. Shrinking removes rows
// at once. The current row and selection end are clamped to the new count.
void QtMfgGrid::SetRows(int32_t n) {
    n = std::max(n, 0);
    const int32_t rows = Rows();
    if (n == rows) return;
    if (n < rows) {
        model_->RemoveRows(n, rows);
    } else {
        model_->cells.Append(static_cast<std::size_t>(n - rows));
        if (redraw_) model_->Flush();
    }
    row_ = std::min(row_, std::max(Rows() - 1, 0));
    rowSel_ = std::min(rowSel_, std::max(Rows() - 1, 0));
}

// A model reset loses section sizes, so the surviving columns' widths are read first and reapplied
// once the headers match the new fixed layout.
void QtMfgGrid::SetCols(int32_t n) {
    n = std::max(n, 0);
    if (n == model_->cols) return;
    std::vector<int32_t> widths;
    for (int32_t c = 0; c < std::min(n, model_->cols); ++c) widths.push_back(ColWidth(c));
    model_->SetCols(n);
    col_ = std::min(col_, std::max(n - 1, 0));
    colSel_ = std::min(colSel_, std::max(n - 1, 0));
    ApplyFixed();
    for (int32_t c = 0; c < static_cast<int32_t>(widths.size()); ++c) SetColWidth(c, widths[static_cast<std::size_t>(c)]);
}

void QtMfgGrid::SetFixedRows(int32_t n) {
    // Only zero or one fixed row is supported. Any other value is clamped.
    n = std::clamp(n, 0, 1);
    if (n == model_->fixedRows) return;
    std::vector<int32_t> widths;
    for (int32_t c = 0; c < Cols(); ++c) widths.push_back(ColWidth(c));
    model_->fixedRows = n;
    model_->Reset();
    ApplyFixed();
    // A changed fixed count shifts which grid column each view section shows, so widths are
    // restored by grid column. The selection is synced again because its view indices moved too.
    for (int32_t c = 0; c < Cols(); ++c) SetColWidth(c, widths[static_cast<std::size_t>(c)]);
    SyncSelection();
}

void QtMfgGrid::SetFixedCols(int32_t n) {
    n = std::clamp(n, 0, 1);
    if (n == model_->fixedCols) return;
    std::vector<int32_t> widths;
    for (int32_t c = 0; c < Cols(); ++c) widths.push_back(ColWidth(c));
    model_->fixedCols = n;
    model_->Reset();
    ApplyFixed();
    for (int32_t c = 0; c < Cols(); ++c) SetColWidth(c, widths[static_cast<std::size_t>(c)]);
    SyncSelection();
}

void QtMfgGrid::ApplyFixed() {
    // The title row and the row headers are shown only when the fixed row or column exists.
    horizontalHeader()->setVisible(model_->fixedRows > 0);
    verticalHeader()->setVisible(model_->fixedCols > 0);
}

std::string QtMfgGrid::TextMatrix(int32_t row, int32_t col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return {};
    return std::string(model_->cells.Get(static_cast<std::size_t>(row), static_cast<std::size_t>(col)));
}

void QtMfgGrid::SetTextMatrix(int32_t row, int32_t col, const std::string& text) {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
    // Writing the same text skips opening and repacking the row and needs no repaint.
    if (model_->cells.Get(r, c) == text) return;
    model_->cells.Set(r, c, text);
    if (!redraw_) {
        // With drawing off, only published rows mark the grid dirty. Later rows appear, already
        // filled, when they are published.
        if (row < model_->published) model_->dirty = true;
        return;
    }
    model_->CellChanged(row, col);
}

void QtMfgGrid::AddItem(int32_t index) {
    const int32_t rows = Rows();
    index = std::clamp(index, 0, rows);
    // Appending while drawing is off only grows the store, and Flush publishes the rows later.
    // Other cases go through InsertRow, which flushes first.
    if (index == rows && !redraw_) {
        model_->cells.Append();
        return;
    }
    model_->InsertRow(index);
}

void QtMfgGrid::RemoveItem(int32_t index) {
    if (index < 0 || index >= Rows()) return;
    model_->RemoveRows(index, index + 1);
    row_ = std::min(row_, std::max(Rows() - 1, 0));
    rowSel_ = std::min(rowSel_, std::max(Rows() - 1, 0));
    SyncSelection();
}

void QtMfgGrid::Clear() {
    // Rows and columns stay. Only the texts become empty.
    model_->cells.ClearTexts();
    if (redraw_) model_->AllChanged();
    else model_->dirty = true;
}

// ---- current cell and selection ----

QModelIndex QtMfgGrid::IndexOf(int32_t row, int32_t col) const {
    // Flushing makes rows appended during a suspension exist in the view, so their indices are
    // valid. Cells in the fixed row or column have no view index.
    model_->Flush();
    if (row < FixedRows() || col < FixedCols()) return {};
    return model_->index(row - FixedRows(), col - FixedCols());
}

void QtMfgGrid::SyncSelection() {
    QItemSelectionModel* sm = selectionModel();
    if (!sm) return;
    const int32_t fr = FixedRows(), fc = FixedCols();
    // The rectangle spans the current cell and the selection end, clipped to data cells. Example:
    // row_ 5, rowSel_ 2 and fixedRows 1 give rows 2 to 5. With row_ 0 and rowSel_ 0 and a fixed
    // row, r1 is 1 and r2 is 0, which clears the selection.
    const int32_t r1 = std::max(std::min(row_, rowSel_), fr), r2 = std::min(std::max(row_, rowSel_), Rows() - 1);
    const int32_t c1 = std::max(std::min(col_, colSel_), fc), c2 = std::min(std::max(col_, colSel_), Cols() - 1);
    const QModelIndex cur = IndexOf(row_, col_);
    if (r1 > r2 || c1 > c2) sm->clearSelection();
    else sm->select(QItemSelection(IndexOf(r1, c1), IndexOf(r2, c2)), QItemSelectionModel::ClearAndSelect);
    // The current index is moved without NoUpdate altering the selection just made.
    if (cur.isValid()) sm->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
}

void QtMfgGrid::SetRowCol(int32_t row, int32_t col) {
    // Set from code: both corners collapse to the clamped cell, and the view scrolls only while it
    // is shown. mfg_EnterCell fires only when the current cell moves.
    row = std::clamp(row, 0, std::max(Rows() - 1, 0));
    col = std::clamp(col, 0, std::max(Cols() - 1, 0));
    const bool changed = row != row_ || col != col_;
    row_ = rowSel_ = row;
    col_ = colSel_ = col;
    const QModelIndex i = IndexOf(row, col);
    if (i.isValid() && isVisible()) scrollTo(i);
    SyncSelection();
    if (changed && events_) events_->mfg_EnterCell();
}

void QtMfgGrid::SetRowSel(int32_t row) {
    // Only the far corner moves. The current cell stays as the selection's anchor.
    rowSel_ = std::clamp(row, 0, std::max(Rows() - 1, 0));
    SyncSelection();
}

void QtMfgGrid::SetColSel(int32_t col) {
    colSel_ = std::clamp(col, 0, std::max(Cols() - 1, 0));
    SyncSelection();
}

// Needs at least one data cell. The current cell moves to the first data cell, which can raise
// mfg_EnterCell, and the selection spans to the last cell.
void QtMfgGrid::selectAll() {
    if (Rows() <= FixedRows() || Cols() <= FixedCols()) return;
    UserMoveTo(FixedRows(), FixedCols(), false);
    rowSel_ = Rows() - 1;
    colSel_ = Cols() - 1;
    SyncSelection();
}

// The path for user moves. With extend, only the selection end moves and no mfg_EnterCell fires.
// Without it, the current cell moves and the selection collapses onto it.
void QtMfgGrid::UserMoveTo(int32_t row, int32_t col, bool extend) {
    const QModelIndex i = IndexOf(row, col);
    if (i.isValid()) scrollTo(i);
    if (extend) {
        rowSel_ = row;
        colSel_ = col;
        SyncSelection();
        return;
    }
    const bool changed = row != row_ || col != col_;
    row_ = rowSel_ = row;
    col_ = colSel_ = col;
    SyncSelection();
    if (changed && events_) events_->mfg_EnterCell();
}

// ---- sizes and positions ----

int32_t QtMfgGrid::ColWidth(int32_t col) const {
    if (col < 0 || col >= Cols()) return 0;
    // The fixed column's width is the row header's width.
    if (col < FixedCols()) return col0Width_;
    return horizontalHeader()->sectionSize(col - FixedCols());
}

void QtMfgGrid::SetColWidth(int32_t col, int32_t width) {
    if (col < 0 || col >= Cols()) return;
    // Negative widths become 0.
    width = std::max(width, 0);
    if (col < FixedCols()) {
        col0Width_ = width;
        verticalHeader()->setFixedWidth(width);
        return;
    }
    horizontalHeader()->resizeSection(col - FixedCols(), width);
}

void QtMfgGrid::SetColAlignment(int32_t col, int32_t alignment) {
    if (col < 0 || col >= Cols()) return;
    // Stored only. Cells pick the code up through TextAlignmentRole the next time they are drawn.
    model_->align[static_cast<std::size_t>(col)] = alignment;
}

// Rows share the vertical header's default size, so the row argument is not used.
int32_t QtMfgGrid::RowHeight(int32_t) const { return verticalHeader()->defaultSectionSize(); }

// visualRect is in viewport coordinates, so the viewport's offset turns it into grid coordinates.
// A current cell in the fixed area gives 0.
int32_t QtMfgGrid::CellLeft() const {
    const QModelIndex i = IndexOf(row_, col_);
    return i.isValid() ? visualRect(i).left() + viewport()->x() : 0;
}

int32_t QtMfgGrid::CellTop() const {
    const QModelIndex i = IndexOf(row_, col_);
    return i.isValid() ? visualRect(i).top() + viewport()->y() : 0;
}

int32_t QtMfgGrid::CellWidth() const {
    const QModelIndex i = IndexOf(row_, col_);
    return i.isValid() ? visualRect(i).width() : 0;
}

int32_t QtMfgGrid::CellHeight() const {
    const QModelIndex i = IndexOf(row_, col_);
    // Without a view cell, the common row height stands in.
    return i.isValid() ? visualRect(i).height() : RowHeight(0);
}

CtlFont QtMfgGrid::Font() const {
    const QFont f = font();
    const QColor c = palette().color(QPalette::Text);
    CtlFont out;
    out.Name = FromQ(f.family());
    out.Size = f.pointSizeF();
    out.Bold = f.bold();
    out.Italic = f.italic();
    // Red takes the low byte, then green, then blue. For example, pure red (255, 0, 0) packs to
    // 0x0000FF.
    out.Color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                (static_cast<uint32_t>(c.blue()) << 16);
    return out;
}

double QtMfgGrid::CharWidth() const {
    // An average character of the font with room for the cell's margins
    // spread over it: fitted columns show their longest text whole.
    const QFontMetricsF fm(font());
    // The larger of the average width and the width of '0' is used. For example, 7 and 8 pixels
    // give 8.8.
    return std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))) * 1.1;
}

int32_t QtMfgGrid::ScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

// The cell under viewport point (1, 1) is the topmost visible data row. An empty view gives
// FixedRows().
int32_t QtMfgGrid::TopRow() const {
    model_->Flush();
    const QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() + FixedRows() : FixedRows();
}

// The fixed row is the header and counts as visible. A data row counts as visible while its top
// edge lies inside the viewport, even if it is cut off at the bottom.
bool QtMfgGrid::RowIsVisible(int32_t row) const {
    if (row < FixedRows()) return true;
    model_->Flush();
    const int mr = row - FixedRows();
    if (mr >= model_->rowCount()) return false;
    const int y = rowViewportPosition(mr);
    return y >= 0 && y < viewport()->height();
}

void QtMfgGrid::SetRedraw(bool on) {
    if (on == redraw_) return;
    redraw_ = on;
    // Resuming publishes the held rows, repaints everything if published texts changed, and then
    // re-enables painting.
    if (on) {
        model_->Flush();
        if (model_->dirty) model_->AllChanged();
        setUpdatesEnabled(true);
        viewport()->update();
    } else {
        setUpdatesEnabled(false);
    }
}

int32_t QtMfgGrid::PageStep() const {
    const int h = std::max(RowHeight(0), 1);
    // The rows that fit, minus one so that a page keeps one row in view. Example: a 200-pixel
    // viewport with 20-pixel rows gives 9. At least 1 is returned.
    return std::max(1, viewport()->height() / h - 1);
}

// ---- user input ----

bool QtMfgGrid::CellAt(QPoint p, int32_t& row, int32_t& col) const {
    const QModelIndex i = indexAt(p);
    if (!i.isValid()) return false;
    row = i.row() + FixedRows();
    col = i.column() + FixedCols();
    return true;
}

// The view's own press handling is not run, so selection follows the grid's rules only. A drag
// starts only from a left press on a data cell.
void QtMfgGrid::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    int32_t r = 0, c = 0;
    if (!CellAt(e->position().toPoint(), r, c)) return;
    dragging_ = true;
    UserMoveTo(r, c, (e->modifiers() & Qt::ShiftModifier) != 0);
}

void QtMfgGrid::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
    QPoint p = e->position().toPoint();
    const QRect area = viewport()->rect();
    // Dragging past an edge scrolls on by a row or a column.
    if (p.y() >= area.bottom()) verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    else if (p.y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (p.x() >= area.right()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 16);
    else if (p.x() < 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 16);
    // The point is pulled inside the viewport, so the cell at the edge extends the selection while
    // the view scrolls.
    p.setX(std::clamp(p.x(), 0, std::max(area.right() - 1, 0)));
    p.setY(std::clamp(p.y(), 0, std::max(area.bottom() - 1, 0)));
    int32_t r = 0, c = 0;
    // UserMoveTo runs only when the selection end actually changes cell.
    if (CellAt(p, r, c) && (r != rowSel_ || c != colSel_)) UserMoveTo(r, c, true);
}

void QtMfgGrid::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (!events_) return;
    int32_t r = 0, c = 0;
    const QPoint vp = e->position().toPoint();
    // mfg_Click fires for a left release that ended a drag started on a cell and that lands on a
    // data cell.
    if (e->button() == Qt::LeftButton && wasDragging && CellAt(vp, r, c)) events_->mfg_Click();
    // events_ is read again after mfg_Click before MouseUp is raised.
    if (!events_) return;
    const QPoint p = viewport()->mapTo(this, vp);
    events_->mfg_MouseUp(ButtonBits(e->button() | e->buttons()), ShiftBits(e->modifiers()), static_cast<float>(p.x()),
                         static_cast<float>(p.y()));
}

// A double click is handled as a second press. It can start a drag, but no event of its own is
// raised.
void QtMfgGrid::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void QtMfgGrid::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int32_t fr = FixedRows(), fc = FixedCols(), lastR = Rows() - 1, lastC = Cols() - 1;
    // With Shift, keys move the selection end. Without Shift, they move the current cell.
    int32_t r = shift ? rowSel_ : row_, c = shift ? colSel_ : col_;
    switch (e->key()) {
    case Qt::Key_Up:
        r = std::max(r - 1, fr);
        break;
    case Qt::Key_Down:
        r = std::min(r + 1, lastR);
        break;
    case Qt::Key_Left:
        c = std::max(c - 1, fc);
        break;
    case Qt::Key_Right:
        c = std::min(c + 1, lastC);
        break;
    case Qt::Key_PageUp:
        r = std::max(r - PageStep(), fr);
        break;
    case Qt::Key_PageDown:
        r = std::min(r + PageStep(), lastR);
        break;
    case Qt::Key_Home:
        c = fc;
        if (ctrl) r = fr;
        break;
    case Qt::Key_End:
        c = lastC;
        if (ctrl) r = lastR;
        break;
    // Enter is accepted with no move.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter stays with the grid (the end row reacts to it on release);
        // a dialog must not take it for its default button.
        e->accept();
        return;
    default:
        // Other keys are ignored, so they pass to the parent widget.
        e->ignore();
        return;
    }
    e->accept();
    // Nothing moves when there is no data row or no data column.
    if (lastR < fr || lastC < fc) return;
    // The fixed limits are applied again because the starting cell can lie in the fixed row or
    // column. Example: with row_ 0 and fixedRows 1, Left keeps r at 0, and max makes it 1.
    UserMoveTo(std::max(r, fr), std::max(c, fc), shift);
}

void QtMfgGrid::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeated releases raise nothing.
    if (e->isAutoRepeat() || !events_) {
        e->ignore();
        return;
    }
    int16_t code = KeyCode(e);
    // Keys that KeyCode maps to 0 raise no mfg_KeyUp. The release is ignored in every case, so it
    // also reaches the parent.
    if (code) events_->mfg_KeyUp(code, ShiftBits(e->modifiers()));
    e->ignore();
}

void QtMfgGrid::changeEvent(QEvent* e) {
    // The base runs first so fontMetrics reflects the new font. The sizes then follow the same
    // formula as in the constructor.
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Rows follow the cell font.
        verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    }
}

void QtMfgGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    // Reasons for which IsPassingFocusChange is true raise no mfg_GotFocus.
    if (events_ && !IsPassingFocusChange(e->reason())) events_->mfg_GotFocus();
}

void QtMfgGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    // The same filter applies to mfg_LostFocus.
    if (events_ && !IsPassingFocusChange(e->reason())) events_->mfg_LostFocus();
}
