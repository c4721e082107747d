// The external detectors' decoding and poll, with a port the test sets and an alert sink that counts.
#include "alert/alerter.h"
#include "alert/external_detectors.h"
#include "support/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace quelm;

// Inp32 logs every address it is asked for, so tests can check which registers a function reads
// and in what order. It answers from the three fields and gives 0xFF for any other address. The
// status default 0x7F is the all-contacts-open reading the scan cases use.
struct TestPort : PortInput {
    std::uint8_t data = 0x00, status = 0x7F, control = 0x0C;
    std::vector<std::uint16_t> reads;
    std::uint8_t Inp32(std::uint16_t address) override {
        reads.push_back(address);
        switch (address) {
        case kLptDataPort:
            return data;
        case kLptStatusPort:
            return status;
        case kLptControlPort:
            return control;
        default:
            return 0xFF;
        }
    }
};

// Adding the bool counts only true reports, so a scan that passes false to the sink leaves reports
// unchanged.
struct CountingSink : AlertSink {
    int reports = 0;
    void DoAlert(bool alert) override { reports += alert; }
};

using Changes = std::vector<ChangedInput>;

// The cases show that bit i is reported as input i + offset + 1. With offset -3, bit 3 is input 1
// and bit 0 is input -2; with offset 0, bit 0 is input 1. Each expected pair is {input, new bit
// value}.
TEST(DecodeChangedBits, ListsEveryChangedBitInAscendingOrderWithItsNewValue) {
    struct Case {
        const char* name;
        std::uint8_t from, to;
        int offset;
        Changes expected;
    };
    const Case cases[] = {
        {"no change", 0x5A, 0x5A, -3, {}},
        {"Error line (bit 3) clears: input 1 closed", 0x7F, 0x77, -3, {{1, 0}}},
        {"Busy bit set: input 5 reads 1 at the register", 0x7F, 0xFF, -3, {{5, 1}}},
        {"bit 0 is input -2, bit 2 input 0", 0x00, 0x05, -3, {{-2, 1}, {0, 1}}},
        {"input 2 opens and input 4 closes", 0x6F, 0x3F, -3, {{2, 1}, {4, 0}}},
        {"all set", 0x00, 0xFF, 0, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
        {"offset 10 moves the numbers", 0x81, 0x00, 10, {{11, 0}, {18, 0}}},
    };
    // SCOPED_TRACE tags any failure with the case name, since all cases share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeChangedBits(c.from, c.to, c.offset), c.expected);
    }
}

TEST(ScanExternalDetectors, AClosingInputRaisesAndKeepsTheBaselineAnOpeningOneBecomesTheBaseline) {
    struct Case {
        const char* name;
        std::uint8_t baseline, reading;
        bool raises;
    };
    // All contacts open reads 0x7F: status lines 1 to 4 high, Busy low (it is inverted).
    const Case cases[] = {
        {"nothing changed", 0x7F, 0x7F, false},
        {"input 1 (Error) closes", 0x7F, 0x77, true},
        {"input 1 opens", 0x77, 0x7F, false},
        {"input 4 (Acknowledge) closes", 0x7F, 0x3F, true},
        {"Busy 0 -> 1 is input 5 closing", 0x7F, 0xFF, true},
        {"Busy 1 -> 0 is input 5 opening", 0xFF, 0x7F, false},
        {"input 2 opening is seen first, input 4 closing raises", 0x6F, 0x3F, true},
        {"input 1 closing while Busy opens", 0xFF, 0x77, true},
        {"Busy and input 3 opening together", 0xDF, 0x7F, false},
        {"a low bit below the status lines (input -2) clearing raises too", 0x7F, 0x7E, true},
        {"a low bit setting does not", 0x7E, 0x7F, false},
    };
    // Each case gets a fresh port and sink, so reads and reports come from that one scan alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPort port;
        port.status = c.reading;
        CountingSink sink;
        std::uint8_t baseline = c.baseline;
        // The baseline is passed by reference; the scan may replace it with the reading.
        EXPECT_EQ(ScanExternalDetectors(port, baseline, sink), c.raises);
        EXPECT_EQ(sink.reports, c.raises ? 1 : 0) << "one report per poll at most";
        // A raising poll leaves the baseline as it was, so a contact held closed raises again next
        // poll. Any other poll stores the reading, so an opening becomes the new reference.
        EXPECT_EQ(baseline, c.raises ? c.baseline : c.reading);
        // A scan reads the status register once and nothing else.
        EXPECT_EQ(port.reads, std::vector<std::uint16_t>{kLptStatusPort});
    }
}

