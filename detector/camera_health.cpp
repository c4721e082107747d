/*
 * Samples a fixed grid of pixels from each frame and reduces them to a brightness mean and spread.
 * Two timed conditions, frozen and covered, are then judged by one shared routine. Feed keeps the
 * previous frame's samples to detect a frozen picture, and it sets seenNormal_ once any picture is
 * not covered. Judge turns each frame's verdict into bad or good stretches that raise or clear a
 * condition once. Restart drops the samples and stretch starts but not the raised flags.
 */
#include "detector/camera_health.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quelm {

void CameraHealth::Feed(const QImage& frame, std::int64_t nowMs, std::vector<HealthChange>& changes) {
    const int depth = frame.depth();
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1 || depth < 8 || depth % 8 != 0)
        return;
    const int bytes = depth / 8;
    const int n = SampleGrid;
    samples_.resize(static_cast<std::size_t>(n * n * bytes));
    std::int64_t sum = 0, squares = 0;
    std::size_t k = 0;
    for (int j = 0; j < n; ++j) {
        // Each sample sits at the middle of one of n equal bands. For example, with height 480 and
        // n 32, j 0 gives y = 480 / 64 = 7 and j 31 gives 63 * 480 / 64 = 472.
        const int y = static_cast<int>((2 * j + 1) * static_cast<std::int64_t>(frame.height()) / (2 * n));
        const std::uint8_t* row = frame.constScanLine(y);
        for (int i = 0; i < n; ++i) {
            const int x = static_cast<int>((2 * i + 1) * static_cast<std::int64_t>(frame.width()) / (2 * n));
            const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bytes;
            std::memcpy(&samples_[k], p, static_cast<std::size_t>(bytes));
            k += static_cast<std::size_t>(bytes);
            // Brightness of 24- and 32-bit pixels from their first three bytes (blue, green, red in either
            // order weigh the same here); 8- and 16-bit pixels by their first byte.
            const int luma = bytes >= 3 ? (p[0] + 2 * p[1] + p[2]) / 4 : p[0];
            sum += luma;
            squares += luma * luma;
        }
    }
    const double count = n * n;
    lastMean_ = static_cast<double>(sum) / count;
    lastSpread_ = std::sqrt(std::max(0.0, static_cast<double>(squares) / count - lastMean_ * lastMean_));
    const bool same = previous_.size() == samples_.size() && previous_ == samples_;
    const bool first = previous_.empty();
    previous_.swap(samples_);

    const bool covered = lastMean_ <= Thresholds.DarkMean || lastSpread_ <= Thresholds.UniformSpread;
    if (!covered)
        seenNormal_ = true;
    // The first frame after construction or Restart has nothing to compare with, so frozen is not
    // judged for it.
    if (!first)
        Judge(frozen_, HealthProblem::Frozen, same, true, Thresholds.FrozenMs, 0, nowMs, changes);
    // Until a normal picture is seen, mayStart is false and no covered stretch can start.
    Judge(covered_, HealthProblem::Covered, covered, seenNormal_, Thresholds.CoveredMs, Thresholds.ClearMs,
          nowMs, changes);
}

void CameraHealth::Judge(Condition& c, HealthProblem p, bool bad, bool mayStart, std::int64_t limitMs,
                         std::int64_t clearMs, std::int64_t nowMs, std::vector<HealthChange>& changes) {
    if (bad) {
        c.goodSince = -1;
        if (c.badSince < 0 && mayStart)
            c.badSince = nowMs;
        if (!c.raised && c.badSince >= 0 && nowMs - c.badSince >= limitMs) {
            c.raised = true;
            changes.push_back({HealthChange::Kind::Raised, p});
        }
        return;
    }
    c.badSince = -1;
    if (c.goodSince < 0)
        c.goodSince = nowMs;
    // For frozen, clearMs is 0, so the first good frame clears it at once, since nowMs - goodSince
    // is 0.
    if (c.raised && nowMs - c.goodSince >= clearMs) {
        c.raised = false;
        changes.push_back({HealthChange::Kind::Cleared, p});
    }
}

void CameraHealth::Restart() {
    previous_.clear();
    frozen_.badSince = covered_.badSince = -1;
    frozen_.goodSince = covered_.goodSince = -1;
}

} // namespace quelm
