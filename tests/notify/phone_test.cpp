// The SMS sender against a modem on a pseudo-terminal: the bytes and pauses of the first and the later
// messages, queued messages, the line settings, the GUI thread left running, and every failure the
// modem or the port can give, each announced once with its reason.
#include "gammu_decoder.h"
#include "pty_modem.h"

#include "notify/phone.h"
#include "support/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using quelm::TPhone;
using quelm::TSMSLang;
using quelm::test::DecodeWithGammu;
using quelm::test::PtyModem;
using Mode = quelm::test::PtyModem::Mode;

using quelm::test::WaitFor;

// A phone on a device, with its successes and failures counted.
struct Phone {
    explicit Phone(const QString& device) {
        phone.SetPort(device);
        phone.OnSMSSent = [this](TPhone*) { ++sent; };
        phone.OnSMSFailed = [this](TPhone*, const QString& reason) { failures << reason; };
    }
    TPhone phone;
    int sent = 0;
    QStringList failures;
};

// The longest time the GUI thread went without running its timer.
class GuiTicker {
public:
    GuiTicker() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            maxGap_ = std::max(maxGap_, clock_.restart());
            ++ticks_;
        });
        clock_.start();
        timer_.start(10);
    }
    qint64 MaxGapMs() const { return maxGap_; }
    int Ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 maxGap_ = 0;
    int ticks_ = 0;
};

constexpr double kPause = TPhone::kCommandPauseMs;

TEST(PhoneModem, FirstMessageSelectsPduModeAndEachMessageWritesItsCommandAndPduAfterPauses) {
    PtyModem modem;
    ASSERT_TRUE(modem.Ok());
    Phone p(modem.Path());
    QStringList echo{"left from before"};
    p.phone.SetEcho(&echo);
    GuiTicker ticker;

    // Two alerts close together: the second message waits for the first one's answer.
    p.phone.SetSMSLang(TSMSLang::slRU);
    EXPECT_TRUE(p.phone.SendSMS("+12345678901", "Warning!!!"));
    p.phone.SetSMSLang(TSMSLang::slEN);
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "Warning message!"));
    EXPECT_EQ(p.phone.Pending(), 2);
    ASSERT_TRUE(WaitFor([&] { return p.sent == 2 || !p.failures.isEmpty(); }));
    EXPECT_EQ(p.sent, 2);
    EXPECT_TRUE(p.failures.isEmpty()) << p.failures.join("; ").toStdString();
    EXPECT_EQ(p.phone.Pending(), 0);

    const QByteArray pdu1 = "0011FF0B912143658709F10008FF14005700610072006E0069006E0067002100210021";
    const QByteArray pdu2 = "0011FF0B912143658709F10000FF10D7B0DC9D769F41EDF27C1E3E9743";
    const std::vector<PtyModem::Command> c = modem.Commands();
    ASSERT_EQ(modem.Texts(), (std::vector<QByteArray>{"AT+CMGF=0\r", "AT+CMGS=34\r", pdu1 + "\x1A\r",
                                                      "AT+CMGS=28\r", pdu2 + "\x1A\r"}));
    // The pauses: at least 500 ms after "AT+CMGF=0" and after each "AT+CMGS" (how much longer is the
    // machine's load).
    const double slack = 100; // the modem's thread may note a line late on a busy machine
    EXPECT_GE(c[1].atMs - c[0].atMs, kPause - slack);
    EXPECT_GE(c[2].atMs - c[1].atMs, kPause - slack);
    EXPECT_GE(c[4].atMs - c[3].atMs, kPause - slack);
    // Meanwhile the GUI thread ran on: a pause spent on it would leave its timer unserved for all of it.
    EXPECT_LT(ticker.MaxGapMs(), kPause);
    EXPECT_GE(ticker.Ticks(), 3); // one in each pause at least

    // Received characters reached the echo, which the opening cleared.
    EXPECT_FALSE(echo.contains("left from before"));
    EXPECT_TRUE(echo.join(QString()).contains("+CMGS: 7")) << echo.join("|").toStdString();

    // The modem's terminal as the phone set it: 9600 bit/s, 8N1, no flow control.
    const termios t = modem.Settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

    // What the modem received reads back to the numbers and texts sent.
    const auto decoded = DecodeWithGammu({pdu1, pdu2});
    ASSERT_TRUE(decoded[0].error.isEmpty()) << decoded[0].error.toStdString();
    EXPECT_EQ(decoded[0].number, "+12345678901");
    EXPECT_EQ(decoded[0].text, "Warning!!!");
    EXPECT_EQ(decoded[1].number, "+12345678901");
    EXPECT_EQ(decoded[1].text, "Warning message!");

    // A later message on the open port writes only its command and PDU.
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "Alarm 1"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 3; }));
    const std::vector<QByteArray> texts = modem.Texts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[5], "AT+CMGS=21\r");
    EXPECT_EQ(texts[6], "0011FF0B912143658709F10000FF07417658DE06C500\x1A\r");
}