// Status 0x77 clears bit 3, closing input 1 against a 0x7F baseline. Because a raising poll never
// stores 0x77, each of the four polls reports again. Once the status reads 0x7F it equals the
// baseline, and nothing more is reported.
TEST(ScanExternalDetectors, AContactHeldClosedReportsOnEveryPollUntilItOpens) {
    TestPort port;
    CountingSink sink;
    std::uint8_t baseline = 0x7F;
    port.status = 0x77;
    for (int poll = 1; poll <= 4; ++poll) {
        EXPECT_TRUE(ScanExternalDetectors(port, baseline, sink));
        EXPECT_EQ(sink.reports, poll);
        EXPECT_EQ(baseline, 0x7F);
    }
    port.status = 0x7F;
    EXPECT_FALSE(ScanExternalDetectors(port, baseline, sink));
    EXPECT_EQ(sink.reports, 4);
    EXPECT_EQ(baseline, 0x7F);
}

// The fake logs raw addresses: 0x378 data, 0x37A control, 0x379 status, so the expected order
// differs from address order.
TEST(ReadLptPorts, ReadsDataThenControlThenStatus) {
    TestPort port;
    port.data = 0x12;
    port.status = 0x56;
    port.control = 0x34;
    const LptRegisters r = ReadLptPorts(port);
    EXPECT_EQ(r.Data, 0x12);
    EXPECT_EQ(r.Control, 0x34);
    EXPECT_EQ(r.Status, 0x56);
    // The vector needs parentheses, or the braces would split into macro arguments.
    EXPECT_EQ(port.reads, (std::vector<std::uint16_t>{0x378, 0x37A, 0x379}));
}

// Polls every 80 ms into a real alerter whose second lasts 100 ms: the alert starts at the first poll
// after the contact closes and ends AlertLength after the last poll that still saw it closed.
TEST(ScanExternalDetectors, TheAlertLastsUntilAlertLengthAfterTheContactOpens) {
    TestPort port;
    TAlerter alerter;
    // A 100 ms second and a length of 3 make the alert last 300 ms, the figure the checks below
    // use.
    alerter.SetSecondLength(100);
    alerter.SetAlertLength(3);
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    qint64 startedAt = -1, stoppedAt = -1;
    int polls = 0, pollsAtClose = -1, pollsAtStart = -1;
    // Recording the poll count at the start lets the test tell which poll raised the alert.
    alerter.OnStartAlert = [&](TAlerter*) {
        startedAt = clock.elapsed();
        pollsAtStart = polls;
    };
    // Quitting the loop here ends the wait as soon as the alert ends.
    alerter.OnStopAlert = [&](TAlerter*) {
        stoppedAt = clock.elapsed();
        loop.quit();
    };
    std::uint8_t baseline = 0x7F;
    qint64 openedAt = -1, lastRaisingPoll = -1;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++polls;
        // TAlerter is passed as the AlertSink, so each raising poll prolongs the real alert.
        if (ScanExternalDetectors(port, baseline, alerter))
            lastRaisingPoll = clock.elapsed();
    });
    poll.start(80);
    QTimer::singleShot(200, [&] {
        // 0x7F & ~0x40 is 0x3F, which clears bit 6, input 4 under the -3 offset seen in the
        // decoding cases.
        port.status = 0x7F & ~0x40; // input 4 closes
        pollsAtClose = polls;
    });
    QTimer::singleShot(900, [&] {
        port.status = 0x7F;
        openedAt = clock.elapsed();
    });
    QTimer::singleShot(quelm::test::kEventTimeoutMs, &loop, &QEventLoop::quit); // only a hang gets here
    loop.exec();
    ASSERT_GE(startedAt, 0);
    // Closing happens between polls, so the alert must start on exactly the next poll.
    EXPECT_EQ(pollsAtStart, pollsAtClose + 1) << "the first poll after the contact closed";
    ASSERT_GE(stoppedAt, 0) << "the alert never ended";
    // The stop must come about 300 ms after the last poll that saw the contact closed, allowing 20
    // ms less.
    EXPECT_GE(stoppedAt - lastRaisingPoll, 300 - 20);
    // The last closed poll can precede the opening by up to one 80 ms period, so the stop is
    // expected at least 200 ms after the opening.
    EXPECT_GE(stoppedAt, openedAt + 300 - 100) << "kept going while the contact was closed";
    EXPECT_FALSE(alerter.Alerted());
    // The first poll after the opening raises nothing and stores 0x7F as the baseline.
    EXPECT_EQ(baseline, 0x7F);
}

} // namespace
