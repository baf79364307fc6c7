// Controls in memory for the window wrappers: they hold their state, raise
// the events a real control would raise when code changes them, and let a
// test play the user (typing, keys, focus).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "UiControls.h"

// One focus for all fakes of a test, as a window has. Moving it raises the
// lost-focus event of the control that had it (once the focus has moved, as
// toolkits do) and then the got-focus event of the new one.
struct FakeFocus {
    // owner is the control that has focus, or null for none. lost and got map a control's address
    // to the callback its constructor registered. A control with no entry raises nothing, and the
    // combo box registers no got-focus.
    void* owner = nullptr;
    std::map<void*, std::function<void()>> lost, got;
    // owner is set before either callback runs, so a lost-focus handler asking HasFocus already
    // sees the new owner. Moving to the current owner raises nothing. Moving to null raises only
    // the old control's lost-focus.
    void Move(void* to) {
        void* old = owner;
        if (old == to) return;
        owner = to;
        if (old && lost.count(old)) lost[old]();
        if (to && got.count(to)) got[to]();
    }
};

// The constructor stores callbacks that capture this in the shared focus maps, and the entries are
// never removed, so the box must outlive any focus move that reaches it.
class FakeTextBox : public UiTextBox {
public:
    explicit FakeTextBox(FakeFocus* f) : focus_(f) {
        f->lost[this] = [this] {
            if (ev) ev->txt_LostFocus();
        };
        f->got[this] = [this] {
            if (ev) ev->txt_GotFocus();
        };
    }
    void SetEvents(UiTextBoxEvents* e) override { ev = e; }
    std::string Text() const override { return text; }
    // Setting the same text raises no change event. A new text collapses the selection and pulls
    // its start back inside the text: a start of 10 becomes 3 after SetText("abc").
    void SetText(const std::string& t) override {
        if (t == text) return;
        text = t;
        selStart = std::min<int32_t>(selStart, TextLength());
        selLength = 0;
        if (ev) ev->txt_Change();
    }
    int32_t SelStart() const override { return selStart; }
    int32_t SelLength() const override { return selLength; }
    // Stored as given, with no clamping to the text length.
    void SetSel(int32_t s, int32_t l) override {
        selStart = s;
        selLength = l;
    }
    // Counts bytes, so a multibyte character adds more than one.
    int32_t TextLength() const override { return static_cast<int32_t>(text.size()); }
    int32_t Left() const override { return left; }
    int32_t Top() const override { return top; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void Move(int32_t l, int32_t t, int32_t w, int32_t h) override { left = l, top = t, width = w, height = h; }
    bool Visible() const override { return visible; }
    // Hiding the focused box leaves no control focused and raises its lost-focus.
    void SetVisible(bool on) override {
        visible = on;
        if (!on && HasFocus()) focus_->Move(nullptr);
    }
    bool Locked() const override { return locked; }
    void SetLocked(bool on) override { locked = on; }
    void SetFont(const CtlFont& f) override { font = f; }
    void SetFocus() override { focus_->Move(this); }
    bool HasFocus() const override { return focus_->owner == this; }
    // Focus moves to the address of the member next, which belongs to no fake, so only this box's
    // lost-focus fires; focusNextCalls lets a test count tabs.
    void FocusNext() override {
        ++focusNextCalls;
        focus_->Move(&next);
    }
    std::string Tag() const override { return tag; }
    void SetTag(const std::string& t) override { tag = t; }

    // The user types: the text changes as a key press would change it.
    void Type(const std::string& t) {
        text = t;
        selStart = TextLength();
        selLength = 0;
        if (ev) ev->txt_Change();
    }
    // Forwarded to the events only; the text stays as it is.
    void KeyUp(int16_t key, int16_t shift = 0) {
        if (ev) ev->txt_KeyUp(key, shift);
    }
    void KeyDown(int16_t key, int16_t shift = 0) {
        if (ev) ev->txt_KeyDown(key, shift);
    }

    // Null until SetEvents; every raise checks it first.
    UiTextBoxEvents* ev = nullptr;
    FakeFocus* focus_;
    std::string text, tag;
    int32_t selStart = 0, selLength = 0, left = 0, top = 0, width = 0, height = 0;
    bool visible = false, locked = false;
    int focusNextCalls = 0;
    int next = 0;  // stands for the next control in the tab order
    CtlFont font;
};

// Only lost-focus is registered, so gaining focus raises nothing here.
class FakeComboBox : public UiComboBox {
public:
    explicit FakeComboBox(FakeFocus* f) : focus_(f) {
        f->lost[this] = [this] {
            if (ev) ev->cbo_LostFocus();
        };
    }
    void SetEvents(UiComboBoxEvents* e) override { ev = e; }
    // Clearing also resets the index to -1, which makes Text empty; AddItem leaves the index
    // alone.
    void Clear() override { items.clear(), index = -1; }
    void AddItem(const std::string& t) override { items.push_back(t); }
    int32_t ListCount() const override { return static_cast<int32_t>(items.size()); }
    std::string List(int32_t i) const override { return items.at(static_cast<std::size_t>(i)); }
    int32_t ListIndex() const override { return index; }
    void SetListIndex(int32_t i) override { index = i; }
    std::string Text() const override { return index >= 0 ? items[static_cast<std::size_t>(index)] : std::string(); }
    bool IsEditable() const override { return editable; }
    // Position and font are ignored.
    void Move(int32_t, int32_t, int32_t) override {}
    bool Visible() const override { return visible; }
    void SetVisible(bool on) override {
        visible = on;
        if (!on && HasFocus()) focus_->Move(nullptr);
    }
    void SetFont(const CtlFont&) override {}
    void SetFocus() override { focus_->Move(this); }
    bool HasFocus() const override { return focus_->owner == this; }
    std::string Tag() const override { return tag; }
    void SetTag(const std::string& t) override { tag = t; }

