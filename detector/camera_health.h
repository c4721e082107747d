#pragma once
// The picture health of one camera, judged on the frames its detector already receives: a frozen picture
// (the sampled bytes of every frame identical for FrozenMs) and a covered one (a picture that turns
// uniformly dark or uniform for CoveredMs after it was normal). Each condition is raised once when it has
// lasted its time and cleared once: a frozen picture at its first change, a covered one when the picture
// has been normal for ClearMs. Only a fixed grid of
// samples is read from each frame, never every byte.
#include <QImage>
#include <cstdint>
#include <vector>

namespace quelm {

struct HealthThresholds {
    std::int64_t FrozenMs = 60000;  // byte-identical samples for this long: frozen
    std::int64_t CoveredMs = 30000; // dark or uniform for this long, after a normal picture: covered
    std::int64_t ClearMs = 2000;    // normal again for this long: a covered picture clears
    int DarkMean = 12;              // mean sampled luma (0..255) at or below this: dark
    int UniformSpread = 6;          // standard deviation of the sampled luma at or below this: uniform
};

enum class HealthProblem : std::uint8_t { Frozen, Covered };

struct HealthChange {
    enum class Kind : std::uint8_t { Raised, Cleared };
    Kind kind;
    HealthProblem problem;
};

class CameraHealth {
public:
    HealthThresholds Thresholds;

    // Samples per row and per column of the grid read from each frame.
    static constexpr int SampleGrid = 32;

    // Judges one frame received at nowMs (a steady clock); appends the conditions raised or cleared.
    void Feed(const QImage& frame, std::int64_t nowMs, std::vector<HealthChange>& changes);
    // Forgets the picture's history (the camera was lost or restarted). A raised condition stays raised
    // until a normal picture clears it.
    void Restart();
    bool Raised(HealthProblem problem) const { return State(problem).raised; }

    // The sampled luma's mean and standard deviation of the last frame fed, for messages and tests.
    double LastMean() const { return lastMean_; }
    double LastSpread() const { return lastSpread_; }

private:
    struct Condition {
        bool raised = false;
        std::int64_t badSince = -1;  // first frame of the current bad stretch, -1 when normal
        std::int64_t goodSince = -1; // first frame of the current normal stretch, -1 when bad
    };
    const Condition& State(HealthProblem p) const { return p == HealthProblem::Frozen ? frozen_ : covered_; }
    void Judge(Condition& c, HealthProblem p, bool bad, bool mayStart, std::int64_t limitMs,
               std::int64_t clearMs, std::int64_t nowMs, std::vector<HealthChange>& changes);

    Condition frozen_;
    Condition covered_;
    std::vector<std::uint8_t> samples_;
    std::vector<std::uint8_t> previous_;
    bool seenNormal_ = false;
    double lastMean_ = 0;
    double lastSpread_ = 0;
};

} // namespace quelm
