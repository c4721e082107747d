// The picture health check: frozen and covered pictures are raised once after their time and cleared
// once the picture is normal again; a still but noisy picture, and a dark picture from the start, raise
// nothing.
#include "detector/camera_health.h"

#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

// A 160 x 120 scene: a grey room with a darker floor, plus noise of the given amplitude (0: none).
QImage Scene(int noise, quint32 seed, int level = 128) {
    // Each of the 160 x 120 frames is 3 bytes per pixel, with no other format used.
    QImage image(160, 120, QImage::Format_BGR888);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        // The loop covers width * 3 bytes per row, one for each colour byte.
        for (int x = 0; x < image.width() * 3; ++x) {
            int v = y > 90 ? level / 2 : level;
            // The noise is uniform in [-noise, noise], drawn from a generator seeded by seed. A
            // fixed seed therefore repeats the same picture, and a changing seed gives a fresh
            // one.
            if (noise > 0)
                v += static_cast<int>(random.bounded(2 * noise + 1)) - noise;
            row[x] = static_cast<uchar>(std::clamp(v, 0, 255));
        }
    }
    return image;
}

// Flat gives a uniform picture with no floor edge, near value with noise of the given amplitude.
// It serves as the covered pictures and the dark camera.
QImage Flat(int value, int noise, quint32 seed) {
    QImage image(160, 120, QImage::Format_BGR888);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x)
            row[x] = static_cast<uchar>(
                std::clamp(value + static_cast<int>(random.bounded(2 * noise + 1)) - noise, 0, 255));
    }
    return image;
}

// now keeps running across Feed calls, so successive feeds continue one timeline, and changes
// collects every raised and cleared report.
struct HealthRun {
    CameraHealth health;
    std::int64_t now = 0;
    std::vector<HealthChange> changes;
    // Feeds frames 100 ms apart for ms milliseconds; frame(i) gives the i-th.
    template <typename F>
    void Feed(std::int64_t ms, F frame) {
        // t only counts this call's span, while now is the timestamp passed on. A lambda that
        // seeds by its argument therefore gets a new picture each frame.
        for (std::int64_t t = 0; t < ms; t += 100, now += 100)
            health.Feed(frame(now), now, changes);
    }
    int Count(HealthChange::Kind kind, HealthProblem problem) const {
        return static_cast<int>(std::count_if(changes.begin(), changes.end(), [&](const HealthChange& c) {
            return c.kind == kind && c.problem == problem;
        }));
    }
};

TEST(CameraHealth, AFrozenPictureIsRaisedOnceAfterItsTimeAndClearedOnce) {
    HealthRun run;
    const QImage still = Scene(4, 1);
    // Every frame is the same image object, so the picture is perfectly still for 59 s.
    run.Feed(59000, [&](std::int64_t) { return still; });
    EXPECT_TRUE(run.changes.empty()) << "not yet 60 s";
    // Five more seconds carry the still picture past 60 s.
    run.Feed(5000, [&](std::int64_t) { return still; });
    EXPECT_EQ(run.Count(HealthChange::Kind::Raised, HealthProblem::Frozen), 1);
    EXPECT_TRUE(run.health.Raised(HealthProblem::Frozen));
    // A further minute of the same picture must add no second report.
    run.Feed(60000, [&](std::int64_t) { return still; });
    EXPECT_EQ(run.changes.size(), 1u) << "raised once per event";
    // Seeding by time makes each frame differ, which ends the freeze.
    run.Feed(5000, [&](std::int64_t t) { return Scene(4, static_cast<quint32>(t)); });
    EXPECT_EQ(run.Count(HealthChange::Kind::Cleared, HealthProblem::Frozen), 1);
    EXPECT_FALSE(run.health.Raised(HealthProblem::Frozen));
    EXPECT_EQ(run.Count(HealthChange::Kind::Raised, HealthProblem::Covered), 0);
}

TEST(CameraHealth, ACoveredPictureIsRaisedOnlyAfterANormalOne) {
    const struct {
        const char* name;
        QImage covered;
    } cases[] = {
        {"black with noise", Flat(3, 3, 7)},
        {"blinded white", Flat(250, 2, 8)},
        {"a hand: uniform mid grey", Flat(90, 2, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HealthRun run;
        // Three seconds of a normal scene come first, because covered is raised only after a
        // normal picture.
        run.Feed(3000, [](std::int64_t t) { return Scene(6, static_cast<quint32>(t)); });
        run.Feed(29000, [&](std::int64_t) { return c.covered; });
        EXPECT_TRUE(run.changes.empty());
        // No change is reported by 32 s, and the covered report has come by 34 s.
        run.Feed(2000, [&](std::int64_t) { return c.covered; });
        EXPECT_EQ(run.Count(HealthChange::Kind::Raised, HealthProblem::Covered), 1);
        // One second of normal picture is too short to clear. After four seconds in all, the clear
        // has come.
        run.Feed(1000, [](std::int64_t t) { return Scene(6, static_cast<quint32>(t)); });
        EXPECT_EQ(run.Count(HealthChange::Kind::Cleared, HealthProblem::Covered), 0)
            << "not normal long enough";
        run.Feed(3000, [](std::int64_t t) { return Scene(6, static_cast<quint32>(t)); });
        EXPECT_EQ(run.Count(HealthChange::Kind::Cleared, HealthProblem::Covered), 1);
    }
}

TEST(CameraHealth, NoisyStillDimOrDarkFromTheStartRaisesNothing) {
    const struct {
        const char* name;
        int noise;
        int level;
    } scenes[] = {{"noisy still room", 8, 128}, {"faint noise", 1, 128}, {"dim room", 4, 40}};
    for (const auto& c : scenes) {
        SCOPED_TRACE(c.name);
        HealthRun run;
        run.Feed(10 * 60 * 1000,
                 [&](std::int64_t t) { return Scene(c.noise, static_cast<quint32>(t), c.level); });
        EXPECT_TRUE(run.changes.empty());
    }
    HealthRun dark;
    // The dark camera runs for two minutes with no normal picture before it.
    dark.Feed(120000, [](std::int64_t t) { return Flat(2, 2, static_cast<quint32>(t)); });
    EXPECT_TRUE(dark.changes.empty()) << "a camera dark from the start was never normal";
}

TEST(CameraHealth, ARestartForgetsTheStretchSoFar) {
    HealthRun run;
    const QImage still = Scene(0, 1);
    run.Feed(50000, [&](std::int64_t) { return still; });
    // Restart comes after 50 s still. The next 50 s, 100 s still in all, must raise nothing, so
    // the still time counts again from the restart.
    run.health.Restart();
    run.Feed(50000, [&](std::int64_t) { return still; });
    EXPECT_TRUE(run.changes.empty());
}

} // namespace