    UiComboBoxEvents* ev = nullptr;
    FakeFocus* focus_;
    std::vector<std::string> items;
    int32_t index = -1;
    bool editable = false, visible = false;
    std::string tag;
};

// cells holds one string vector per row. New columns get a width of 64.
class FakeGrid : public UiGrid {
public:
    explicit FakeGrid(FakeFocus* f) : focus_(f) {
        f->lost[this] = [this] {
            if (ev) ev->mfg_LostFocus();
        };
        f->got[this] = [this] {
            if (ev) ev->mfg_GotFocus();
        };
    }
    void SetEvents(UiGridEvents* e) override { ev = e; }
    int32_t Rows() const override { return static_cast<int32_t>(cells.size()); }
    // Added rows arrive with cols empty cells. Shrinking pulls the current cell back inside the
    // grid.
    void SetRows(int32_t n) override {
        cells.resize(static_cast<std::size_t>(n), std::vector<std::string>(static_cast<std::size_t>(cols)));
        Clamp();
    }
    int32_t Cols() const override { return cols; }
    // Every row and the width list resize together, then the current cell is clamped.
    void SetCols(int32_t n) override {
        cols = n;
        for (auto& r : cells) r.resize(static_cast<std::size_t>(n));
        widths.resize(static_cast<std::size_t>(n), 64);
        Clamp();
    }
    int32_t FixedRows() const override { return fixedRows; }
    void SetFixedRows(int32_t n) override { fixedRows = n; }
    int32_t FixedCols() const override { return fixedCols; }
    void SetFixedCols(int32_t n) override { fixedCols = n; }
    std::string TextMatrix(int32_t r, int32_t c) const override {
        return cells.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
    void SetTextMatrix(int32_t r, int32_t c, const std::string& t) override {
        cells.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)) = t;
    }
    // Inserts an empty row at i and shifts later rows down. RemoveItem erases the row and then
    // clamps, since the current row may no longer exist.
    void AddItem(int32_t i) override {
        cells.insert(cells.begin() + i, std::vector<std::string>(static_cast<std::size_t>(cols)));
    }
    void RemoveItem(int32_t i) override {
        cells.erase(cells.begin() + i);
        Clamp();
    }
    // Empties every cell's text but keeps the rows and columns.
    void Clear() override {
        for (auto& r : cells)
            for (auto& c : r) c.clear();
    }
    int32_t Row() const override { return row; }
    void SetRow(int32_t r) override { SetRowCol(r, col); }
    int32_t Col() const override { return col; }
    void SetCol(int32_t c) override { SetRowCol(row, c); }
    // Moving selects just the new cell. EnterCell fires only when the row or column actually
    // changes, and SetRow and SetCol both come through here.
    void SetRowCol(int32_t r, int32_t c) override {
        const bool changed = r != row || c != col;
        row = rowSel = r;
        col = colSel = c;
        if (changed && ev) ev->mfg_EnterCell();
    }
    int32_t RowSel() const override { return rowSel; }
    void SetRowSel(int32_t r) override { rowSel = r; }
    int32_t ColSel() const override { return colSel; }
    void SetColSel(int32_t c) override { colSel = c; }
    int32_t ColWidth(int32_t c) const override { return widths.at(static_cast<std::size_t>(c)); }
    void SetColWidth(int32_t c, int32_t w) override { widths.at(static_cast<std::size_t>(c)) = w; }
    void SetColAlignment(int32_t, int32_t) override {}
    int32_t RowHeight(int32_t) const override { return 20; }
    // Fixed geometry that ignores widths and scrolling: column 2 starts at 40 + 2 * 64 = 168, row
    // 3 at 60.
    int32_t CellLeft() const override { return 40 + col * 64; }
    int32_t CellTop() const override { return row * 20; }
    int32_t CellWidth() const override { return 64; }
    int32_t CellHeight() const override { return 20; }
    int32_t Left() const override { return 0; }
    int32_t Top() const override { return 0; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    CtlFont Font() const override { return {"Sans", 9}; }
    double CharWidth() const override { return 7; }
    int32_t ScrollBarWidth() const override { return 16; }
    // The top row is always the first row after the fixed ones, so the grid never scrolls. A test
    // lowers visibleRows from 1000 to put rows off screen.
    int32_t TopRow() const override { return fixedRows; }
    bool RowIsVisible(int32_t r) const override { return r < visibleRows; }
    bool Redraw() const override { return redraw; }
    void SetRedraw(bool on) override { redraw = on; }
    std::string Tag() const override { return tag; }
    void SetTag(const std::string& t) override { tag = t; }
    void SetFocus() override { focus_->Move(this); }
    bool HasFocus() const override { return focus_->owner == this; }

    // The user clicks a cell: the current cell moves, then the click.
    void Click(int32_t r, int32_t c) {
        SetFocus();
        SetRowCol(r, c);
        if (ev) ev->mfg_Click();
    }
    void KeyUp(int16_t key, int16_t shift = 0) {
        if (ev) ev->mfg_KeyUp(key, shift);
    }
    void Scroll() {
        if (ev) ev->mfg_Scroll();
    }
    // Keeps the current cell inside the grid and pulls the selection along. An empty grid gives
    // row or column 0.
    void Clamp() {
        if (row >= Rows()) row = rowSel = std::max(Rows() - 1, 0);
        if (col >= cols) col = colSel = std::max(cols - 1, 0);
    }
    // The first cell of each row; a row with no columns gives "".
    std::vector<std::string> Column0() const {
        std::vector<std::string> v;
        for (const auto& r : cells) v.push_back(r.empty() ? "" : r[0]);
        return v;
    }

    UiGridEvents* ev = nullptr;
    FakeFocus* focus_;
    std::vector<std::vector<std::string>> cells;
    std::vector<int32_t> widths;
    int32_t cols = 0, fixedRows = 0, fixedCols = 0, row = 0, col = 0, rowSel = 0, colSel = 0;
    int32_t width = 2000, height = 200, visibleRows = 1000;
    bool redraw = true;
    std::string tag;
};

// Items are fixed at 16 high and Move keeps only the height, so the default 64 fits 64 / 16 = 4
// items.
class FakeListBox : public UiListBox {
public:
    explicit FakeListBox(FakeFocus* f) : focus_(f) {
        f->lost[this] = [this] {
            if (ev) ev->lst_LostFocus();
        };
        f->got[this] = [this] {
            if (ev) ev->lst_GotFocus();
        };
    }
    void SetEvents(UiListBoxEvents* e) override { ev = e; }
    // Clearing resets the index to -1; a later AddItem does not select anything.
    void Clear() override { items.clear(), index = -1; }
    void AddItem(const std::string& t) override { items.push_back(t); }
    int32_t ListCount() const override { return static_cast<int32_t>(items.size()); }
    std::string List(int32_t i) const override { return items.at(static_cast<std::size_t>(i)); }
    int32_t ListIndex() const override { return index; }
    void SetListIndex(int32_t i) override { index = i; }
    int32_t TopIndex() const override { return top; }
    void SetTopIndex(int32_t i) override { top = i; }
    int32_t ItemHeight() const override { return 16; }
    int32_t Height() const override { return height; }
    void Move(int32_t, int32_t, int32_t, int32_t h) override { height = h; }
    bool Visible() const override { return visible; }
    void SetVisible(bool on) override {
        visible = on;
        if (!on && HasFocus()) focus_->Move(nullptr);
    }
    void SetFocus() override { focus_->Move(this); }
    bool HasFocus() const override { return focus_->owner == this; }
    std::string Tag() const override { return tag; }
    void SetTag(const std::string& t) override { tag = t; }

    UiListBoxEvents* ev = nullptr;
    FakeFocus* focus_;
    std::vector<std::string> items;
    int32_t index = -1, top = 0, height = 64;
    bool visible = false;
    std::string tag;
};

