/*
 * Checks how a flipbook turns a grid and an inclusive range of sheet cells into a table of
 * rectangles, and how a frame number picks one. A rectangle is u, v, width and height as fractions
 * of the sheet. Frames past the range start over, and a flipbook without a grid answers with the
 * whole sheet. The last test takes the settings through JSON both ways.
 */
#include <gtest/gtest.h>

#include "scene5/flipbook.h"

namespace VTRL {
namespace {

using Cell = Flipbook::Cell;

TEST(FlipbookTest, CellsPastTheSheetWrapToItsStart)
{
    Flipbook flipbook;
    flipbook.Setup(4, 4, 14, 17, 1.0f);
    EXPECT_EQ(flipbook.GetCellCount(), 4u);
    // Cell 14 is row 3, column 2, so it starts at 2/4, 3/4; cells 16 and 17 come back as 0 and 1.
    const std::vector<Cell> expected = {
        {0.5f, 0.75f, 0.25f, 0.25f},   // sheet cell 14
        {0.75f, 0.75f, 0.25f, 0.25f},  // 15
        {0.0f, 0.0f, 0.25f, 0.25f},    // 0
        {0.25f, 0.0f, 0.25f, 0.25f},   // 1
    };
    EXPECT_EQ(flipbook.GetCells(), expected);
    // Frame 5 of 4 cells is 5 % 4 = 1.
    EXPECT_EQ(flipbook.GetCell(5), expected[1]);
    EXPECT_EQ(flipbook.GetCell(0), expected[0]);
}

TEST(FlipbookTest, NonSquareSheet)
{
    Flipbook flipbook;
    flipbook.SetupWholeSheet(2, 4, 30.0f);  // 2 rows of 4 cells
    ASSERT_EQ(flipbook.GetCellCount(), 8u);
    EXPECT_EQ(flipbook.GetEndCell(), 7u);
    EXPECT_FLOAT_EQ(flipbook.GetFrameRate(), 30.0f);
    EXPECT_EQ(flipbook.GetCell(6), (Cell{0.5f, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(flipbook.GetCell(3), (Cell{0.75f, 0.0f, 0.25f, 0.5f}));
}

TEST(FlipbookTest, EmptyTableAnswersTheWholeSheet)
{
    const struct { const char* name; uint32_t rows, columns; } cases[] = {
        {"after construction", 0, 0}, {"no rows", 0, 4}, {"no columns", 4, 0},
    };
    for (const auto& c : cases) {
        Flipbook flipbook;
        if (c.rows || c.columns)
            flipbook.SetupWholeSheet(c.rows, c.columns, 1.0f);
        EXPECT_TRUE(flipbook.GetCells().empty()) << c.name;
        // The count stays 1 although the table is empty.
        EXPECT_EQ(flipbook.GetCellCount(), 1u) << c.name;
        for (uint32_t frame : {0u, 7u, 4294967295u})
            EXPECT_EQ(flipbook.GetCell(frame), (Cell{0.0f, 0.0f, 1.0f, 1.0f})) << c.name;
    }
}

TEST(FlipbookTest, EndBeforeStartPlaysTheStartCell)
{
    Flipbook flipbook;
    flipbook.Setup(4, 4, 9, 3, 1.0f);
    // The end is raised to the start, which leaves one cell: row 2, column 1.
    EXPECT_EQ(flipbook.GetEndCell(), 9u);
    ASSERT_EQ(flipbook.GetCellCount(), 1u);
    EXPECT_EQ(flipbook.GetCell(12), (Cell{0.25f, 0.5f, 0.25f, 0.25f}));
}

TEST(FlipbookTest, EmitterKeys)
{
    QXC::JsonSerializer read(hexrt::JsonValue::object(), false);
    read.value["flipbook_rows"] = 4;
    read.value["flipbook_cols"] = 4;
    read.value["flipbook_start_cell"] = 14;
    read.value["flipbook_end_cell"] = 17;
    read.value["flipbook_framerate"] = 12.5;
    Flipbook flipbook;
    flipbook.Serialize(read);
    EXPECT_EQ(flipbook.GetCellCount(), 4u);
    EXPECT_FLOAT_EQ(flipbook.GetFrameRate(), 12.5f);
    EXPECT_EQ(flipbook.GetCell(2), (Cell{0.0f, 0.0f, 0.25f, 0.25f}));

    QXC::JsonSerializer written(true);
    flipbook.Serialize(written);
    EXPECT_EQ(written.value.toString(),
              R"({"flipbook_rows": 4,"flipbook_cols": 4,"flipbook_start_cell": 14,"flipbook_end_cell": 17,)"
              R"("flipbook_framerate": 12.5})");

    // Missing keys keep the values.
    QXC::JsonSerializer partial(hexrt::JsonValue::object(), false);
    partial.value["flipbook_end_cell"] = 15;
    flipbook.Serialize(partial);
    EXPECT_EQ(flipbook.GetRows(), 4u);
    EXPECT_EQ(flipbook.GetStartCell(), 14u);
    // The table has to follow the new end with the kept start: 15 - 14 + 1 = 2 cells.
    EXPECT_EQ(flipbook.GetCellCount(), 2u);
}

}  // namespace
}  // namespace VTRL
