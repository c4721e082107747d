/*
 * Grid arithmetic for the control-zone editor. Cell sizes are the unrounded extent divided by q,
 * and positions are rounded only at the end. The drawing, grid-line and click functions share this
 * scheme. MarksFromZone and ZoneFromMarks copy the q x q block between the zone grid and the
 * editor's wider table, zeroing the rest.
 */
#include "detector/control_zone_cells.h"

#include "core/round.h"

#include <algorithm>

namespace quelm {

bool EditableZoneCount(int q) {
    return q >= 1 && q <= MaxZones;
}

CellArea DrawnCellArea(int column, int row, int q, int imageWidth, int imageHeight) {
    const double a = static_cast<double>(imageWidth) / q;
    const double b = static_cast<double>(imageHeight) / q;
    // For example, with width 320 and q 6, a = 53.33, so column 2 gives left Round(53.33) + 1 = 54
    // and width 53.
    return {static_cast<int>(Round((column - 1) * a)) + 1, static_cast<int>(Round((row - 1) * b)) + 1,
            static_cast<int>(Round(a)), static_cast<int>(Round(b))};
}

std::vector<int> GridLinePositions(int q, int extent) {
    std::vector<int> lines;
    if (!EditableZoneCount(q))
        return lines;
    const double a = static_cast<double>(extent) / q;
    for (int c = 1; c <= q - 1; ++c)
        lines.push_back(static_cast<int>(Round(c * a)));
    return lines;
}

std::optional<CellIndex> ToggledCell(int x, int y, int q, int controlWidth, int controlHeight) {
    if (!EditableZoneCount(q) || x < 0 || y < 0 || x >= controlWidth || y >= controlHeight)
        return std::nullopt;
    const auto cellWidth = static_cast<int>(Round(static_cast<double>(controlWidth) / q));
    const auto cellHeight = static_cast<int>(Round(static_cast<double>(controlHeight) / q));
    // A control narrower than q / 2 pixels rounds the cell size to 0; this case gives no cell
    // instead of dividing by zero.
    if (cellWidth <= 0 || cellHeight <= 0)
        return std::nullopt;
    const CellIndex cell{x / cellWidth + 1, y / cellHeight + 1};
    if (cell.column > ControlTableCells || cell.row > ControlTableCells)
        return std::nullopt; // only a control far larger than its grid gets here
    return cell;
}

ToggledCellArea ToggledCellRect(int column, int row, int q, int imageWidth, int imageHeight, int controlWidth,
                                int controlHeight) {
    // The control's cell size, then scaled to the snapshot, in this order of operations.
    double a = static_cast<double>(controlWidth) / q;
    double b = static_cast<double>(controlHeight) / q;
    a = a * imageWidth / controlWidth;
    b = b * imageHeight / controlHeight;
    ToggledCellArea r;
    // Left adds 1 before rounding, while top adds it after. The two can differ: 0.5 gives
    // Round(1.5) = 2 here but Round(0.5) + 1 = 1 for top.
    r.left = static_cast<int>(Round((column - 1) * a + 1));
    r.top = static_cast<int>(Round((row - 1) * b)) + 1;
    r.right = static_cast<int>(Round(column * a));
    r.bottom = static_cast<int>(Round(row * b));
    r.width = static_cast<int>(Round(a));
    r.height = static_cast<int>(Round(b));
    return r;
}

ControlZoneMarks MarksFromZone(const ControlZoneGrid& zone, int q) {
    ControlZoneMarks marks{};
    // The clamp keeps an out-of-range q copying a block that lies inside both arrays.
    const int n = std::clamp(q, 1, MaxZones);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            marks[i][j] = zone[i][j];
    return marks;
}

ControlZoneGrid ZoneFromMarks(const ControlZoneMarks& marks, int q) {
    ControlZoneGrid zone{};
    const int n = std::clamp(q, 1, MaxZones);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            zone[i][j] = marks[i][j];
    return zone;
}

} // namespace quelm