struct FailureCase {
    const char* name;
    Mode mode;
    QString reason;
    int commands; // lines the modem received for the failed message (-1: not checked)
};

TEST(PhoneModem, RefusalsAndSilenceGiveOneFailureEachWithTheModemsReasonAndTheNextMessageStartsAfresh) {
    const FailureCase cases[] = {
        {"PDU refused", Mode::CmsError, "+CMS ERROR: 500", 3},
        {"command refused: no PDU follows", Mode::CmgsError, "ERROR", 2},
        {"PDU mode refused", Mode::CmgfError, "AT+CMGF=0: ERROR", -1},
        {"silent modem", Mode::Silent, "no answer from the modem within 2 s", 3},
    };
    for (const FailureCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        PtyModem modem(fc.mode);
        ASSERT_TRUE(modem.Ok());
        Phone p(modem.Path());
        p.phone.SetAnswerTimeout(2000);
        p.phone.SetSMSLang(TSMSLang::slEN);
        EXPECT_TRUE(p.phone.SendSMS("12345678901", "Door open"));
        ASSERT_TRUE(WaitFor([&] { return !p.failures.isEmpty(); }));
        // The answer timeout of the failed message, had it been left running, would have fired by now.
        quelm::test::RunTimersDueWithin(2000 + 100);
        EXPECT_EQ(p.failures, QStringList{fc.reason});
        EXPECT_EQ(p.sent, 0);
        EXPECT_EQ(p.phone.Pending(), 0);
        if (fc.commands >= 0) {
            EXPECT_EQ(static_cast<int>(modem.Commands().size()), fc.commands);
        }

        // The modem answers again: the next message selects PDU mode anew and goes through.
        modem.SetMode(Mode::Answering);
        const std::size_t before = modem.Commands().size();
        EXPECT_TRUE(p.phone.SendSMS("12345678901", "Door open"));
        ASSERT_TRUE(WaitFor([&] { return p.sent == 1; }));
        EXPECT_EQ(p.failures.size(), 1);
        const std::vector<QByteArray> texts = modem.Texts();
        ASSERT_EQ(texts.size(), before + 3);
        EXPECT_EQ(texts[before], "AT+CMGF=0\r");
    }
}

TEST(PhoneModem, AMissingDeviceOrABadNumberFailsAtOnceWithTheReasonAndEverySendTriesAgain) {
    Phone p(QStringLiteral("/dev/quelm-no-such-modem"));
    EXPECT_FALSE(p.phone.SendSMS("12345678901", "x"));
    ASSERT_EQ(p.failures.size(), 1);
    EXPECT_TRUE(p.failures[0].startsWith("/dev/quelm-no-such-modem: ")) << p.failures[0].toStdString();
    EXPECT_TRUE(p.failures[0].contains("No such file or directory")) << p.failures[0].toStdString();
    EXPECT_FALSE(p.phone.PortOpen());

    // The modem appears (a USB modem plugged in later): the next message opens it.
    PtyModem modem;
    ASSERT_TRUE(modem.Ok());
    p.phone.SetPort(modem.Path());
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "x"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 1; }));

    // A number that is not 11 digits goes nowhere.
    const std::size_t before = modem.Commands().size();
    EXPECT_FALSE(p.phone.SendSMS("+1234567890", "x"));
    EXPECT_EQ(p.failures.size(), 2);
    EXPECT_EQ(p.failures.last(), "the number +1234567890 is not 11 digits");
    // The next good message's command and PDU are all the modem receives after the refused one.
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "y"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 2; }));
    EXPECT_EQ(modem.Commands().size(), before + 2);

    // An empty device path, as when no port is configured.
    Phone none{QString()};
    EXPECT_FALSE(none.phone.SendSMS("12345678901", "x"));
    EXPECT_EQ(none.failures, QStringList{"no serial device is set"});
}

