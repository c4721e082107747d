/*
 * Holds the log's rows of five cells and turns them to and from the file format, then offers free
 * functions on top: load and save with error messages that name the file, moving a damaged file
 * aside, the locale texts for an entry's date and time, and the HTML report. Append and ResetTo
 * keep each message on one line, so one cell is always exactly one file line. FromFileBytes checks
 * the whole layout before it builds a grid. LoadGrid assigns only a fully parsed grid, so a throw
 * leaves the caller's grid as it was.
 */
#include "records/log_grid.h"

#include "core/safe_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quelm {

namespace {

// Every file line ends with this, in both the log file and the report.
const QByteArray kEol = "\r\n";

// CR LF is replaced first so that it becomes one space, not two; lone CR and LF follow.
QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Splits into lines ended by CR LF, LF or CR; a last line without an end counts too.
QStringList SplitLines(const QString& text) {
    // Example: "a\r\nb\rc\n" gives "a", "b", "c", and "a\n\n" gives "a" and "". Empty lines in the
    // middle stay, because an empty cell is an empty line. Text that ends with a line end adds no
    // empty last line.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void WriteThroughRename(const QByteArray& bytes, const QString& fileName, const char* what) {
    // ReplaceFileContent gives an empty text on success and the reason otherwise; the reason goes
    // into the thrown message together with what was written and the file name.
    if (const QString reason = ReplaceFileContent(fileName, bytes); !reason.isEmpty())
        throw LogFileError(QStringLiteral("Cannot write the %1 \"%2\": %3")
                               .arg(QLatin1String(what), fileName, reason)
                               .toStdString());
}

// Marked noreturn so that callers such as the count lambda in FromFileBytes need no value after
// the call.
[[noreturn]] void Damaged(const QString& why) {
    throw LogFileDamaged(why.toStdString());
}

} // namespace

LogGrid::LogGrid()
    : rows_(1) {}

const QString& LogGrid::Cell(int col, int row) const {
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
}

int LogGrid::Kind(int row) const {
    bool ok = false;
    // The cell is trimmed first, so " 2 " gives 2; an empty cell or any text that is not a number
    // gives 0.
    const int kind = Cell(KindCol, row).trimmed().toInt(&ok);
    return ok ? kind : 0;
}

void LogGrid::Append(int kind, const QString& date, const QString& time, const QString& text) {
    // An empty log reuses its single row, so the first entry ends up in row 0 and never behind a
    // blank row.
    if (!IsEmpty())
        rows_.emplace_back();
    Row& row = rows_.back();
    row[KindCol] = QString::number(kind);
    row[DateCol] = date;
    row[TimeCol] = time;
    row[TextCol] = OneLine(text);
}

void LogGrid::ResetTo(int kind, const QString& date, const QString& time, const QString& text) {
    // One empty row makes the grid empty, so the Append below fills row 0 and the result is
    // exactly one row.
    rows_.assign(1, Row{});
    Append(kind, date, time, text);
}

// Column-major order: with 2 rows the lines are "5", "2", then the two icon cells, the two kind
// cells, and so on, 12 lines in all.
QByteArray LogGrid::ToFileBytes() const {
    QByteArray out;
    out += QByteArray::number(ColCount()) + kEol;
    out += QByteArray::number(RowCount()) + kEol;
    for (int col = 0; col < ColCount(); ++col)
        for (const Row& row : rows_)
            out += row[static_cast<std::size_t>(col)].toUtf8() + kEol;
    return out;
}

