// Reads arbitrary bytes as the event log file, as the start-up load does. A file that reads is a grid of
// five columns whose cells hold no line breaks; written again it reads back to the same cells, its bytes
// hold exactly the announced lines, and an entry appended after the load keeps the rows before it.
#include "fuzz/fuzz_check.h"
#include "records/log_grid.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

using quelm::fuzz::Check;

using quelm::LogGrid;

bool SameCells(const LogGrid& a, const LogGrid& b, int rows, int first = 0) {
    for (int col = 0; col < LogGrid::kColumns; ++col)
        for (int row = first; row < rows; ++row)
            if (a.Cell(col, row) != b.Cell(col, row))
                return false;
    return true;
}

LogGrid ReadBack(const LogGrid& grid) {
    const QByteArray bytes = grid.ToFileBytes();
    Check(bytes.count("\r\n") == 2 + LogGrid::kColumns * grid.RowCount(), "2 + 5 x R lines written");
    try {
        const LogGrid back = LogGrid::FromFileBytes(bytes);
        Check(back.RowCount() == grid.RowCount() && SameCells(back, grid, grid.RowCount()),
              "a written grid reads back");
        Check(back.ToFileBytes() == bytes, "written again, the same bytes");
        return back;
    } catch (const quelm::LogFileDamaged&) {
        Check(false, "a written grid reads");
    }
    return grid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    LogGrid grid;
    try {
        grid = LogGrid::FromFileBytes(bytes);
    } catch (const quelm::LogFileDamaged&) {
        return 0;
    }
    Check(grid.ColCount() == LogGrid::kColumns && grid.RowCount() >= 1, "at least one row of five cells");
    Check(grid.RowCount() <= bytes.size() / LogGrid::kColumns + 1, "no more rows than the file has lines");
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int col = 0; col < LogGrid::kColumns; ++col)
            Check(!grid.Cell(col, row).contains(QLatin1Char('\r')) &&
                      !grid.Cell(col, row).contains(QLatin1Char('\n')),
                  "a cell holds no line break");
        (void)grid.Kind(row);
    }
    LogGrid grown = ReadBack(grid);

    // An entry added after the load (its text with the file's line breaks): the rows before it stay, and
    // it stays one line of the file. A log whose first row has no kind counts as empty: that row is filled.
    const bool wasEmpty = grown.IsEmpty();
    const int rows = grown.RowCount();
    grown.Append(quelm::LogWarning, QStringLiteral("1.2.2024"), QStringLiteral("10:00:00"),
                 QString::fromUtf8(bytes.left(64)));
    Check(grown.RowCount() == (wasEmpty ? rows : rows + 1), "one row more, unless the log was empty");
    Check(SameCells(grown, grid, rows, wasEmpty ? 1 : 0), "the loaded rows stay");
    Check(grown.Kind(grown.RowCount() - 1) == quelm::LogWarning, "the new row's kind");
    ReadBack(grown);

    (void)quelm::LogReportHtml(
        grown,
        {QStringLiteral("Log"), QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Record")},
        QStringLiteral("1.2.2024"), QStringLiteral("10:00:00"));
    return 0;
}
