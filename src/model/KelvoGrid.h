// The grid that the row operations of a connection read and write
// (DCItem::PutValueToGrid, DCItem::GetValueFromGrid). The model needs only
// the current row and the cell texts; row 0 and column 0 are header cells.
//
// The window hands in its result grid (KelvoGridOf<UiGrid> wraps any grid
// with these four members), kelvo-cli and the tests an in-memory grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paxRunError.h"

class KelvoGrid {
public:
    virtual ~KelvoGrid() = default;
    // The current row; 0 or less when the grid has no current data row.
    virtual int32_t Row() const = 0;
    virtual void SetRow(int32_t row) = 0;
    // A cell outside the grid raises a run-time error.
    virtual std::string TextMatrix(int32_t row, int32_t col) const = 0;
    virtual void SetTextMatrix(int32_t row, int32_t col, const std::string& text) = 0;
};

// Any grid object with Row, SetRow, TextMatrix and SetTextMatrix, seen as a
// KelvoGrid. The grid must outlive the wrapper.
template <class Grid>
class KelvoGridOf final : public KelvoGrid {
public:
    explicit KelvoGridOf(Grid& grid) : grid_(grid) {}
    int32_t Row() const override { return grid_.Row(); }
    void SetRow(int32_t row) override { grid_.SetRow(row); }
    std::string TextMatrix(int32_t row, int32_t col) const override { return grid_.TextMatrix(row, col); }
    void SetTextMatrix(int32_t row, int32_t col, const std::string& text) override {
        grid_.SetTextMatrix(row, col, text);
    }

private:
    Grid& grid_;
};

// A grid of texts in memory: Rows x Cols cells, all empty at first. Like a
// window's grid it refuses a cell or a current row outside its size.
class KelvoMemGrid final : public KelvoGrid {
public:
    KelvoMemGrid() = default;
    KelvoMemGrid(int32_t rows, int32_t cols) { Resize(rows, cols); }

    int32_t Rows() const noexcept { return rows_; }
    int32_t Cols() const noexcept { return cols_; }
    // Keeps the texts of the cells that stay; new cells are empty.
    void Resize(int32_t rows, int32_t cols) {
        if (rows < 0 || cols < 0) OutOfRange();
        std::vector<std::string> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        for (int32_t r = 0; r < rows && r < rows_; ++r)
            for (int32_t c = 0; c < cols && c < cols_; ++c) cells[Index(r, c, cols)] = cells_[Index(r, c, cols_)];
        cells_.swap(cells);
        rows_ = rows;
        cols_ = cols;
        if (row_ >= rows_) row_ = rows_ > 0 ? rows_ - 1 : 0;
    }

    int32_t Row() const override { return row_; }
    void SetRow(int32_t row) override {
        if (row < 0 || row >= rows_) OutOfRange();
        row_ = row;
    }
    std::string TextMatrix(int32_t row, int32_t col) const override { return cells_[Checked(row, col)]; }
    void SetTextMatrix(int32_t row, int32_t col, const std::string& text) override { cells_[Checked(row, col)] = text; }

private:
    static std::size_t Index(int32_t row, int32_t col, int32_t cols) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
    }
    std::size_t Checked(int32_t row, int32_t col) const {
        if (row < 0 || row >= rows_ || col < 0 || col >= cols_) OutOfRange();
        return Index(row, col, cols_);
    }
    [[noreturn]] static void OutOfRange() { pax::RaiseRunError(381, "Subscript out of range"); }

    std::vector<std::string> cells_;
    int32_t rows_ = 0, cols_ = 0;
    int32_t row_ = 0;
};
