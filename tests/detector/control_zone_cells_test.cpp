// The control-zone editor's cell arithmetic: which cell a click toggles, where cells and grid lines lie
// on snapshots of any size, with Round's ties going to the even integer.
#include "detector/alg_options.h"
#include "detector/alg_thread.h"
#include "detector/control_zone_cells.h"

#include <gtest/gtest.h>

namespace {

using namespace quelm;

TEST(ControlZoneCells, AClickTogglesTheCellOfTheRoundedControlCellSize) {
    const struct {
        int q, x, y;
        int column, row;
    } cases[] = {
        {15, 100, 50, 5, 4},    // a = 21.33 -> 21, b = 16
        {15, 0, 0, 1, 1},       //
        {15, 319, 239, 16, 15}, // 15 * 21 = 315: the strip 315..319 is column 16
        {6, 319, 120, 7, 4},    // 53 * 6 = 318 < 320: x = 319 gives column 7
        {6, 317, 0, 6, 1},      // the last pixel of the last whole cell
        {6, 318, 0, 7, 1},      //
        {7, 0, 239, 1, 8},      // b = 34.29 -> 34, 7 * 34 = 238: rows 238 and 239 give row 8
        {18, 0, 239, 1, 19},    // b = 13.33 -> 13, 18 * 13 = 234
        {16, 319, 239, 16, 16}, // 20 x 15 divides the control exactly
        {20, 319, 239, 20, 20}, //
        {9, 319, 239, 9, 9},    // a = 35.56 -> 36 (9 * 36 = 324 covers the control)
        {1, 319, 239, 1, 1},    //
    };
    for (const auto& c : cases) {
        const std::optional<CellIndex> cell = ToggledCell(c.x, c.y, c.q);
        ASSERT_TRUE(cell.has_value()) << c.q << " " << c.x << "," << c.y;
        EXPECT_EQ(*cell, (CellIndex{c.column, c.row})) << c.q << " " << c.x << "," << c.y;
    }
}

TEST(ControlZoneCells, NoCellForAGridSizeOutsideItsRangeOrAPointOffTheControl) {
    for (const int q : {0, -1, 21, 255})
        EXPECT_FALSE(ToggledCell(10, 10, q).has_value()) << q;
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {320, 0}, {0, 240}})
        EXPECT_FALSE(ToggledCell(x, y, 15).has_value()) << x << "," << y;
    // Every in-range grid over the whole control stays inside the table.
    for (int q = 1; q <= MaxZones; ++q) {
        const std::optional<CellIndex> far = ToggledCell(319, 239, q);
        ASSERT_TRUE(far.has_value());
        EXPECT_LE(far->column, q + 1);
        EXPECT_LE(far->row, q + 1);
        EXPECT_GE(far->column, q);
        EXPECT_GE(far->row, q);
    }
}

