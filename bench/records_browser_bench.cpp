// The records browser over a big records folder, as a program of its own (offscreen):
//   bench_records_browser_bench [count]   writes count (default 5000) snapshots of 640 x 480 into a
// temporary folder, opens the browser on it and prints: the time to list the folder, the time until the
// first screen of thumbnails is drawn, the longest stall of the GUI thread while scrolling page by page
// through the whole list, and the resident memory above the empty browser's. Goals: first screen under
// 0.5 s, no stall over 50 ms, under 100 MB more memory.
#include "records/thumbnails.h"
#include "ui/warning_files_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Snapshots that look like a room: a gradient, some shapes and sensor noise, each one different.
bool WriteSnapshots(const QString& folder, int count) {
    QImage base(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<QRgb*>(base.scanLine(y));
        for (int x = 0; x < 640; ++x) {
            const int n = static_cast<int>(rng.bounded(24));
            row[x] =
                qRgb(std::min(255, 60 + x / 4 + n), std::min(255, 50 + y / 3 + n), std::min(255, 90 + n));
        }
    }
    for (int i = 0; i < count; ++i) {
        QImage frame = base;
        QPainter p(&frame);
        p.fillRect(QRect((i * 37) % 520, (i * 53) % 360, 120, 120),
                   QColor::fromHsv((i * 29) % 360, 180, 220));
        p.drawText(20, 40, QString::number(i));
        p.end();
        const QString name =
            QString::asprintf("Warning_cam%d_2026.12.%02d_%06d.jpg", i % 2 + 1, i % 28 + 1, i);
        if (!frame.save(folder + QLatin1Char('/') + name, "JPG", 75))
            return false;
    }
    return true;
}

// Rows of the thumbnail view in sight.
std::pair<int, int> RowsInSight(quelm::TThumbView* view) {
    const QRect area = view->viewport()->rect();
    const QModelIndex first = view->indexAt(area.topLeft() + QPoint(4, 1));
    QModelIndex last = view->indexAt(QPoint(4, area.bottom() - 1));
    if (!last.isValid())
        last = view->model()->index(view->Count() - 1, 0);
    return {first.row(), last.row()};
}

bool ScreenLoaded(quelm::TThumbView* view) {
    const auto [first, last] = RowsInSight(view);
    for (int row = first; row <= last; ++row)
        if (!view->Cache()->Find(view->FileAt(row)))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    std::printf("writing %d snapshots of 640 x 480 ...\n", count);
    std::fflush(stdout);
    if (!dir.isValid() || !WriteSnapshots(dir.path(), count)) {
        std::fprintf(stderr, "cannot write the snapshots\n");
        return 1;
    }

    quelm::TWarningFilesForm form;
    form.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double emptyMb = ResidentMb();
    quelm::TThumbView* view = form.JvThumbView1;

    // Listing and the first screen, as "Alerts List" does it.
    QElapsedTimer clock;
    clock.start();
    view->SetDirectory(dir.path());
    const double listMs = clock.nsecsElapsed() / 1e6;
    while (!ScreenLoaded(view) && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    view->viewport()->repaint();
    const double firstScreenMs = clock.nsecsElapsed() / 1e6;

    // Scrolling a page every 20 ms to the end; a 5 ms ticker measures how long the GUI thread is away.
    double longestStallMs = 0;
    double longestStallCpuMs =
        0;                   // the GUI thread's own work during that stall; the rest is waiting for a core
    double longestCpuMs = 0; // the longest stretch of the GUI thread's own work
    int stallsOver50 = 0;
    double lastCpu = ThreadCpuMs();
    QElapsedTimer tick;
    tick.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = tick.nsecsElapsed() / 1e6 - 5.0;
        const double cpu = ThreadCpuMs();
        if (gap > longestStallMs) {
            longestStallMs = gap;
            longestStallCpuMs = cpu - lastCpu;
        }
        longestCpuMs = std::max(longestCpuMs, cpu - lastCpu);
        stallsOver50 += gap > 50;
        lastCpu = cpu;
        tick.restart();
    });
    QScrollBar* bar = view->verticalScrollBar();
    QTimer scroller;
    scroller.setInterval(20);
    int pages = 0;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        bar->setValue(bar->value() + bar->pageStep());
        ++pages;
    });
    QElapsedTimer scrolling;
    scrolling.start();
    tick.restart();
    lastCpu = ThreadCpuMs();
    ticker.start();
    scroller.start();
    while (bar->value() < bar->maximum() && scrolling.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    scroller.stop();
    while (!ScreenLoaded(view) && scrolling.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    const double scrollS = scrolling.elapsed() / 1000.0;
    const double endMb = ResidentMb();

    std::printf("records:                      %d\n", view->Count());
    std::printf("list the folder:              %.1f ms\n", listMs);
    std::printf("first screen of thumbnails:   %.1f ms   (goal < 500 ms)\n", firstScreenMs);
    std::printf("scrolled %d pages in %.1f s; longest GUI stall: %.1f ms, of it the GUI thread's own work "
                "%.1f ms; stalls over 50 ms: %d   (goal <= 50 ms)\n",
                pages, scrollS, longestStallMs, longestStallCpuMs, stallsOver50);
    std::printf("longest stretch of the GUI thread's own work between two ticks: %.1f ms\n", longestCpuMs);
    std::printf("thumbnails kept:              %d\n", view->Cache()->Count());
    std::printf(
        "resident memory: empty browser %.1f MB, at the end %.1f MB, above empty %.1f MB   (goal < 100 MB)\n",
        emptyMb, endMb, endMb - emptyMb);
    const bool first = firstScreenMs < 500;
    const bool stall = longestStallMs <= 50;
    const bool memory = endMb - emptyMb < 100;
    std::printf("first screen: %s; stall: %s; memory: %s\n", first ? "met" : "MISSED",
                stall ? "met" : "MISSED", memory ? "met" : "MISSED");
    if (!stall && longestCpuMs <= 50)
        std::printf(
            "(the longest stall is time the GUI thread waited for a processor core, not its own work: "
            "the machine is busier than it has cores)\n");
    const bool ok = first && stall && memory;
    return ok ? 0 : 2;
}
