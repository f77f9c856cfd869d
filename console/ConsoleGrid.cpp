/*
 * Keeps rows_ as a ring whose row 0 is at slot top_. RotateUp and RotateDown move top_ by one
 * instead of moving rows, and Resize unrolls the ring first, so rows are cut or added at the
 * bottom.
 */
#include "console/ConsoleGrid.h"

#include <algorithm>
#include <cstring>

void ConsoleGrid::Resize(int rows, int cols, const ConsoleCell& blank)
{
    // Unrolled so that row 0 is in slot 0 again.
    std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(top_), rows_.end());
    top_ = 0;
    rows_.resize(static_cast<std::size_t>(rows));
    rowCount_ = rows_.size();
    for (Row& row : rows_)
        row.resize(static_cast<std::size_t>(cols), blank);
    cols_ = cols;
}

ConsoleGrid::Row ConsoleGrid::RotateUp(Row spare, const ConsoleCell& blank)
{
    spare.assign(static_cast<std::size_t>(cols_), blank);
    Row& slot = rows_[top_];
    std::swap(slot, spare);
    // With 3 rows and top_ at 2, Slot(1) wraps 3 to 0, so the blanked slot 2 becomes the bottom
    // row.
    top_ = Slot(1);
    return spare;
}

void ConsoleGrid::RotateDown(Row line, const ConsoleCell& blank)
{
    line.resize(static_cast<std::size_t>(cols_), blank);
    // Slot(Rows() - 1) is the slot of the current bottom row; it becomes row 0, and its row is
    // replaced.
    top_ = Slot(Rows() - 1);
    rows_[top_] = std::move(line);
}

void ConsoleGrid::Fill(int firstRow, int endRow, int firstCol, int endCol, const ConsoleCell& blank)
{
    firstCol = std::max(firstCol, 0);
    endCol = std::min(endCol, cols_);
    if (firstCol >= endCol)
        return;
    for (int row = std::max(firstRow, 0); row < std::min(endRow, Rows()); ++row) {
        Row& cells = (*this)[row];
        std::fill(cells.begin() + firstCol, cells.begin() + endCol, blank);
    }
}

void ConsoleGrid::CopyCells(int destRow, int destCol, int srcRow, int srcCol, int cols)
{
    // Clipped to the grid: the library hands over rectangles that reach past a line made
    // double-width, or start before it, when the cursor stands in its right half.
    const int before = std::max({0, -destCol, -srcCol});
    destCol += before;
    srcCol += before;
    cols = std::min({cols - before, cols_ - destCol, cols_ - srcCol});
    if (cols <= 0 || std::min(destRow, srcRow) < 0 || std::max(destRow, srcRow) >= Rows())
        return;
    // memmove rather than memcpy, because source and destination may be the same row.
    std::memmove(&(*this)[destRow][static_cast<std::size_t>(destCol)],
        &(*this)[srcRow][static_cast<std::size_t>(srcCol)],
        static_cast<std::size_t>(cols) * sizeof(ConsoleCell));
}