TEST(PhoneModem, ADeviceChangedInTheOptionsTakesTheNextMessageWhileTheOldPortIsStillOpen) {
    PtyModem first;
    PtyModem second;
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(second.Ok());
    Phone p(first.Path());
    p.phone.SetAnswerTimeout(1500);
    p.phone.SetSMSLang(TSMSLang::slEN);
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "one"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 1; }));
    ASSERT_TRUE(p.phone.PortOpen());
    ASSERT_EQ(first.Commands().size(), 3u);

    // A working port open on the first modem: the next message goes to the second, selecting PDU mode.
    p.phone.SetPort(second.Path());
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "two"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 2 || !p.failures.isEmpty(); }));
    EXPECT_EQ(p.sent, 2);
    ASSERT_EQ(second.Commands().size(), 3u);
    EXPECT_EQ(second.Texts()[0], "AT+CMGF=0\r");
    EXPECT_EQ(first.Commands().size(), 3u);

    // A silent modem leaves its port open after the timeout: the changed device is taken all the same.
    second.SetMode(Mode::Silent);
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "three"));
    ASSERT_TRUE(WaitFor([&] { return !p.failures.isEmpty(); }));
    EXPECT_EQ(p.failures, QStringList{"no answer from the modem within 1500 ms"});
    p.phone.SetPort(first.Path());
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "four"));
    ASSERT_TRUE(WaitFor([&] { return p.sent == 3 || p.failures.size() > 1; }));
    EXPECT_EQ(p.sent, 3);
    const std::vector<QByteArray> texts = first.Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[3], "AT+CMGF=0\r");
    EXPECT_EQ(second.Commands().size(), 5u); // nothing more after the timed-out PDU
}

TEST(PhoneModem, AModemPulledOutWhileAMessageWaitsFailsItAndTheQueueDoesNotGrowWithoutEnd) {
    auto modem = std::make_unique<PtyModem>(Mode::Silent);
    ASSERT_TRUE(modem->Ok());
    Phone p(modem->Path());
    EXPECT_TRUE(p.phone.SendSMS("12345678901", "first"));
    ASSERT_TRUE(WaitFor([&] { return modem->Commands().size() == 3; }));

    // While the first waits for its answer, more alerts queue up to the limit; beyond it they fail.
    for (int i = 1; i < TPhone::kMaxPending; ++i)
        EXPECT_TRUE(p.phone.SendSMS("12345678901", QStringLiteral("queued %1").arg(i)));
    EXPECT_EQ(p.phone.Pending(), TPhone::kMaxPending);
    EXPECT_FALSE(p.phone.SendSMS("12345678901", "one too many"));
    ASSERT_EQ(p.failures.size(), 1);
    EXPECT_EQ(p.failures[0],
              QStringLiteral("%1 messages are already waiting for the modem").arg(TPhone::kMaxPending));

    // The modem goes away: the message under way fails with the system's reason, not by the minute's
    // answer timeout.
    modem->HangUp();
    ASSERT_TRUE(WaitFor([&] { return p.failures.size() >= 2; }));
    EXPECT_TRUE(p.failures[1].startsWith(modem->Path() + ": ")) << p.failures[1].toStdString();
    EXPECT_EQ(p.sent, 0);
}

} // namespace
