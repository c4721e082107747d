#pragma once
// The control-zone editor's arithmetic, free of any window: its table of cell marks, where each cell and
// grid line lies on the snapshot, and which cell a click on the picture toggles. Round (ties to even)
// throughout, as in all grid arithmetic; the cell size a = width / q and b = height / q is not rounded.
#include "detector/control_zone_list.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quelm {

// The editor's table: ControlTableCells x ControlTableCells marks indexed [column - 1][row - 1]; nonzero
// marks a cell of the control zone. Only [1..q, 1..q] is shown and applied; a click in the strip beyond
// the last whole cell reaches column or row q + 1, which the table holds as well.
constexpr int ControlTableCells = 30;
using ControlZoneMarks = std::array<std::array<std::uint8_t, ControlTableCells>, ControlTableCells>;

// The size of the picture control the snapshot is shown stretched to; clicks come in its coordinates.
constexpr int ControlPictureWidth = 320;
constexpr int ControlPictureHeight = 240;

// True for a grid size the editor draws and toggles with: 1 <= q <= MaxZones.
bool EditableZoneCount(int q);

// An area of the snapshot: left and top edge, width and height, in snapshot pixels.
struct CellArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const CellArea&) const = default;
};

// The area a marked cell [column, row] is drawn inverted over when the whole picture is drawn: left
// Round((column - 1) * a) + 1, top Round((row - 1) * b) + 1, width Round(a), height Round(b).
CellArea DrawnCellArea(int column, int row, int q, int imageWidth, int imageHeight);

// The positions Round(c * extent / q) of the grid lines for c = 1 .. q - 1 (none for q = 1): x of the
// vertical lines for the snapshot's width, y of the horizontal ones for its height. Each line is two
// pixels wide, centred on the position (pixels position - 1 and position), and runs from 1 to
// extent - 1 across; there is no line around the outside.
std::vector<int> GridLinePositions(int q, int extent);

struct CellIndex {
    int column = 0; // from 1, from the left
    int row = 0;    // from 1, from the top
    bool operator==(const CellIndex&) const = default;
};

// The cell a mouse press at control coordinates (x, y) toggles: column x div Round(controlWidth / q) + 1,
// row y div Round(controlHeight / q) + 1. Where Round(controlWidth / q) * q falls short of the control
// (q = 6: 53 * 6 = 318 < 320) the strip beyond gives column q + 1; likewise for rows. None when q is not
// editable or the point lies outside the control.
std::optional<CellIndex> ToggledCell(int x, int y, int q, int controlWidth = ControlPictureWidth,
                                     int controlHeight = ControlPictureHeight);

// Where a toggled cell is redrawn on the snapshot. The cell size is scaled from the control to the
// snapshot (a = controlWidth / q * imageWidth / controlWidth, likewise b); the outline runs from (left,
// top) = (Round((column - 1) * a + 1), Round((row - 1) * b) + 1) to (right, bottom) = (Round(column * a),
// Round(row * b)), and the cell's picture is copied at (left, top) with width Round(a), height Round(b).
struct ToggledCellArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ToggledCellArea&) const = default;
};
ToggledCellArea ToggledCellRect(int column, int row, int q, int imageWidth, int imageHeight,
                                int controlWidth = ControlPictureWidth,
                                int controlHeight = ControlPictureHeight);

// The table as an opening editor fills it: every mark 0, then [i, j] := zone[i, j] for i, j = 1 .. q.
ControlZoneMarks MarksFromZone(const ControlZoneGrid& zone, int q);

// The control zone that Apply hands over: the block [1..q, 1..q] of the table, every other entry 0.
// q is clamped to 1..MaxZones.
ControlZoneGrid ZoneFromMarks(const ControlZoneMarks& marks, int q);

} // namespace quelm
