/*
 * Ties a flexible grid, a text box and a drop-down list into one row-editing table. The grid holds
 * titles in row 0 and row numbers in column 0, and the text box or list is laid over the current
 * cell when that column's type asks for an editor. Entering a row (DoEnterCell) saves its texts in
 * a snapshot. Leaving the row compares the cells with that snapshot and raises CommitRow, then
 * keeps the new values or rolls them back. While the wrapper changes the controls itself, Guard
 * tags them with kSeeMeExit so that their event handlers return at once. Row indices kept in row_,
 * snapRow_, NewRowNo and markedRows_ must be moved whenever rows are inserted or removed above
 * them.
 */
#include "ZoMfgItem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MfgText.h"
#include "paxText.h"

using namespace kelvo::ui;

namespace {
// Room kept free at the right of the grid when the last column is widened
// to the grid's width (about 100 twips), so that frames never make a
// horizontal scroll bar appear.
constexpr int32_t kFullAreaSlack = 7;

// An empty tail never matches, so an empty CurrRowFlag is never stripped. For example,
// EndsWith("12*", "*") is true, while EndsWith("*", "12*") is false because the tail is longer
// than the text.
bool EndsWith(const std::string& s, const std::string& tail) {
    return !tail.empty() && s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// The three controls carry "~SeeMeExit~" while this lives, so that their
// own events do not re-enter the wrapper.
class ZoMfgItem::Guard {
public:
    // Saves each bound control's tag before overwriting it. A null control is skipped, and its
    // saved tag is never written back.
    explicit Guard(ZoMfgItem* m) : m_(m) {
        if (m_->grid_) grid_ = m_->grid_->Tag(), m_->grid_->SetTag(kSeeMeExit);
        if (m_->txt_) txt_ = m_->txt_->Tag(), m_->txt_->SetTag(kSeeMeExit);
        if (m_->cbo_) cbo_ = m_->cbo_->Tag(), m_->cbo_->SetTag(kSeeMeExit);
    }
    // Restores the saved tags on scope exit, so nested Guards unwind in order. An inner Guard
    // saves kSeeMeExit and writes it back, and only the outermost Guard restores the real tag.
    ~Guard() {
        if (m_->grid_) m_->grid_->SetTag(grid_);
        if (m_->txt_) m_->txt_->SetTag(txt_);
        if (m_->cbo_) m_->cbo_->SetTag(cbo_);
    }
    // Not copyable: two copies would each write their saved tags back, so the tags would be
    // restored twice.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    ZoMfgItem* m_;
    std::string grid_, txt_, cbo_;
};

ZoMfgItem::ZoMfgItem() : pax::paxOptResult("ZoMfgItem") {}

// Detaches this object from every bound control so that no event reaches it after destruction; the
// controls themselves are not deleted here.
ZoMfgItem::~ZoMfgItem() {
    if (grid_) grid_->SetEvents(nullptr);
    if (txt_) txt_->SetEvents(nullptr);
    if (cbo_) cbo_->SetEvents(nullptr);
}

// Looks up a localised text by key in the "Main" section through the MLText callback. With no
// callback set, the default is returned unchanged.
std::string ZoMfgItem::Text(const std::string& key, const std::string& def) const {
    return MLText ? MLText(key, def, "Main") : def;
}

// ---- properties ----

void ZoMfgItem::SetColsType(const std::string& v) { colsType_ = v; }

// Gives a column's type from the colsType_ description. An empty description or a negative column
// gives mfgColType_None. The result of ParseColsType is indexed at col, so it must hold at least
// col + 1 entries.
int32_t ZoMfgItem::GetColsType(int32_t col) const {
    if (colsType_.empty() || col < 0) return mfgColType_None;
    return ParseColsType(colsType_, col)[static_cast<std::size_t>(col)];
}

// Returns the last data row. The blank end row exists when column types are set, the end row is
// not disabled, and the grid is either editable or adding a new row; that row is then excluded.
// For example, 6 grid rows give 4 with a blank end row and 5 without one. With no grid bound, the
// result is 0.
int32_t ZoMfgItem::EndRow() const {
    if (!grid_) return 0;
    const int32_t rows = grid_->Rows();
    const bool blankEndRow = HasColsType() && !DisableEndRow && (!isReadOnly_ || IsAddNewRow);
    return blankEndRow ? rows - 2 : rows - 1;
}

// Switching to read-only trims trailing rows that have no number, stopping at the old EndRow or at
// row 1, and ends any new-row adding. Switching back appends a blank end row if the last row is
// numbered, and makes an empty table ready for typing.
void ZoMfgItem::SetIsReadOnly(bool v) {
    RunOpt("IsReadOnly", [&] {
        if (!grid_) {
            isReadOnly_ = v;
            return;
        }
        if (v) {
            // EndRow is read before isReadOnly_ changes, while it still excludes the blank end
            // row, so the loop can remove that row.
            const int32_t end = EndRow();
            isReadOnly_ = true;
            {
                Guard g(this);
                // Walks up from the bottom and stops at the first numbered row. If a removed row
                // held the snapshot, the snapshot is dropped.
                for (int32_t r = grid_->Rows() - 1; r > end && r >= 1; --r) {
                    if (!IsHeaderBlank(r)) break;
                    grid_->RemoveItem(r);
                    if (row_ == r) InvalidateSnapshot();
                }
            }
            IsAddNewRow = false;
            HideEditors();
            return;
        }
        isReadOnly_ = false;
        {
            Guard g(this);
            // A numbered last row is real data, so a blank row is appended after it as the end
            // row.
            if (grid_->Rows() >= 2 && !IsHeaderBlank(grid_->Rows() - 1)) grid_->AddItem(grid_->Rows());
            if (grid_->Rows() == 2 && IsRowBlank(1)) {
                // Only the title and one blank row (an empty table): that row
                // becomes the new row. A real row is never taken for one.
                // Its number is fitted once it is there, with room for the
                // current-row mark ("1*", not a cut "1").
                grid_->AddItem(grid_->Rows());
                grid_->SetTextMatrix(1, 0, "1");
                NewRowNo = 1;
                MaxDispCols(0, false, false);
            }
        }
        // Re-enters the current cell so that the editors match the new state.
        DoEnterCell("IsReadOnly");
    });
}

// ---- binding ----

void ZoMfgItem::BindControl(UiGrid* oMSFlexGrid, UiTextBox* oTextBox, UiComboBox* oComboBox) {
    // The old controls are detached first so they stop sending events here; any of the three may
    // be null. Both editors start hidden, because only DoEnterCell places them over a cell.
    RunOpt("BindControl", [&] {
        if (grid_) grid_->SetEvents(nullptr);
        if (txt_) txt_->SetEvents(nullptr);
        if (cbo_) cbo_->SetEvents(nullptr);
        grid_ = oMSFlexGrid;
        txt_ = oTextBox;
        cbo_ = oComboBox;
        if (grid_) grid_->SetEvents(this);
        if (txt_) {
            txt_->SetEvents(this);
            txt_->SetVisible(false);
        }
        if (cbo_) {
            cbo_->SetEvents(this);
            cbo_->SetVisible(false);
        }
    });
}

// ---- filling ----

void ZoMfgItem::AddTitle(const std::vector<std::string>& Titles, int32_t n, int32_t Alignment,
                         const std::string& colsType) {
    // Resets the grid to a title row of n columns plus the row-number column 0; titles missing
    // from the vector are left blank. Fixed rows are zeroed here, and the title row is fixed again
    // only by OptEndRow. All row state is reset: current cell, snapshot, edited flag and marks.
    RunOpt("AddTitle", [&] {
        if (!grid_) Fail("No grid bound");
        if (n < 0) n = 0;
        HideEditors();
        SetColsType(colsType);
        {
            Guard g(this);
            grid_->SetFixedRows(0);
            grid_->SetFixedCols(0);
            grid_->Clear();
            grid_->SetRows(1);
            grid_->SetCols(n + 1);
            for (int32_t i = 1; i <= n; ++i) {
                grid_->SetColAlignment(i, Alignment);
                grid_->SetTextMatrix(0, i, static_cast<std::size_t>(i - 1) < Titles.size() ? Titles[i - 1] : "");
            }
            if (n >= 1) grid_->SetFixedCols(1);
        }
        row_ = col_ = 0;
        cellStatus_ = 0;
        // Keeps one snapshot slot per grid column, with slot 0 unused. A snapRow_ of -1 means no
        // row has been remembered yet.
        snapshot_.assign(static_cast<std::size_t>(n + 1), std::string());
        snapRow_ = -1;
        skipFirstCommit_ = true;
        isRowEdited_ = false;
        markedRows_.clear();
    });
}

// Inserts a row before Index (an out-of-range Index appends) and fills it from Cells[0] into
// column 1 onward; empty or missing cells stay blank. Returns the index actually used.
int32_t ZoMfgItem::AddRow(const std::vector<std::string>& Cells, int32_t Index, bool IsRedraw) {
    return RunOpt("AddRow", [&] {
        if (!grid_) Fail("No grid bound");
        const int32_t rows = grid_->Rows();
        if (Index < 0 || Index > rows) Index = rows;
        {
            Guard g(this);
            grid_->AddItem(Index);
            const int32_t n = grid_->Cols() - 1;
            for (int32_t i = 1; i <= n; ++i) {
                const std::size_t k = static_cast<std::size_t>(i - 1);
                if (k < Cells.size() && !Cells[k].empty()) grid_->SetTextMatrix(Index, i, Cells[k]);
            }
        }
        // Appending moves no existing row. Inserting at Index moves every kept index at or past
        // it; for example, row_ 3 becomes 4 after an insert at 2.
        if (Index < rows) {
            // Rows at and after Index moved down by one.
            if (row_ >= Index) ++row_;
            if (snapRow_ >= Index) ++snapRow_;
            for (int32_t& r : markedRows_)
                if (r >= Index) ++r;
        }
        // Only ever turns redraw on; passing false leaves the grid's redraw state as it was.
        if (IsRedraw) grid_->SetRedraw(true);
        return Index;
    });
}

// Overwrites columns 1..n of an existing row, with n capped at the number of data columns.
// Positions past the end of Cells are cleared rather than left as they were.
void ZoMfgItem::UpdateRow(const std::vector<std::string>& Cells, int32_t n, int32_t RowNo) {
    RunOpt("UpdateRow", [&] {
        if (!grid_) Fail("No grid bound");
        if (RowNo < 0 || RowNo >= grid_->Rows()) Fail("Row " + std::to_string(RowNo) + " does not exist");
        n = std::min(n, grid_->Cols() - 1);
        for (int32_t i = 1; i <= n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            grid_->SetTextMatrix(RowNo, i, k < Cells.size() ? Cells[k] : std::string());
        }
    });
}

// Returns data columns only, leaving out the row number in column 0; a row out of range gives an
// empty vector.
std::vector<std::string> ZoMfgItem::GetRowValues(int32_t Row) const {
    std::vector<std::string> v;
    if (!grid_ || Row < 0 || Row >= grid_->Rows()) return v;
    for (int32_t c = 1; c < grid_->Cols(); ++c) v.push_back(grid_->TextMatrix(Row, c));
    return v;
}

// Reads rows 1 through EndRow, so the title and the blank end row are excluded. For example, 6
// rows with a blank end row yield rows 1 to 4.
std::vector<std::string> ZoMfgItem::GetColValues(int32_t Col) const {
    std::vector<std::string> v;
    if (!grid_ || Col < 0 || Col >= grid_->Cols()) return v;
    const int32_t end = std::min(EndRow(), grid_->Rows() - 1);
    for (int32_t r = 1; r <= end; ++r) v.push_back(grid_->TextMatrix(r, Col));
    return v;
}

// Column 0 is not checked, and a row that does not exist counts as blank.
bool ZoMfgItem::IsRowBlank(int32_t row) const {
    if (!grid_ || row < 0 || row >= grid_->Rows()) return true;
    for (int32_t c = 1; c < grid_->Cols(); ++c)
        if (!grid_->TextMatrix(row, c).empty()) return false;
    return true;
}

// A number cell that is empty or holds only the current-row mark counts as unnumbered. IsNewRow
// and the read-only trim rely on this test.
bool ZoMfgItem::IsHeaderBlank(int32_t row) const {
    if (!grid_ || row < 0 || row >= grid_->Rows() || grid_->Cols() < 1) return true;
    const std::string h = grid_->TextMatrix(row, 0);
    return h.empty() || h == CurrRowFlag;
}

// Finishes a fill. It appends a blank end row when the last row holds data and the table is
// editable with column types, fixes column 0, and numbers the rows if asked. It also keeps at
// least one row below the title before fixing row 0. The blank row is added before SetRowNo, so
// EndRow already excludes it from numbering.
void ZoMfgItem::OptEndRow(bool IsSetRowNo, int32_t BeginRowNo) {
    RunOpt("OptEndRow", [&] {
        if (!grid_) Fail("No grid bound");
        Guard g(this);
        if (HasColsType() && !DisableEndRow && Editable() && !IsRowBlank(grid_->Rows() - 1))
            grid_->AddItem(grid_->Rows());
        if (grid_->Cols() > 1) {
            grid_->SetFixedCols(1);
            if (IsSetRowNo) SetRowNo(BeginRowNo);
        }
        // Adds a row to a title-only grid so that fixing row 0 still leaves a row below it.
        if (grid_->Rows() == 1) grid_->AddItem(1);
        grid_->SetFixedRows(1);
    });
}

// Numbers rows 1..EndRow as BeginRowNo + r; for example, BeginRowNo 20 gives 21, 22 and so on,
// with the sum made in 64 bits. Rewriting column 0 drops every current-row mark, so markedRows_ is
// cleared, and column 0 is then refitted.
void ZoMfgItem::SetRowNo(int32_t BeginRowNo) {
    RunOpt("SetRowNo", [&] {
        if (!grid_ || grid_->Cols() < 1) return;
        const int32_t end = std::min(EndRow(), grid_->Rows() - 1);
        for (int32_t r = 1; r <= end; ++r) grid_->SetTextMatrix(r, 0, std::to_string(int64_t{BeginRowNo} + r));
        markedRows_.clear();
        MaxDispCols(0, false, false);
    });
}

// Renumbers only rows that already carry a number, skipping the blank end row and the new row. It
// then restores the current-row mark if a cell is active.
void ZoMfgItem::AdjRowNo(int32_t RowAdd) {
    RunOpt("AdjRowNo", [&] {
        if (!grid_ || grid_->Cols() < 1) return;
        for (int32_t r = 1; r < grid_->Rows(); ++r)
            if (!IsHeaderBlank(r)) grid_->SetTextMatrix(r, 0, std::to_string(int64_t{RowAdd} + r));
        markedRows_.clear();
        if (cellStatus_ == 1) MarkCurrentRow();
    });
}

// Adds by to every numeric row number from row from down; row 0 is never touched. Any mark is
// stripped first, so with by -1 "5*" becomes "4". Empty or non-numeric headers are left alone. A
// grid must be bound.
void ZoMfgItem::ShiftRowNumbers(int32_t from, int32_t by) {
    for (int32_t r = std::max(from, 1); r < grid_->Rows(); ++r) {
        std::string h = grid_->TextMatrix(r, 0);
        if (EndsWith(h, CurrRowFlag)) h.resize(h.size() - CurrRowFlag.size());
        if (h.empty() || !pax::IsNumericText(h)) continue;
        grid_->SetTextMatrix(r, 0, std::to_string(int64_t{pax::ZoCLng(h)} + by));
    }
    markedRows_.clear();
}

// ---- widths ----

double ZoMfgItem::FitColUnits(int32_t Col, bool IsShowVisableOnly) const {
    // Measures a column in character units. The title counts its units plus one, and one more if
    // it is numeric. Each row counts its text, plus one if numeric, plus the mark's length in
    // column 0. A row over MaxCharOfCol caps the result at MaxCharOfCol. For example, title "Qty"
    // starts at 4 and cell "12345" gives 6, so the result is 6. With IsShowVisableOnly, the scan
    // starts at TopRow and stops at the first hidden row.
    if (!grid_ || Col < 0 || Col >= grid_->Cols()) return 0;
    const std::string title = grid_->Rows() > 0 ? grid_->TextMatrix(0, Col) : std::string();
    double w = TextUnits(title) + 1 + (pax::IsNumericText(title) ? 1 : 0);
    const double marker = (Col == 0 && !CurrRowFlag.empty()) ? static_cast<double>(pax::LenA(CurrRowFlag)) : 0;
    const int32_t end = std::min(EndRow(), grid_->Rows() - 1);
    const int32_t start = IsShowVisableOnly ? std::max(grid_->TopRow(), 0) : 0;
    for (int32_t r = start; r <= end; ++r) {
        if (IsShowVisableOnly && !grid_->RowIsVisible(r)) break;
        const std::string cell = grid_->TextMatrix(r, Col);
        const double t = TextUnits(cell) + (pax::IsNumericText(cell) ? 1 : 0) + marker;
        if (t > MaxCharOfCol) w = MaxCharOfCol;
        else if (t > w) w = t;
    }
    return w;
}

// Col -1 fits every data column but not column 0. IsFullArea then widens the last column to the
// grid's width, less the scroll bar and kFullAreaSlack. For example, with width 500, no scroll bar
// and columns summing to 400, the last column grows by 93. Any other valid Col fits only that
// column. Redraw and tag are saved and restored by hand, and the tag stays kSeeMeExit meanwhile.
void ZoMfgItem::MaxDispCols(int32_t Col, bool IsShowVisableOnly, bool IsFullArea) {
    RunOpt("MaxDispCols", [&] {
        if (!grid_) return;
        HideEditors();
        const bool redraw = grid_->Redraw();
        const std::string tag = grid_->Tag();
        grid_->SetRedraw(false);
        grid_->SetTag(kSeeMeExit);
        const int32_t cols = grid_->Cols();
        const double cw = grid_->CharWidth();
        auto fit = [&](int32_t c) {
            grid_->SetColWidth(c, static_cast<int32_t>(std::ceil(FitColUnits(c, IsShowVisableOnly) * cw)));
        };
        if (Col == -1) {
            for (int32_t c = 1; c < cols; ++c) fit(c);
            if (IsFullArea && cols > 0) {
                const int32_t avail = grid_->Width() - (IsMinusMfgScrollBar() ? grid_->ScrollBarWidth() : 0);
                int64_t sum = 0;
                for (int32_t c = 0; c < cols; ++c) sum += grid_->ColWidth(c);
                if (avail >= sum + kFullAreaSlack)
                    grid_->SetColWidth(cols - 1,
                                       grid_->ColWidth(cols - 1) + static_cast<int32_t>(avail - sum - kFullAreaSlack));
            }
        } else if (Col >= 0 && Col < cols) {
            fit(Col);
        }
        grid_->SetTag(tag);
        grid_->SetRedraw(redraw);
    });
}

// Estimates whether a vertical scroll bar shows, taking every row at row 0's height plus one
// pixel. For example, 20 rows of height 19 need 400 pixels, so a 400-pixel grid counts as
// scrolling.
bool ZoMfgItem::IsMinusMfgScrollBar() const {
    if (!grid_) return false;
    const int64_t rowH = grid_->Rows() > 0 ? grid_->RowHeight(0) : 0;
    return int64_t{grid_->Rows()} * (rowH + 1) >= grid_->Height();
}

// ---- editors ----

void ZoMfgItem::HideEditors() {
    // Focus is checked before hiding so that it can be handed back to the grid afterwards. The
    // method returns at once when neither editor is shown.
    const bool hadFocus = (txt_ && txt_->HasFocus()) || (cbo_ && cbo_->HasFocus());
    if (!(txt_ && txt_->Visible()) && !(cbo_ && cbo_->Visible())) return;
    Guard g(this);
    if (txt_ && txt_->Visible()) txt_->SetVisible(false);
    if (cbo_ && cbo_->Visible()) cbo_->SetVisible(false);
    if (hadFocus && grid_) grid_->SetFocus();
}

// Editors are hidden rather than moved; the next DoEnterCell places them again.
void ZoMfgItem::ReSize() {
    RunOpt("ReSize", [&] { HideEditors(); });
}

// Also forces redraw on and clears the grid's tag, so a kSeeMeExit left on the grid no longer
// blocks its handlers. Any other tag is lost as well.
void ZoMfgItem::SetCellStatus(int32_t status) {
    RunOpt("SetCellStatus", [&] {
        cellStatus_ = status;
        if (grid_) {
            grid_->SetRedraw(true);
            grid_->SetTag("");
        }
        HideEditors();
    });
}

// The width is the cell's width less |MfgCellWidthAdd|, clipped at the grid's visible width (less
// the scroll bar when shown) and never negative. Left and top add the grid's position, giving
// parent coordinates. For example, a cell at 450, 80 wide, in a 500-pixel grid with a 17-pixel bar
// gets width 33.
void ZoMfgItem::EditorGeometry(int32_t& left, int32_t& top, int32_t& width) const {
    width = grid_->CellWidth() - std::abs(MfgCellWidthAdd);
    const int32_t limit = grid_->Width() - (IsMinusMfgScrollBar() ? grid_->ScrollBarWidth() : 0);
    if (grid_->CellLeft() + width > limit) width = limit - grid_->CellLeft();
    if (width < 0) width = 0;
    left = grid_->Left() + grid_->CellLeft();
    top = grid_->Top() + grid_->CellTop();
}

// Row 0 and column 0 never get an editor. The text box takes the grid's font and the cell's text
// with all of it selected.
void ZoMfgItem::ShowTextBox(int32_t row, int32_t col) {
    if (!txt_) return;
    if (row <= 0 || col <= 0) {
        HideEditors();
        return;
    }
    Guard g(this);
    if (cbo_ && cbo_->Visible()) cbo_->SetVisible(false);
    txt_->SetFont(grid_->Font());
    int32_t left = 0, top = 0, width = 0;
    EditorGeometry(left, top, width);
    txt_->Move(left, top, width, grid_->CellHeight());
    txt_->SetText(grid_->TextMatrix(row, col));
    txt_->SetSel(0, txt_->TextLength());
    // A grid in browse state shows its cells read-only: what is typed there
    // would never be written.
    if (isReadOnly_ && !(IsAddNewRow && row == NewRowNo)) txt_->SetLocked(true);
    txt_->SetVisible(true);
    txt_->SetFocus();
}

// Selects the list entry equal to the cell text. With no match the selection is cleared, and an
// editable list may add the text as an entry if the IsAddNewComboText handler sets its flag. A
// pure drop-down list never gains entries here.
void ZoMfgItem::ShowComboBox(int32_t row, int32_t col) {
    if (!cbo_) return;
    if (row <= 0 || col <= 0) {
        HideEditors();
        return;
    }
    Guard g(this);
    if (txt_ && txt_->Visible()) txt_->SetVisible(false);
    cbo_->SetFont(grid_->Font());
    int32_t left = 0, top = 0, width = 0;
    EditorGeometry(left, top, width);
    cbo_->Move(left, top, width);
    const std::string text = grid_->TextMatrix(row, col);
    int32_t found = -1;
    for (int32_t i = 0; i < cbo_->ListCount(); ++i)
        if (cbo_->List(i) == text) {
            found = i;
            break;
        }
    if (found >= 0) {
        cbo_->SetListIndex(found);
    } else {
        cbo_->SetListIndex(-1);
        if (cbo_->IsEditable()) {
            bool add = false;
            if (events_) events_->IsAddNewComboText(add);
            if (add) {
                cbo_->AddItem(text);
                cbo_->SetListIndex(cbo_->ListCount() - 1);
            }
        }
    }
    cbo_->SetVisible(true);
    cbo_->SetFocus();
}

// ---- rows and the current cell ----

bool ZoMfgItem::IsRowChanged() const { return grid_ && cellStatus_ == 1 && grid_->Row() != row_; }

// Compares each data column of row_ with the snapshot, and a missing snapshot slot counts as
// empty. It does not check snapRow_; callers test that themselves where it matters.
bool ZoMfgItem::IsRowValueChanged() const {
    if (!grid_ || row_ < 0 || row_ >= grid_->Rows()) return false;
    for (int32_t c = 1; c < grid_->Cols(); ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        const std::string& old = k < snapshot_.size() ? snapshot_[k] : std::string();
        if (grid_->TextMatrix(row_, c) != old) return true;
    }
    return false;
}

// Takes a fresh snapshot of row_ (all blank if row_ is out of range) and ties it to row_ through
// snapRow_. It also clears the edited flag and moves the current-row mark.
void ZoMfgItem::RecNewRowValues() {
    RunOpt("RecNewRowValues", [&] {
        if (!grid_) return;
        const int32_t cols = std::max(grid_->Cols(), 1);
        snapshot_.assign(static_cast<std::size_t>(cols), std::string());
        if (row_ >= 0 && row_ < grid_->Rows())
            for (int32_t c = 1; c < cols; ++c) snapshot_[static_cast<std::size_t>(c)] = grid_->TextMatrix(row_, c);
        snapRow_ = row_;
        isRowEdited_ = false;
        MarkCurrentRow();
    });
}

// Acts only when the snapshot belongs to row_. It returns to the remembered cell under Guard and
// writes back each cell that differs. It then re-snapshots, so the restored row becomes the new
// baseline.
void ZoMfgItem::RollBackRow() {
    RunOpt("RollBackRow", [&] {
        if (!grid_) return;
        if (row_ >= 0 && row_ < grid_->Rows() && snapRow_ == row_) {
            Guard g(this);
            grid_->SetRowCol(row_, col_);
            for (int32_t c = 1; c < grid_->Cols(); ++c) {
                const std::size_t k = static_cast<std::size_t>(c);
                const std::string& old = k < snapshot_.size() ? snapshot_[k] : std::string();
                if (grid_->TextMatrix(row_, c) != old) grid_->SetTextMatrix(row_, c, old);
            }
        }
        RecNewRowValues();
    });
}

// Strips the mark from every row recorded in markedRows_, then appends CurrRowFlag to the current
// row's number; with "*", "7" becomes "7*". Unnumbered rows get no mark, an existing mark is not
// doubled, and an empty flag does nothing.
void ZoMfgItem::MarkCurrentRow() {
    if (CurrRowFlag.empty() || !grid_ || grid_->Cols() < 1) return;
    for (int32_t r : markedRows_) {
        if (r < 0 || r >= grid_->Rows()) continue;
        std::string h = grid_->TextMatrix(r, 0);
        if (EndsWith(h, CurrRowFlag)) grid_->SetTextMatrix(r, 0, h.substr(0, h.size() - CurrRowFlag.size()));
    }
    markedRows_.clear();
    const int32_t cur = grid_->Row();
    if (cur < 1 || cur >= grid_->Rows()) return;
    const std::string h = grid_->TextMatrix(cur, 0);
    if (h.empty() || EndsWith(h, CurrRowFlag)) return;
    grid_->SetTextMatrix(cur, 0, h + CurrRowFlag);
    markedRows_.push_back(cur);
}

// Flips on every call but raises EndRowEnter only on the flip to true, that is on calls 1, 3, 5
// and so on.
void ZoMfgItem::EndRowToggle() {
    endRowToggle_ = !endRowToggle_;
    if (endRowToggle_ && events_) events_->EndRowEnter();
}

// Returns the handler's cancel flag, with nothing cancelled when no handler is set. The Guard
// keeps the handler's own grid changes from re-entering the wrapper.
bool ZoMfgItem::RaiseCommitRow(int32_t Row) {
    if (!events_) return false;
    bool cancel = false;
    Guard g(this);
    events_->CommitRow(Row, cancel);
    return cancel;
}

// Runs when row_ is being left; an unchanged row does nothing. For an editable grid, CommitRow is
// raised: success re-snapshots the row, and a cancel rolls it back. A cancelled new row is the
// exception: it keeps its text and the cursor returns to it.
void ZoMfgItem::CommitLeftRow() {
    if (!IsRowValueChanged()) return;
    if (snapRow_ != row_ || row_ <= 0) {
        // Nothing was remembered of this row (the grid was just filled or
        // rows moved under it): there is no change to write.
        skipFirstCommit_ = false;
        return;
    }
    isRowEdited_ = false;
    // isRowEdited_ is cleared before the editable check, so a read-only grid drops the flag
    // without committing.
    if (!Editable()) return;
    const bool isNewRow = IsAddNewRow && row_ == NewRowNo;
    if (RaiseCommitRow(row_)) {
        if (isNewRow) {
            // A new row that could not be written keeps what was typed, so
            // that it can be corrected or dropped with Escape.
            Guard g(this);
            if (NewRowNo > 0 && NewRowNo < grid_->Rows()) grid_->SetRowCol(NewRowNo, std::max(col_, 1));
            return;
        }
        RollBackRow();
    } else {
        RecNewRowValues();
    }
}

// SetRowCol runs under Guard, so the grid's mfg_EnterCell is ignored. DoEnterCell then runs once,
// after the block, with the real tags restored.
void ZoMfgItem::MoveTo(int32_t row, int32_t col) {
    {
        Guard g(this);
        grid_->SetRowCol(row, col);
    }
    DoEnterCell("MoveTo");
}

// Handles a new current cell. Arriving on EndRow flips EndRowToggle, and landing on the blank end
// row hides the editors and stops. A changed row is committed before the new row is snapshotted;
// otherwise the snapshot is kept or taken. The column type, which GetCellType may change per cell,
// picks the editor.
void ZoMfgItem::DoEnterCell(const std::string& WhoCallMe) {
    RunOpt("DoEnterCell", [&] {
        if (!grid_) return;
        m_Err.SetRemark(WhoCallMe);
        // A lock set by ShowTextBox is lifted on every cell entry; ShowTextBox locks the box again
        // where needed.
        if (txt_ && txt_->Locked()) txt_->SetLocked(false);

        int32_t row = grid_->Row();
        const int32_t end = EndRow();
        if (row == end && !DisableEndRow && row > 0) {
            EndRowToggle();
        } else if (row > end && HasColsType()) {
            // The blank end row only marks the end; it is not typed into.
            blankRowToggle_ = !blankRowToggle_;
            HideEditors();
            return;
        }

        // The row is read again because the EndRowEnter handler, raised from EndRowToggle, may
        // have moved the current cell.
        row = grid_->Row();
        // IsRowChanged holds only while a cell is active (cellStatus_ 1). After mfg_LostFocus has
        // committed and reset the status, re-entering the grid does not commit again.
        if (IsRowChanged()) {
            CommitLeftRow();
            row_ = grid_->Row();
            col_ = grid_->Col();
            RecNewRowValues();
        } else {
            row_ = row;
            col_ = grid_->Col();
            // The first cell entered after a fill, or after rows moved:
            // remember the row as it is before anything is typed into it.
            if (snapRow_ != row_) RecNewRowValues();
            else MarkCurrentRow();
        }

        // cellStatus_ 1 marks a cell as active. mfg_LostFocus sets 2 while committing and 0
        // afterwards.
        cellStatus_ = 1;
        int32_t type = GetColsType(col_);
        if (type != mfgColType_None && events_) events_->GetCellType(row_, col_, type);
        currCellType_ = type;
        if (type == mfgColType_Combo) {
            // A drop-down is shown only on an editable grid. A text box is always shown, and
            // ShowTextBox locks it in browse state.
            if (Editable()) ShowComboBox(row_, col_);
            else HideEditors();
        } else if (type == mfgColType_Text) {
            ShowTextBox(row_, col_);
        } else {
            HideEditors();
        }
    });
}

// ---- new rows ----

void ZoMfgItem::AddNewNow() {
    // Works only in browse state with column types, the end row allowed, and no new row already
    // open. Numbers are shifted before the insert, so the new row "1" is not shifted. IsAddNewRow
    // is set before DoEnterCell so that the text box on the new row stays unlocked.
    RunOpt("AddNewNow", [&] {
        if (!grid_ || !HasColsType() || DisableEndRow || !isReadOnly_ || IsAddNewRow) return;
        {
            Guard g(this);
            ShiftRowNumbers(1, 1);
            grid_->AddItem(1);
            grid_->SetTextMatrix(1, 0, "1");
            NewRowNo = 1;
            grid_->SetRowCol(1, 1);
        }
        row_ = 1;
        col_ = 1;
        RecNewRowValues();
        IsAddNewRow = true;
        DoEnterCell("AddNewNow");
    });
}

// Removes the new row and shifts the numbers after it back by one, so "2" to "6" become "1" to
// "5". The cursor goes to column 1 of the row now at that index, or of the last row. Returning to
// read-only then trims unnumbered trailing rows.
void ZoMfgItem::CancelNewRow() {
    RunOpt("CancelNewRow", [&] {
        if (!grid_) return;
        if (NewRowNo > 0 && NewRowNo < grid_->Rows()) {
            Guard g(this);
            const int32_t r = NewRowNo;
            grid_->RemoveItem(r);
            NewRowNo = 0;
            InvalidateSnapshot();
            ShiftRowNumbers(r, -1);
            const int32_t back = std::min(r, grid_->Rows() - 1);
            if (back >= 1 && grid_->Cols() > 1) grid_->SetRowCol(back, 1);
        }
        NewRowNo = 0;
        SetIsReadOnly(true);
        IsAddNewRow = false;
    });
}

// Clears the row numbers from the new row to the end. It removes the new row only if it is blank
// and another data row would remain. Kept indices past that row then move up by one.
void ZoMfgItem::RemoveNewRow() {
    RunOpt("RemoveNewRow", [&] {
        if (!grid_ || NewRowNo <= 0 || NewRowNo >= grid_->Rows()) return;
        Guard g(this);
        for (int32_t r = NewRowNo; r < grid_->Rows(); ++r) grid_->SetTextMatrix(r, 0, "");
        markedRows_.clear();
        if (IsRowBlank(NewRowNo) && grid_->Rows() - 1 > 1) {
            grid_->RemoveItem(NewRowNo);
            if (row_ == NewRowNo) InvalidateSnapshot();
            else if (row_ > NewRowNo) --row_, --snapRow_;
        }
    });
}

// The current row has no text in any data column.
bool ZoMfgItem::IsBlank() const { return grid_ && IsRowBlank(grid_->Row()); }

// The current row has no number: the new row or the blank end row.
bool ZoMfgItem::IsNewRow() const { return grid_ && IsHeaderBlank(grid_->Row()); }

// ---- copying ----

std::vector<int32_t> ZoMfgItem::SelectedRange(bool rows) const {
    // Orders the selection's two ends and clamps them to 1..last, leaving out the fixed row or
    // column. For example, Row 5 with RowSel 2 in 10 rows gives {2, 5}, and Row 0 with RowSel 0
    // gives {1, 1}. A grid with only a title gives lo above hi, which is an empty range.
    int32_t a = rows ? grid_->Row() : grid_->Col();
    int32_t b = rows ? grid_->RowSel() : grid_->ColSel();
    const int32_t last = (rows ? grid_->Rows() : grid_->Cols()) - 1;
    int32_t lo = std::max(std::min(a, b), 1), hi = std::min(std::max(std::max(a, b), 1), last);
    return {lo, hi};
}

// Collects the selected block of data cells and hands it to CopyArea with the given separators; an
// empty block gives an empty text.
std::string ZoMfgItem::CopyMfgArea(const std::string& Separate, const std::string& CrLf) const {
    if (!grid_) return {};
    auto rr = SelectedRange(true), cc = SelectedRange(false);
    std::vector<std::vector<std::string>> cells;
    for (int32_t r = rr[0]; r <= rr[1]; ++r) {
        std::vector<std::string> row;
        for (int32_t c = cc[0]; c <= cc[1]; ++c) row.push_back(grid_->TextMatrix(r, c));
        cells.push_back(std::move(row));
    }
    if (cells.empty() || cells[0].empty()) return {};
    return CopyArea(cells, Separate, CrLf);
}

// Joins the selected columns' titles with Separate, with no separator before the first or after
// the last.
std::string ZoMfgItem::CopyMfgColName(const std::string& Separate) const {
    if (!grid_ || grid_->Rows() < 1) return {};
    auto cc = SelectedRange(false);
    std::string out;
    for (int32_t c = cc[0]; c <= cc[1]; ++c) {
        if (c > cc[0]) out += Separate;
        out += grid_->TextMatrix(0, c);
    }
    return out;
}

std::string ZoMfgItem::CopyMfgColNameAndData() const {
    if (!grid_ || grid_->Rows() < 2) return {};
    // Cuts the rows at EndRow but never below row 1, so a selection that reaches the blank end row
    // copies only data rows.
    auto rr = SelectedRange(true), cc = SelectedRange(false);
    // The blank end row is no data.
    rr[1] = std::min(rr[1], std::max(EndRow(), 1));
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> values;
    for (int32_t c = cc[0]; c <= cc[1]; ++c) {
        titles.push_back(grid_->TextMatrix(0, c));
        std::vector<std::string> v;
        for (int32_t r = rr[0]; r <= rr[1]; ++r) v.push_back(grid_->TextMatrix(r, c));
        values.push_back(std::move(v));
    }
    return ColNameAndData(titles, values);
}

// Passes each column's old and current value to the sink, for as many columns as the smaller
// count. The old value comes from the snapshot only when Row is the remembered row; otherwise it
// equals the current value.
bool ZoMfgItem::CopyValueToTabCols(MfgColumnSink& oTabItem, int32_t Row) {
    return RunOpt("CopyValueToTabCols", [&] {
        if (!grid_ || Row < 1 || Row >= grid_->Rows()) Fail("Row " + std::to_string(Row) + " does not exist");
        const int32_t n = std::min(oTabItem.ColumnCount(), grid_->Cols() - 1);
        const bool snap = Row == snapRow_;
        for (int32_t c = 1; c <= n; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            const std::string now = grid_->TextMatrix(Row, c);
            oTabItem.SetColumnValues(c, snap && k < snapshot_.size() ? snapshot_[k] : now, now);
        }
        return true;
    });
}

// ---- control events ----

bool ZoMfgItem::GridGuarded() const { return !grid_ || grid_->Tag() == kSeeMeExit; }

// Grid events are ignored when no grid is bound, or while a Guard or MaxDispCols holds kSeeMeExit
// on the grid.
void ZoMfgItem::mfg_EnterCell() {
    if (GridGuarded()) return;
    DoEnterCell("mfg_EnterCell");
}

void ZoMfgItem::mfg_Click() {
    if (GridGuarded()) return;
    DoEnterCell("mfg_Click");
}

// Ctrl+C and Ctrl+V go to the CopyCells and PasteCells handlers. Return, PageDown, End and Down
// flip EndRowToggle when the grid sits on the last data row.
void ZoMfgItem::mfg_KeyUp(int16_t& KeyCode, int16_t Shift) {
    if (GridGuarded()) return;
    RunOpt("mfg_KeyUp", [&] {
        const bool ctrl = (Shift & ctlShift_Ctrl) != 0;
        if (ctrl && KeyCode == ctlKey_C) {
            if (events_) events_->CopyCells();
            return;
        }
        if (ctrl && KeyCode == ctlKey_V) {
            if (events_) events_->PasteCells();
            return;
        }
        if (KeyCode == ctlKey_Return || KeyCode == ctlKey_PageDown || KeyCode == ctlKey_End ||
            KeyCode == ctlKey_Down) {
            const int32_t row = grid_->Row();
            if (row == EndRow() && !DisableEndRow && row > 0) EndRowToggle();
        }
    });
}

// Only releases that include the right button are passed on.
void ZoMfgItem::mfg_MouseUp(int16_t Button, int16_t Shift, float X, float Y) {
    if (GridGuarded()) return;
    if ((Button & ctlButton_Right) && events_) events_->RighClick(Button, Shift, X, Y);
}

// Focus moving into an editor keeps the row open. Otherwise the row is committed with cellStatus_
// 2, then set to 0, so the next entry does not count as a row change.
void ZoMfgItem::mfg_LostFocus() {
    if (GridGuarded()) return;
    if ((txt_ && txt_->HasFocus()) || (cbo_ && cbo_->HasFocus())) return;
    RunOpt("mfg_LostFocus", [&] {
        cellStatus_ = 2;
        CommitLeftRow();
        cellStatus_ = 0;
    });
}

// Editors are placed once per cell and are not moved on scroll, so one over the current row is
// hidden. Scrolling the last data row into view flips EndRowToggle.
void ZoMfgItem::mfg_Scroll() {
    if (GridGuarded()) return;
    RunOpt("mfg_Scroll", [&] {
        if (((txt_ && txt_->Visible()) || (cbo_ && cbo_->Visible())) && grid_->Row() == row_) HideEditors();
        const int32_t end = EndRow();
        if (end > 0 && !DisableEndRow && grid_->RowIsVisible(end)) EndRowToggle();
    });
}

// The handler may clear fit to keep the current width. Otherwise only column Col is fitted, since
// IsFullArea affects only Col -1.
void ZoMfgItem::mfg_TitleBorderDblClick(int32_t Col, float X, float Y) {
    if (GridGuarded()) return;
    RunOpt("TitleSepDoubleClick", [&] {
        bool fit = true;
        if (events_) events_->TitleSepDoubleClick(fit, X, Y);
        if (fit) MaxDispCols(Col, false, true);
    });
}

// Writes each change straight into the cell at row_ and col_, so IsRowValueChanged sees it.
// Changes made while hidden, or by SetText under Guard, are skipped.
void ZoMfgItem::txt_Change() {
    if (!txt_ || txt_->Tag() == kSeeMeExit || !grid_) return;
    RunOpt("txt_Change", [&] {
        if (!txt_->Visible() || row_ <= 0 || col_ <= 0 || row_ >= grid_->Rows() || col_ >= grid_->Cols()) return;
        grid_->SetTextMatrix(row_, col_, txt_->Text());
        isRowEdited_ = true;
    });
}

// Tab is consumed (KeyCode set to 0). Shift+Tab moves one column left and Tab one column right,
// stopping at the first and last data column. If the new cell has no editor, focus returns to the
// grid.
void ZoMfgItem::txt_KeyDown(int16_t& KeyCode, int16_t Shift) {
    if (!txt_ || txt_->Tag() == kSeeMeExit || !grid_) return;
    if (KeyCode != ctlKey_Tab) return;
    KeyCode = 0;
    RunOpt("txt_KeyDown", [&] {
        const int32_t col = grid_->Col();
        const int32_t target = (Shift & ctlShift_Shift) ? col - 1 : col + 1;
        if (target < 1 || target >= grid_->Cols()) return;
        MoveTo(grid_->Row(), target);
        if (currCellType_ == mfgColType_None) grid_->SetFocus();
    });
}

// Handles navigation from inside the text box. End and Home without Ctrl need two presses: the
// first arms and the second jumps to the last or first column, and any other key disarms. Ctrl+End
// and Ctrl+Home jump to EndRow or row 1.
void ZoMfgItem::txt_KeyUp(int16_t& KeyCode, int16_t Shift) {
    if (!txt_ || txt_->Tag() == kSeeMeExit || !grid_) return;
    RunOpt("txt_KeyUp", [&] {
        const bool ctrl = (Shift & ctlShift_Ctrl) != 0;
        const int32_t key = KeyCode;
        if (key != ctlKey_End || ctrl) endArmed_ = false;
        if (key != ctlKey_Home || ctrl) homeArmed_ = false;
        const int32_t row = grid_->Row(), col = grid_->Col();
        const int32_t end = EndRow();
        switch (key) {
        // On the new row, Escape asks to drop it; on another changed row it restores the snapshot.
        // cellStatus_ is zeroed so that DoEnterCell does not treat the restored row as left.
        case ctlKey_Escape:
            if (IsAddNewRow && NewRowNo > 0 && row == NewRowNo) {
                bool yes = false;
                {
                    // Holds the Guard so that focus events raised while the question is shown are
                    // ignored.
                    Guard g(this);
                    if (AskYesNo) yes = AskYesNo(Text("_IsCancelNewRow", "是否放弃新增行?"), "Tarvik Kelvo Browser");
                }
                if (yes) {
                    CancelNewRow();
                    DoEnterCell("Escape");
                    if (events_) events_->NewRowCancelled();
                }
            } else if (snapRow_ == row_ && IsRowValueChanged()) {
                RollBackRow();
                cellStatus_ = 0;
                DoEnterCell("Escape");
            }
            break;
        case ctlKey_Return:
        // Inside the data, these keys move one row down. On the last data row, a changed row is
        // committed; on success, NowToCommitNewRow is set, EndRowEnter is raised, and the cursor
        // moves to column 1 of the next row. If IsAddNewRowFailNow is set during CommitRow, or the
        // new row is cancelled, the cursor stays on the new row.
        case ctlKey_Down: {
            if (row < end) {
                if (row + 1 < grid_->Rows()) MoveTo(row + 1, col);
                break;
            }
            if (row != end) break;
            const bool changed = (snapRow_ == row_ && IsRowValueChanged()) || isRowEdited_;
            if (!isReadOnly_ && HasColsType() && changed && row + 1 < grid_->Rows()) {
                // While adding, the new row is the one committed, even when the cursor is on
                // another row.
                const int32_t commitRow = (IsAddNewRow && NewRowNo > 0) ? NewRowNo : row;
                const bool isNewRow = IsAddNewRow && commitRow == NewRowNo;
                IsAddNewRowFailNow = false;
                const bool cancel = RaiseCommitRow(commitRow);
                if (IsAddNewRowFailNow || (cancel && isNewRow)) {
                    // The new row was not written: the user stays on it.
                    if (NewRowNo > 0 && NewRowNo < grid_->Rows()) MoveTo(NewRowNo, std::max(col, 1));
                    break;
                }
                if (cancel) RollBackRow();
                else RecNewRowValues();
                NowToCommitNewRow = true;
                if (events_) events_->EndRowEnter();
                if (row + 1 < grid_->Rows()) MoveTo(row + 1, 1);
            } else if (IsAddNewRow && NewRowNo > 0) {
                IsAddNewRowFailNow = false;
                const bool cancel = RaiseCommitRow(NewRowNo);
                if (IsAddNewRowFailNow || cancel) {
                    if (NewRowNo > 0 && NewRowNo < grid_->Rows()) MoveTo(NewRowNo, std::max(col, 1));
                    break;
                }
                RecNewRowValues();
            }
            break;
        }
        // PageUp and PageDown move PageRows rows, clamped to row 1 and EndRow. For example, from
        // row 3 with PageRows 10 and EndRow 8, PageDown reaches 8 and PageUp reaches 1.
        case ctlKey_PageUp:
            MoveTo(std::max(1, row - PageRows), col);
            break;
        case ctlKey_PageDown:
            if (end >= 1) MoveTo(std::max(1, std::min(end, row + PageRows)), col);
            break;
        case ctlKey_Up:
            if (row >= 2) MoveTo(row - 1, col);
            break;
        case ctlKey_End:
            if (ctrl) {
                if (end >= 1) MoveTo(end, col);
            } else if (endArmed_) {
                endArmed_ = false;
                MoveTo(row, grid_->Cols() - 1);
            } else {
                endArmed_ = true;
            }
            break;
        case ctlKey_Home:
            if (ctrl) {
                MoveTo(1, col);
            } else if (homeArmed_) {
                homeArmed_ = false;
                MoveTo(row, 1);
            } else {
                homeArmed_ = true;
            }
            break;
        case ctlKey_Left:
            // Left and Right leave the cell only when the caret sits at the start or end with
            // nothing selected.
            if (txt_->SelStart() == 0 && txt_->SelLength() == 0 && col > 1) MoveTo(row, col - 1);
            break;
        case ctlKey_Right:
            if (txt_->SelStart() >= txt_->TextLength() && txt_->SelLength() == 0 && col + 1 < grid_->Cols())
                MoveTo(row, col + 1);
            break;
        default:
            break;
        }
    });
}

// Focus going anywhere other than the grid or the list commits the row. Going back to the grid
// commits only when nothing was typed and no new row is pending. While adding, leaving the new row
// commits that row. The text box is then emptied and hidden under Guard.
void ZoMfgItem::txt_LostFocus() {
    if (!txt_ || txt_->Tag() == kSeeMeExit || !grid_) return;
    RunOpt("txt_LostFocus", [&] {
        const bool toGrid = grid_->HasFocus() || (cbo_ && cbo_->HasFocus());
        if (!toGrid) {
            // The focus left the grid altogether: a changed row is written now
            // rather than left pending until the user comes back.
            CommitLeftRow();
        } else if (!isRowEdited_ && !IsAddNewRow) {
            CommitLeftRow();
        } else if (IsAddNewRow && NewRowNo > 0 && grid_->Row() != NewRowNo) {
            IsAddNewRowFailNow = false;
            RaiseCommitRow(NewRowNo);
        }
        Guard g(this);
        txt_->SetText("");
        txt_->SetVisible(false);
    });
}

// A choice from the list is written into the cell at once and marks the row as edited.
void ZoMfgItem::cbo_Click() {
    if (!cbo_ || cbo_->Tag() == kSeeMeExit || !grid_) return;
    RunOpt("cbo_Click", [&] {
        if (!cbo_->Visible() || row_ <= 0 || col_ <= 0 || row_ >= grid_->Rows() || col_ >= grid_->Cols()) return;
        grid_->SetTextMatrix(row_, col_, cbo_->Text());
        isRowEdited_ = true;
    });
}

// Commits only when focus leaves both the grid and the text box; going back to the grid leaves the
// commit to DoEnterCell or mfg_LostFocus.
void ZoMfgItem::cbo_LostFocus() {
    if (!cbo_ || cbo_->Tag() == kSeeMeExit || !grid_) return;
    RunOpt("cbo_LostFocus", [&] {
        const bool toGrid = grid_->HasFocus() || (txt_ && txt_->HasFocus());
        if (!toGrid) CommitLeftRow();
        Guard g(this);
        cbo_->SetVisible(false);
    });
}
