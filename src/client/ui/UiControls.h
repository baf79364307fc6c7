// The controls the window wrappers drive, as small abstract interfaces: a
// grid, a text box, a drop-down list, a list box and a tree. The wrappers
// (ZoMfgItem, IETextItem, ZoTreeViewItem) hold their logic against these,
// so that they run and are tested without a toolkit; the Qt programs bind
// them to widgets through the adapters of kelvo_qtui.
//
// Positions and sizes are in device-independent pixels. Key codes and shift
// bits are the classic virtual-key numbers, which the adapters map from the
// toolkit's keys.
#pragma once

#include <cstdint>
#include <string>

// The tag a wrapper puts on a control while it changes that control itself;
// every handler of the control does nothing while the tag holds this text.
inline constexpr const char* kSeeMeExit = "~SeeMeExit~";

enum ctlKey : int16_t {
    ctlKey_Back = 8,
    ctlKey_Tab = 9,
    ctlKey_Return = 13,
    ctlKey_Escape = 27,
    ctlKey_Space = 32,
    ctlKey_PageUp = 33,
    ctlKey_PageDown = 34,
    ctlKey_End = 35,
    ctlKey_Home = 36,
    ctlKey_Left = 37,
    ctlKey_Up = 38,
    ctlKey_Right = 39,
    ctlKey_Down = 40,
    ctlKey_Delete = 46,
    ctlKey_C = 67,
    ctlKey_V = 86,
    ctlKey_F2 = 113,
};

enum ctlShift : int16_t {
    ctlShift_Shift = 1,
    ctlShift_Ctrl = 2,
    ctlShift_Alt = 4,
};

enum ctlButton : int16_t {
    ctlButton_Left = 1,
    ctlButton_Right = 2,
    ctlButton_Middle = 4,
};

struct CtlFont {
    std::string Name;
    double Size = 9;
    bool Bold = false;
    bool Italic = false;
    uint32_t Color = 0;  // 0xBBGGRR
};

// ---- text box ----

class UiTextBoxEvents {
public:
    virtual ~UiTextBoxEvents() = default;
    virtual void txt_Change() {}
    virtual void txt_KeyDown(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void txt_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void txt_GotFocus() {}
    virtual void txt_LostFocus() {}
    virtual void txt_DblClick() {}
};

class UiTextBox {
public:
    virtual ~UiTextBox() = default;
    virtual void SetEvents(UiTextBoxEvents* events) = 0;

    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // Caret and selection in characters.
    virtual int32_t SelStart() const = 0;
    virtual int32_t SelLength() const = 0;
    virtual void SetSel(int32_t start, int32_t length) = 0;
    virtual int32_t TextLength() const = 0;

    virtual int32_t Left() const = 0;
    virtual int32_t Top() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // In the coordinates of the parent of the control the text box works
    // with (a grid's parent for a cell editor).
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual bool Locked() const = 0;
    virtual void SetLocked(bool on) = 0;
    virtual void SetFont(const CtlFont& font) = 0;

    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    // Moves the focus on to the next control, as the Tab key would.
    virtual void FocusNext() = 0;

    virtual std::string Tag() const = 0;
    virtual void SetTag(const std::string& tag) = 0;
};

// ---- drop-down list ----

class UiComboBoxEvents {
public:
    virtual ~UiComboBoxEvents() = default;
    virtual void cbo_Click() {}
    virtual void cbo_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void cbo_LostFocus() {}
};

class UiComboBox {
public:
    virtual ~UiComboBox() = default;
    virtual void SetEvents(UiComboBoxEvents* events) = 0;

    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text) = 0;
    virtual int32_t ListCount() const = 0;
    virtual std::string List(int32_t index) const = 0;  // 0-based
    virtual int32_t ListIndex() const = 0;              // -1: none
    virtual void SetListIndex(int32_t index) = 0;
    virtual std::string Text() const = 0;
    // False for a pure drop-down list, true when the user may type a text.
    virtual bool IsEditable() const = 0;

    virtual void Move(int32_t left, int32_t top, int32_t width) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual void SetFont(const CtlFont& font) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;

    virtual std::string Tag() const = 0;
    virtual void SetTag(const std::string& tag) = 0;
};

// ---- list box ----

class UiListBoxEvents {
public:
    virtual ~UiListBoxEvents() = default;
    virtual void lst_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void lst_MouseMove(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void lst_MouseUp(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void lst_GotFocus() {}
    virtual void lst_LostFocus() {}
};

class UiListBox {
public:
    virtual ~UiListBox() = default;
    virtual void SetEvents(UiListBoxEvents* events) = 0;

    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text) = 0;
    virtual int32_t ListCount() const = 0;
    virtual std::string List(int32_t index) const = 0;  // 0-based, in shown order
    virtual int32_t ListIndex() const = 0;              // -1: none
    virtual void SetListIndex(int32_t index) = 0;
    virtual int32_t TopIndex() const = 0;
    virtual void SetTopIndex(int32_t index) = 0;
    virtual int32_t ItemHeight() const = 0;

    virtual int32_t Height() const = 0;
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;

    virtual std::string Tag() const = 0;
    virtual void SetTag(const std::string& tag) = 0;
};

// ---- tree ----

class UiTreeViewEvents {
public:
    virtual ~UiTreeViewEvents() = default;
    virtual void tv_Expand(const std::string& /*Key*/) {}
    virtual void tv_Collapse(const std::string& /*Key*/) {}
    virtual void tv_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    // Button: the buttons held (ctlButton bits), as the release reports them.
    virtual void tv_MouseUp(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
};

class UiTreeView {
public:
    virtual ~UiTreeView() = default;
    virtual void SetEvents(UiTreeViewEvents* events) = 0;

