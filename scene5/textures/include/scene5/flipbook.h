// The sprite-sheet cells through which a particle emitter animates its texture: a sheet of rows x
// columns cells, of which cells start_cell .. end_cell are played in order; cells past the end of
// the sheet wrap to its start. One per emitter, used on the scene's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "qxc/serializer.h"

namespace VTRL {

class Flipbook
{
public:
    // Where a cell lies on the sheet, in texture coordinates.
    struct Cell
    {
        float u_offset = 0.0f;
        float v_offset = 0.0f;
        float u_scale = 1.0f;
        float v_scale = 1.0f;

        bool operator==(const Cell&) const = default;
    };

    // An empty sheet: rows 0, columns 0, cells 0 to 0, frame rate 1.
    Flipbook();

    // An end cell before the start cell is taken as the start cell. A sheet without cells (rows or
    // columns 0) keeps the table empty.
    void Setup(uint32_t rows, uint32_t columns, uint32_t start_cell, uint32_t end_cell, float frame_rate);
    // Every cell of the sheet.
    void SetupWholeSheet(uint32_t rows, uint32_t columns, float frame_rate);

    // The cell of the frame, counted from the start cell and repeating; the whole sheet while the
    // table is empty.
    Cell GetCell(uint32_t frame) const;

    // The emitter's keys "flipbook_rows", "flipbook_cols", "flipbook_start_cell",
    // "flipbook_end_cell" and "flipbook_framerate"; reading keeps missing ones and sets up.
    void Serialize(QXC::JsonSerializer& serializer);

    uint32_t GetRows() const { return m_rows; }
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetStartCell() const { return m_start_cell; }
    uint32_t GetEndCell() const { return m_end_cell; }
    uint32_t GetCellCount() const { return m_cell_count; }
    float GetFrameRate() const { return m_frame_rate; }
    const std::vector<Cell>& GetCells() const { return m_cells; }

private:
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    uint32_t m_start_cell = 0;
    uint32_t m_end_cell = 0;
    uint32_t m_cell_count = 0;
    float m_frame_rate = 1.0f;
    std::vector<Cell> m_cells;
};

}  // namespace VTRL
