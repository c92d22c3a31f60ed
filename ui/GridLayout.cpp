/*
 * Lays children out in a table of columns and rows. dimension picks the grid shape from the number
 * of non-absolute children, advance walks a cursor through the cells, and fill measures each child
 * into the widest-per-column and tallest-per-row arrays. getPreferredSize sums the measured
 * lengths and gaps, and layoutChildren measures again for the client area, then places each child
 * in its cell. Absolutely positioned children take no cell and do not move the cursor.
 */
#include "ui/GridLayout.h"

#include <algorithm>

namespace ruvo::qiv {

GridLayout::GridLayout(const GridLayoutParams& params)
    : m_params(params)
{
}

// cols wins when both are given.
void GridLayout::dimension(int32_t count, int32_t& cols, int32_t& rows) const
{
    // In 64 bits: the sheet may give any count.
    if (m_params.cols > 0) {
        cols = m_params.cols;
        // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        rows = static_cast<int32_t>((int64_t { count } + cols - 1) / cols);
    } else if (m_params.rows > 0) {
        rows = m_params.rows;
        cols = static_cast<int32_t>((int64_t { count } + rows - 1) / rows);
    } else {
        cols = 1;
        // Neither given: one column with one row per child; no children give 0 rows.
        rows = count;
    }
}

void GridLayout::advance(Cursor& cursor, int32_t cols, int32_t rows) const
{
    if (m_params.vertical) {
        // Vertical filling runs down a column, then wraps to the top of the next column.
        if (++cursor.row >= rows) {
            cursor.row = 0;
            ++cursor.col;
        }
    } else if (++cursor.col >= cols) {
        cursor.col = 0;
        ++cursor.row;
    }
}

void GridLayout::fill(UIComponent& widget, const Size& available, Table& table) const
{
    std::vector<UIComponent*> children = widgetChildren(widget);
    // Only children that take a cell count towards the grid shape.
    int32_t count = static_cast<int32_t>(std::count_if(children.begin(), children.end(),
        [](UIComponent* c) { return !c->isAbsolutelyPositioned(); }));
    int32_t cols, rows;
    dimension(count, cols, rows);
    Cursor cursor;
    for (UIComponent* child : children) {
        if (child->isAbsolutelyPositioned()) {
            // An absolute child only widens the absolute rectangle; the cursor stays on the same
            // cell.
            table.absolute.unite(child->computeBounds(available));
            continue;
        }
        Size size = child->computeSize(available);
        // A child past the 256 measured cells is still measured and still advances the cursor, but
        // records nothing.
        if (cursor.col < MaxCells && cursor.row < MaxCells) {
            int32_t& w = table.colWidths[static_cast<size_t>(cursor.col)];
            int32_t& h = table.rowHeights[static_cast<size_t>(cursor.row)];
            w = std::max(w, size.width);
            h = std::max(h, size.height);
            // With 3 columns and only 2 children, table.cols becomes 2, so no gap is added for the
            // empty third column.
            table.cols = std::max(table.cols, cursor.col + 1);
            table.rows = std::max(table.rows, cursor.row + 1);
        }
        advance(cursor, cols, rows);
    }
}

Size GridLayout::getPreferredSize(UIComponent& widget, const Size& available)
{
    Table table;
    fill(widget, available, table);
    // At most 256 cells of 32-bit lengths: the sums fit in 64 bits.
    int64_t width = 0;
    int64_t height = 0;
    for (int32_t i = 0; i < table.cols; ++i)
        width += table.colWidths[static_cast<size_t>(i)];
    for (int32_t i = 0; i < table.rows; ++i)
        height += table.rowHeights[static_cast<size_t>(i)];
    // Gaps sit only between cells: 3 columns with gapCol 5 add 10.
    if (table.cols > 0)
        width += int64_t { m_params.gapCol } * (table.cols - 1);
    if (table.rows > 0)
        height += int64_t { m_params.gapRow } * (table.rows - 1);
    imagecompo::Rect u { 0, 0, saturateLength(width), saturateLength(height) };
    // The preferred size grows to cover the absolute children's bounds as well as the table.
    u.unite(table.absolute);
    return { u.width, u.height };
}

void GridLayout::layoutChildren(UIComponent& widget)
{
    imagecompo::Rect client = widget.getClientArea();
    Size available { client.width, client.height };
    Table table;
    // Measured again with the actual client size, so the cells match this available size rather
    // than the one given to getPreferredSize.
    fill(widget, available, table);
    Cursor cursor;
    for (UIComponent* child : widgetChildren(widget)) {
        if (child->isAbsolutelyPositioned()) {
            placeAbsolute(*child, client);
            continue;
        }
        // Cells past the measured ones are empty and stand after the last measured cell.
        int32_t col = std::min(cursor.col, MaxCells);
        int32_t row = std::min(cursor.row, MaxCells);
        int64_t x = client.x;
        int64_t y = client.y;
        // Example: for column 2 with widths 40 and 60 and gapCol 5, x is client.x + 110.
        for (int32_t i = 0; i < col; ++i)
            x += int64_t { table.colWidths[static_cast<size_t>(i)] } + m_params.gapCol;
        for (int32_t i = 0; i < row; ++i)
            y += int64_t { table.rowHeights[static_cast<size_t>(i)] } + m_params.gapRow;
        imagecompo::Rect cell { saturateLength(x), saturateLength(y), 0, 0 };
        // At index 256 the cell keeps zero width or height.
        if (col < MaxCells)
            cell.width = table.colWidths[static_cast<size_t>(col)];
        if (row < MaxCells)
            cell.height = table.rowHeights[static_cast<size_t>(row)];
        placeInCell(*child, cell, available, m_params.alignHor, m_params.alignVer);
        advance(cursor, table.cols, table.rows);
    }
}

void GridLayout::getFlowDirection(int32_t& dx, int32_t& dy) const
{
    // The flow follows the fill order: right along rows, or down columns when vertical.
    dx = m_params.vertical ? 0 : 1;
    dy = m_params.vertical ? 1 : 0;
}

}