TEST(ControlZoneCells, DrawnCellsAndGridLinesRoundHalvesToEven) {
    // 40 x 30 in 4 x 4: a = 10, b = 7.5; Round(7.5) = 8, Round(22.5) = 22.
    EXPECT_EQ(GridLinePositions(4, 40), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(GridLinePositions(4, 30), (std::vector<int>{8, 15, 22}));
    EXPECT_EQ(GridLinePositions(1, 320), std::vector<int>{}); // no line and no outer frame
    EXPECT_EQ(GridLinePositions(0, 320), std::vector<int>{});
    EXPECT_EQ(GridLinePositions(15, 320).front(), 21); // 21.33
    EXPECT_EQ(GridLinePositions(15, 320).back(), 299); // 298.67
    EXPECT_EQ(GridLinePositions(16, 40), (std::vector<int>{2, 5, 8, 10, 12, 15, 18, 20, 22, 25, 28, 30, 32,
                                                           35, 38})); // 2.5 -> 2, 7.5 -> 8, 12.5 -> 12, ...
    const struct {
        int column, row, q, w, h;
        CellArea area;
    } cases[] = {
        {1, 1, 4, 40, 30, {1, 1, 10, 8}},         //
        {2, 2, 4, 40, 30, {11, 9, 10, 8}},        // top Round(7.5) + 1 = 9
        {4, 4, 4, 40, 30, {31, 23, 10, 8}},       // top Round(22.5) + 1 = 23
        {5, 4, 15, 320, 240, {86, 49, 21, 16}},   // left Round(85.33) + 1
        {2, 1, 16, 40, 40, {3, 1, 2, 2}},         // a = 2.5: width Round(2.5) = 2
        {4, 1, 16, 40, 40, {9, 1, 2, 2}},         // left Round(7.5) + 1 = 9
        {3, 3, 6, 640, 480, {214, 161, 107, 80}}, // Round(213.33) + 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawnCellArea(c.column, c.row, c.q, c.w, c.h), c.area)
            << c.column << "," << c.row << " q=" << c.q;
}

TEST(ControlZoneCells, AToggledCellIsScaledFromTheControlToTheSnapshot) {
    const struct {
        int column, row, q, w, h;
        ToggledCellArea area;
    } cases[] = {
        // 320 x 240 at q = 15: a = 21.33, b = 16.
        {5, 4, 15, 320, 240, {86, 49, 107, 64, 21, 16}},
        // 640 x 480: twice the size; left Round(4 * 42.67 + 1) = 172.
        {5, 4, 15, 640, 480, {172, 97, 213, 128, 43, 32}},
        // 40 x 30 at q = 4: b = 7.5, so the top is Round(7.5) + 1 = 9 and the height Round(7.5) = 8.
        {2, 2, 4, 40, 30, {11, 9, 20, 15, 10, 8}},
        // a = 2.5: left Round(2.5 + 1) = 4 (the editor rounds after adding 1 here), width 2.
        {2, 1, 16, 40, 40, {4, 1, 5, 2, 2, 2}},
        // The strip beyond the grid: column 7 of q = 6 lies right of the 320-pixel snapshot.
        {7, 1, 6, 320, 240, {321, 1, 373, 40, 53, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToggledCellRect(c.column, c.row, c.q, c.w, c.h), c.area)
            << c.column << "," << c.row << " q=" << c.q;
}

TEST(ControlZoneCells, TheTableTakesAndHandsOverOnlyTheBlockOfTheGrid) {
    ControlZoneGrid zone{};
    zone[0][0] = 1;
    zone[2][1] = 1;
    zone[5][5] = 1; // outside q = 3: carries no meaning
    const ControlZoneMarks marks = MarksFromZone(zone, 3);
    EXPECT_EQ(marks[0][0], 1);
    EXPECT_EQ(marks[2][1], 1);
    EXPECT_EQ(marks[5][5], 0);

    ControlZoneMarks drawn{};
    drawn[0][0] = 1;
    drawn[9][9] = 1;   // beyond a final q of 10: kept by the table, not applied
    drawn[20][0] = 1;  // column 21, reachable only through the strip beyond q = 20
    drawn[29][29] = 1; //
    const ControlZoneGrid ten = ZoneFromMarks(drawn, 9);
    EXPECT_EQ(ten[0][0], 1);
    EXPECT_EQ(ten[9][9], 0);
    EXPECT_EQ(ZoneFromMarks(drawn, 10)[9][9], 1);
    const ControlZoneGrid twenty = ZoneFromMarks(drawn, 20);
    int marked = 0;
    for (const auto& column : twenty)
        for (const std::uint8_t v : column)
            marked += v != 0;
    EXPECT_EQ(marked, 2);
}

TEST(AlgOptionsDialog, ApplyTakesTheValuesAndOnlyTheNewBlockCancelChangesNothing) {
    AlgThread alg;
    alg.threshold1 = 32;
    alg.qzones = 15;
    alg.FullFrame = true;
    alg.ControlZone[14][14] = 1;
    alg.ControlZone[0][1] = 1;

    AlgOptions seen;
    const bool cancelled = alg.OptionsDialog([&](AlgOptions& o) {
        seen = o;
        o.threshold1 = 99;
        o.ControlZone = ControlZoneGrid{};
        return false;
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(seen.threshold1, 32);
    EXPECT_EQ(seen.qzones, 15);
    EXPECT_TRUE(seen.FullFrame);
    EXPECT_EQ(seen.ControlZone, alg.ControlZone);
    EXPECT_EQ(alg.threshold1, 32);
    EXPECT_EQ(alg.ControlZone[14][14], 1);

    const bool applied = alg.OptionsDialog([](AlgOptions& o) {
        o.threshold1 = 40;
        o.qzones = 10;
        o.FullFrame = false;
        o.ControlZone[3][4] = 1;
        o.ControlZone[12][12] = 1; // outside the new 10 x 10 block
        return true;
    });
    EXPECT_TRUE(applied);
    EXPECT_EQ(alg.threshold1, 40);
    EXPECT_EQ(alg.qzones, 10);
    EXPECT_FALSE(alg.FullFrame);
    ControlZoneGrid expected{};
    expected[0][1] = 1;
    expected[3][4] = 1;
    EXPECT_EQ(alg.ControlZone, expected); // [15, 15] was outside the new block and is gone
}

} // namespace