LogGrid LogGrid::FromFileBytes(const QByteArray& bytes) {
    // A stateless decode of all bytes at once; hasError reports any invalid UTF-8 sequence in
    // them.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        Damaged(QStringLiteral("it is not UTF-8 text"));
    const QStringList lines = SplitLines(text);

    // Checks line index as a non-negative decimal count. A bad line is quoted in the message, cut
    // to its first 40 characters.
    auto count = [&](int index, const char* what) {
        if (index >= lines.size())
            Damaged(QStringLiteral("it has no %1 line").arg(QLatin1String(what)));
        bool ok = false;
        const int value = lines[index].trimmed().toInt(&ok);
        if (!ok || value < 0)
            Damaged(QStringLiteral("line %1 (%2) is not a count: \"%3\"")
                        .arg(index + 1)
                        .arg(QLatin1String(what), lines[index].left(40)));
        return value;
    };
    const int cols = count(0, "column count");
    if (cols != kColumns)
        Damaged(QStringLiteral("it announces %1 columns instead of %2").arg(cols).arg(kColumns));
    const int rows = count(1, "row count");
    // 64-bit product, so a huge announced row count cannot overflow before it is compared with the
    // lines actually present.
    const qint64 cells = qint64(cols) * rows;
    if (lines.size() - 2 < cells)
        Damaged(QStringLiteral("it announces %1 rows but holds only %2 of the %3 cell lines")
                    .arg(rows)
                    .arg(lines.size() - 2)
                    .arg(cells));
    // Blank lines after the last cell are accepted; any other text there makes the file damaged.
    for (qsizetype i = 2 + cells; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            Damaged(QStringLiteral("line %1 follows the last cell").arg(i + 1));

    LogGrid grid;
    // A row count of 0 keeps the default single empty row, so the result is the empty log.
    if (rows > 0)
        grid.rows_.assign(static_cast<std::size_t>(rows), Row{});
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            grid.rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
                lines[2 + qsizetype(col) * rows + row];
    return grid;
}

void SaveGrid(const LogGrid& grid, const QString& fileName) {
    WriteThroughRename(grid.ToFileBytes(), fileName, "log file");
}

bool LoadGrid(LogGrid& grid, const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return false;
    // An existing file that cannot be opened or read throws instead of returning false; only a
    // missing file gives false.
    if (!file.open(QIODevice::ReadOnly))
        throw LogFileError(QStringLiteral("Cannot read the log file \"%1\": %2")
                               .arg(fileName, file.errorString())
                               .toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LogFileError(QStringLiteral("Cannot read the log file \"%1\": %2")
                               .arg(fileName, file.errorString())
                               .toStdString());
    file.close();
    try {
        // The parse goes into a temporary, so the caller's grid is assigned only after the whole
        // file passed.
        grid = LogGrid::FromFileBytes(bytes);
    } catch (const LogFileDamaged& e) {
        // Puts the file name in front of the parser's reason, still as LogFileDamaged, so callers
        // can tell damage from read errors.
        throw LogFileDamaged(QStringLiteral("The log file \"%1\" is damaged: %2")
                                 .arg(fileName, QString::fromStdString(e.what()))
                                 .toStdString());
    }
    return true;
}

QString KeepLogAside(const QString& fileName) {
    const QString base = fileName + QStringLiteral(".bad-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // The stamp has one-second resolution, so a second call within the same second gets "-2", the
    // next "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(fileName);
    if (!file.rename(target))
        throw LogFileError(QStringLiteral("Cannot rename the log file \"%1\" to \"%2\": %3")
                               .arg(fileName, target, file.errorString())
                               .toStdString());
    return target;
}

QString LogDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, QLocale::ShortFormat);
}

QString LogTimeFormat(const QLocale& locale) {
    // Drop the unquoted time-zone letters ("t"), keep everything else including quoted literals.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // simplified removes the space that a dropped "t" leaves, so "HH:mm:ss t" becomes "HH:mm:ss".
    return out.simplified();
}

QString LogTimeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, LogTimeFormat(locale));
}

QString LogRowColor(int kind) {
    static const std::array<const char*, 4> colors = {"#CCFFCC", "#FFFF99", "#FF7777", "#C0C0CC"};
    // Index 3, the header colour, is accepted here; the report itself never passes 3 for an entry.
    if (kind < 0 || kind > kLogHeaderColorIndex)
        return QStringLiteral("#FFFFFF");
    return QLatin1String(colors[static_cast<std::size_t>(kind)]);
}

QByteArray LogReportHtml(const LogGrid& grid, const LogReportTexts& texts, const QString& nowDate,
                         const QString& nowTime) {
    QStringList lines;
    lines << QStringLiteral("<html><head><title>Quelm Log</title></head><body bgcolor=\"#DDFFEE\">")
          << QStringLiteral("<h2 align=center>") + texts.header + QStringLiteral("  ") + nowDate +
                 QLatin1Char(' ') + nowTime + QStringLiteral("</h2>")
          << QStringLiteral("<table align=center border=1 width=80%>")
          << QStringLiteral("<tr bgcolor=") + LogRowColor(kLogHeaderColorIndex) +
                 QStringLiteral(" align=center>")
          << QStringLiteral("<td><b>") + texts.date + QStringLiteral("</b></td>")
          << QStringLiteral("<td><b>") + texts.time + QStringLiteral("</b></td>")
          << QStringLiteral("<td><b>") + texts.record + QStringLiteral("</b></td></tr>");
    for (int row = 0; row < grid.RowCount(); ++row) {
        // Only the three entry colours index the table; the header colour is no entry kind.
        const int kind = grid.Kind(row);
        // A row whose kind is 3 or above, or negative, is painted white; it never gets the header
        // colour.
        const QString color = kind >= 0 && kind < kLogHeaderColorIndex ? LogRowColor(kind) : LogRowColor(-1);
        lines << QStringLiteral("<tr bgcolor=") + color + QStringLiteral(" align=center>")
              << QStringLiteral("<td>") + grid.Cell(LogGrid::DateCol, row) + QStringLiteral("</td>")
              << QStringLiteral("<td>") + grid.Cell(LogGrid::TimeCol, row) + QStringLiteral("</td>")
              << QStringLiteral("<td>") + grid.Cell(LogGrid::TextCol, row) + QStringLiteral("</td></tr>");
    }
    lines << QStringLiteral("</table><hr></body></html>");
    // Each HTML line becomes its own UTF-8 line ending in CR LF, like the log file.
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + kEol;
    return out;
}

void SaveLogReport(const QByteArray& html, const QString& fileName) {
    WriteThroughRename(html, fileName, "report");
}

QString LogReportFileName(const QString& dateText) {
    QString name = dateText;
    // Each character is replaced in place, so the name keeps its length; "a/b" gives
    // "Quelm_Log_a-b.html".
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    return QStringLiteral("Quelm_Log_") + name + QStringLiteral(".html");
}

} // namespace quelm
