#pragma once

#include "console/ConsoleCell.h"

#include <vector>

// The cells of the console's screen: its rows in a ring, so that the whole screen scrolls up by
// turning the ring, and the row that leaves the top is handed out by move, not copied. A console
// that prints line after line spends its time scrolling; this keeps each scrolled line at the
// cost of blanking one row.
class ConsoleGrid
{
public:
    using Row = std::vector<ConsoleCell>;

    int Rows() const { return static_cast<int>(rowCount_); }
    int Cols() const { return cols_; }

    // Row 0 is the top row; row and col within the grid.
    Row& operator[](int row) { return rows_[Slot(row)]; }
    const Row& operator[](int row) const { return rows_[Slot(row)]; }

    // A new size: the cells that fit stay where they are, new cells are blank.
    void Resize(int rows, int cols, const ConsoleCell& blank);

    // The top row leaves and is returned; the storage of spare becomes the new bottom row, all
    // blank.
    Row RotateUp(Row spare, const ConsoleCell& blank);
    // The bottom row leaves and line, padded with blanks or cut to the width, becomes the new
    // top row.
    void RotateDown(Row line, const ConsoleCell& blank);

    // The cells of rows [firstRow, endRow) and columns [firstCol, endCol) become blank.
    void Fill(int firstRow, int endRow, int firstCol, int endCol, const ConsoleCell& blank);
    // Copies the cells of columns [srcCol, srcCol + cols) of srcRow to dest at destCol; the two
    // may overlap. What lies outside the grid is left out.
    void CopyCells(int destRow, int destCol, int srcRow, int srcCol, int cols);

private:
    std::size_t Slot(int row) const
    {
        const std::size_t slot = top_ + static_cast<std::size_t>(row);
        return slot < rowCount_ ? slot : slot - rowCount_;
    }

    std::vector<Row> rows_;
    std::size_t rowCount_ = 0; // rows_.size(), kept for the lookup of each glyph
    std::size_t top_ = 0; // the slot of row 0
    int cols_ = 0;
};
