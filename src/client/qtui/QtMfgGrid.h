// The flexible grid as a Qt widget: a table view over a model that holds
// the cells as texts. No widget or item is made per cell; the view paints
// only what is visible. The first fixed row shows as the column titles, the
// first fixed column as the row headers (row numbers and the "*" marker).
//
// The grid keeps its own current cell (Row, Col) and selection end (RowSel,
// ColSel) the way a flexible grid does: extending a selection with Shift or
// the mouse does not move the current cell, so the wrappers see a cell
// entered only when it really changed.
#pragma once

#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "UiControls.h"

class MfgGridModel;

class QtMfgGrid final : public QTableView, public UiGrid {
public:
    explicit QtMfgGrid(QWidget* parent = nullptr);
    ~QtMfgGrid() override;

    // UiGrid
    void SetEvents(UiGridEvents* events) override { events_ = events; }
    int32_t Rows() const override;
    void SetRows(int32_t n) override;
    int32_t Cols() const override;
    void SetCols(int32_t n) override;
    int32_t FixedRows() const override;
    void SetFixedRows(int32_t n) override;
    int32_t FixedCols() const override;
    void SetFixedCols(int32_t n) override;
    std::string TextMatrix(int32_t row, int32_t col) const override;
    void SetTextMatrix(int32_t row, int32_t col, const std::string& text) override;
    void AddItem(int32_t index) override;
    void RemoveItem(int32_t index) override;
    void Clear() override;
    int32_t Row() const override { return row_; }
    void SetRow(int32_t row) override { SetRowCol(row, col_); }
    int32_t Col() const override { return col_; }
    void SetCol(int32_t col) override { SetRowCol(row_, col); }
    void SetRowCol(int32_t row, int32_t col) override;
    int32_t RowSel() const override { return rowSel_; }
    void SetRowSel(int32_t row) override;
    int32_t ColSel() const override { return colSel_; }
    void SetColSel(int32_t col) override;
    int32_t ColWidth(int32_t col) const override;
    void SetColWidth(int32_t col, int32_t width) override;
    void SetColAlignment(int32_t col, int32_t alignment) override;
    int32_t RowHeight(int32_t row) const override;
    int32_t CellLeft() const override;
    int32_t CellTop() const override;
    int32_t CellWidth() const override;
    int32_t CellHeight() const override;
    int32_t Left() const override { return x(); }
    int32_t Top() const override { return y(); }
    int32_t Width() const override { return width(); }
    int32_t Height() const override { return height(); }
    CtlFont Font() const override;
    double CharWidth() const override;
    int32_t ScrollBarWidth() const override;
    int32_t TopRow() const override;
    bool RowIsVisible(int32_t row) const override;
    bool Redraw() const override { return redraw_; }
    void SetRedraw(bool on) override;
    std::string Tag() const override { return tag_; }
    void SetTag(const std::string& tag) override { tag_ = tag; }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    bool HasFocus() const override { return hasFocus(); }

    // Selects every cell (the corner button).
    void selectAll() override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Grid coordinates of a point of the viewport; false outside the cells.
    bool CellAt(QPoint viewportPos, int32_t& row, int32_t& col) const;
    QModelIndex IndexOf(int32_t row, int32_t col) const;
    // Moves the current cell as the user did: scrolls it into view first,
    // then tells the wrapper.
    void UserMoveTo(int32_t row, int32_t col, bool extend);
    void SyncSelection();
    void ApplyFixed();
    int32_t PageStep() const;

    std::unique_ptr<MfgGridModel> model_;
    UiGridEvents* events_ = nullptr;
    int32_t row_ = 0, col_ = 0, rowSel_ = 0, colSel_ = 0;
    int32_t col0Width_ = 40;
    bool redraw_ = true;
    bool dragging_ = false;
    std::string tag_;
};
