#pragma once

#include "ui/Layout.h"
#include "ui/StyleObjectParams.h"

#include <array>

namespace ruvo::qiv {

// Puts the children into a table: cols columns (or rows rows, or one column), filled row by row, or
// column by column when vertical. Each column is as wide as its widest child and each row as tall as
// its tallest; children are aligned (0 start, 1 centre, 2 end, 3 stretch) in their cells. At most
// 256 columns and 256 rows are measured; children beyond them get an empty cell past the last
// measured one.
class GridLayout final : public Layout {
public:
    static constexpr int32_t MaxCells = 256;

    explicit GridLayout(const GridLayoutParams& params);

    Size getPreferredSize(UIComponent& widget, const Size& available) override;
    void layoutChildren(UIComponent& widget) override;
    void getFlowDirection(int32_t& dx, int32_t& dy) const override;

private:
    struct Table {
        std::array<int32_t, MaxCells> colWidths {};
        std::array<int32_t, MaxCells> rowHeights {};
        int32_t cols { 0 }; // recorded: the highest recorded index plus one
        int32_t rows { 0 };
        imagecompo::Rect absolute;
    };
    struct Cursor {
        int32_t col { 0 };
        int32_t row { 0 };
    };

    void fill(UIComponent& widget, const Size& available, Table& table) const;
    void advance(Cursor& cursor, int32_t cols, int32_t rows) const;
    void dimension(int32_t count, int32_t& cols, int32_t& rows) const;

    GridLayoutParams m_params;
};

}