    virtual bool NodeExists(const std::string& key) const = 0;
    // The operations below raise a run-time error for an unknown key.
    virtual std::string NodeText(const std::string& key) const = 0;
    virtual void SetNodeText(const std::string& key, const std::string& text) = 0;
    virtual int32_t Children(const std::string& key) const = 0;
    virtual std::string FirstChildKey(const std::string& key) const = 0;
    // Removes the node with everything below it.
    virtual void RemoveNode(const std::string& key) = 0;

    virtual std::string Tag() const = 0;
    virtual void SetTag(const std::string& tag) = 0;
};

// ---- grid ----

class UiGridEvents {
public:
    virtual ~UiGridEvents() = default;
    // The current cell (Row, Col) changed, by the user or by code.
    virtual void mfg_EnterCell() {}
    virtual void mfg_Click() {}
    virtual void mfg_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void mfg_MouseUp(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void mfg_GotFocus() {}
    virtual void mfg_LostFocus() {}
    virtual void mfg_Scroll() {}
    // A double click on the border to the right of column Col in the
    // title row.
    virtual void mfg_TitleBorderDblClick(int32_t /*Col*/, float /*X*/, float /*Y*/) {}
};

// A flexible grid: rows and columns of texts, the first FixedRows rows and
// FixedCols columns fixed (titles and row numbers), a current cell (Row,
// Col) and a selection that runs from it to (RowSel, ColSel).
class UiGrid {
public:
    virtual ~UiGrid() = default;
    virtual void SetEvents(UiGridEvents* events) = 0;

    virtual int32_t Rows() const = 0;
    virtual void SetRows(int32_t n) = 0;
    virtual int32_t Cols() const = 0;
    virtual void SetCols(int32_t n) = 0;
    virtual int32_t FixedRows() const = 0;
    virtual void SetFixedRows(int32_t n) = 0;
    virtual int32_t FixedCols() const = 0;
    virtual void SetFixedCols(int32_t n) = 0;

    virtual std::string TextMatrix(int32_t row, int32_t col) const = 0;
    virtual void SetTextMatrix(int32_t row, int32_t col, const std::string& text) = 0;
    // Inserts a blank row before index (index == Rows() appends).
    virtual void AddItem(int32_t index) = 0;
    virtual void RemoveItem(int32_t index) = 0;
    // Empties every cell.
    virtual void Clear() = 0;

    // Setting the current cell collapses the selection to it and raises
    // mfg_EnterCell when the cell changed.
    virtual int32_t Row() const = 0;
    virtual void SetRow(int32_t row) = 0;
    virtual int32_t Col() const = 0;
    virtual void SetCol(int32_t col) = 0;
    virtual void SetRowCol(int32_t row, int32_t col) = 0;
    virtual int32_t RowSel() const = 0;
    virtual void SetRowSel(int32_t row) = 0;
    virtual int32_t ColSel() const = 0;
    virtual void SetColSel(int32_t col) = 0;

    virtual int32_t ColWidth(int32_t col) const = 0;
    virtual void SetColWidth(int32_t col, int32_t width) = 0;
    // Classic flexible-grid alignment codes (1 left-centre, 4 centre, 7 right-centre ...).
    virtual void SetColAlignment(int32_t col, int32_t alignment) = 0;
    virtual int32_t RowHeight(int32_t row) const = 0;

    // The current cell, relative to the grid's top-left corner.
    virtual int32_t CellLeft() const = 0;
    virtual int32_t CellTop() const = 0;
    virtual int32_t CellWidth() const = 0;
    virtual int32_t CellHeight() const = 0;

    // The grid in its parent's coordinates.
    virtual int32_t Left() const = 0;
    virtual int32_t Top() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual CtlFont Font() const = 0;
    // Pixels of one character unit of the grid font (an average single-byte
    // character); fitted column widths are counted in these units.
    virtual double CharWidth() const = 0;
    virtual int32_t ScrollBarWidth() const = 0;

    virtual int32_t TopRow() const = 0;
    virtual bool RowIsVisible(int32_t row) const = 0;

    virtual bool Redraw() const = 0;
    virtual void SetRedraw(bool on) = 0;
    virtual std::string Tag() const = 0;
    virtual void SetTag(const std::string& tag) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
};
