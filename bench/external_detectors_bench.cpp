// Cost of one poll of the external detectors on the GUI thread, every 800 ms while a camera is watched:
// the status read through the stand-in port file, and through a device that is missing (the read that
// tries to open it again at each poll). Goal: under 50 us, so the poll never delays a frame.
#include "alert/external_detectors.h"
#include "platform/parallel_port.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct NoAlert : quelm::AlertSink {
    void DoAlert(bool) override {}
};

void BM_PollStandInFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("parport"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray("\x00\x7F\x0C", 3)) != 3) {
        state.SkipWithError("cannot write the port file");
        return;
    }
    f.close();
    quelm::ParallelPort port(file, quelm::ParallelPort::Kind::File);
    NoAlert sink;
    std::uint8_t baseline = 0x7F;
    for (auto _ : state)
        benchmark::DoNotOptimize(quelm::ScanExternalDetectors(port, baseline, sink));
}
BENCHMARK(BM_PollStandInFile);

void BM_PollMissingDevice(benchmark::State& state) {
    QTemporaryDir dir;
    quelm::ParallelPort port(QDir(dir.path()).filePath(QStringLiteral("parport9")),
                             quelm::ParallelPort::Kind::Device);
    NoAlert sink;
    std::uint8_t baseline = 0xFF;
    for (auto _ : state)
        benchmark::DoNotOptimize(quelm::ScanExternalDetectors(port, baseline, sink));
}
BENCHMARK(BM_PollMissingDevice);

} // namespace

BENCHMARK_MAIN();
