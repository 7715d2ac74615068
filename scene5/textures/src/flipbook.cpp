/*
 * Works out the texture offsets and scales of a run of sprite-sheet cells in advance, so that
 * looking up a frame takes one modulo and one table read. The constructor, SetupWholeSheet and a
 * reading Serialize all go through Setup, which keeps the table in step with the fields.
 */
#include "scene5/flipbook.h"

#include <algorithm>

namespace VTRL {

Flipbook::Flipbook()
{
    Setup(0, 0, 0, 0, 1.0f);
}

void Flipbook::Setup(uint32_t rows, uint32_t columns, uint32_t start_cell, uint32_t end_cell, float frame_rate)
{
    m_rows = rows;
    m_columns = columns;
    m_frame_rate = frame_rate;
    m_start_cell = start_cell;
    m_end_cell = std::max(end_cell, start_cell);
    // Both ends count, so cells 2 to 5 make 4. An empty sheet also gets a count, although its
    // table stays empty.
    m_cell_count = m_end_cell - m_start_cell + 1;
    m_cells.clear();
    const uint64_t sheet = uint64_t{rows} * columns;
    if (sheet == 0)
        return;
    const float u_scale = 1.0f / static_cast<float>(columns);
    const float v_scale = 1.0f / static_cast<float>(rows);
    m_cells.reserve(m_cell_count);
    for (uint64_t c = m_start_cell; c <= m_end_cell; ++c) {
        // On a sheet of 2 rows and 4 columns, cell 13 wraps to 5: column 1, row 1, offsets 0.25
        // and 0.5.
        const uint64_t d = c % sheet;
        m_cells.push_back({static_cast<float>(d % columns) * u_scale, static_cast<float>(d / columns) * v_scale,
                           u_scale, v_scale});
    }
}

void Flipbook::SetupWholeSheet(uint32_t rows, uint32_t columns, float frame_rate)
{
    const uint32_t sheet = rows * columns;
    Setup(rows, columns, 0, sheet == 0 ? 0 : sheet - 1, frame_rate);
}

Flipbook::Cell Flipbook::GetCell(uint32_t frame) const
{
    if (m_cells.empty())
        return Cell{};
    return m_cells[frame % m_cells.size()];
}

void Flipbook::Serialize(QXC::JsonSerializer& serializer)
{
    uint32_t rows = m_rows;
    uint32_t columns = m_columns;
    uint32_t start_cell = m_start_cell;
    uint32_t end_cell = m_end_cell;
    float frame_rate = m_frame_rate;
    serializer.Serialize("flipbook_rows", rows);
    serializer.Serialize("flipbook_cols", columns);
    serializer.Serialize("flipbook_start_cell", start_cell);
    serializer.Serialize("flipbook_end_cell", end_cell);
    serializer.Serialize("flipbook_framerate", frame_rate);
    // Setup also raises a low end cell and rebuilds the table.
    if (!serializer.writing)
        Setup(rows, columns, start_cell, end_cell, frame_rate);
}

}  // namespace VTRL
