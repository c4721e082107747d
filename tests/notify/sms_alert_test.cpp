// The alert's SMS end to end: a station with a camera fed by the test and its modem on a pseudo-terminal
// sends one message per alert start to the configured number, none for a number of another length, and
// logs a refused one as "Unable to send SMS." with the modem's reason.
#include "gammu_decoder.h"
#include "pty_modem.h"

#include "ui/alerts_feed.h"
#include "ui/mainwin_station.h"

#include "notify/phone.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace quelm;
using quelm::test::PtyModem;
using quelm::test::Station;
using quelm::test::WaitFor;

using quelm::test::kStartRec;
using quelm::test::kStopRec;
using quelm::test::kWatchOn;

std::vector<QByteArray> Pdus(const PtyModem& modem) {
    std::vector<QByteArray> out;
    for (const QByteArray& t : modem.Texts())
        if (t.endsWith("\x1A\r"))
            out.push_back(t.left(t.size() - 2));
    return out;
}

TEST(SmsAlert, EachAlertStartSendsOneSmsToTheConfiguredNumberAndARefusalIsLogged) {
    PtyModem modem;
    ASSERT_TRUE(modem.Ok());
    std::unique_ptr<quelm::test::CameraFeed> feed; // outlives the station's close sequence
    Station st(nullptr);
    st.UseFedCameras(quelm::test::FedCameras(), false);
    REQUIRE_CAMERAS();
    const QString text = QStringLiteral("Motion @ door [cam 1], 100% sure_");
    st.Set("quelm", "SendSMS", "1");
    st.Set("quelm", "PhoneComPort", "4"); // the device path wins over it
    st.Set("quelm", "PhoneDevice", modem.Path());
    st.Set("quelm", "PhoneNumber", "79001234567");
    st.Set("quelm", "PhoneLang", "2");
    st.Set("quelm", "SMSText", text);
    st.Create();
    TQuelmForm& f = *st.form;
    feed = std::make_unique<quelm::test::CameraFeed>(std::array<TVideoCapture*, 2>{f.VideoCapture1, nullptr});
    st.Show();
    ASSERT_EQ(f.AlertPhone->Port(), modem.Path());
    EXPECT_EQ(f.AlertPhone->SMSLang(), TSMSLang::slEN);

    // One alert: motion for a while (every report prolongs it), then a still scene until the camera is
    // watched again after the restore.
    int alerts = 0;
    quelm::test::DetectorCycles cycles(f.Alg1);
    const auto alert = [&] {
        EXPECT_TRUE(WaitFor([&] { return st.Count(kWatchOn) == alerts + 1; }));
        feed->SetMoving(1, true);
        EXPECT_TRUE(WaitFor([&] { return st.Count(kStartRec) == alerts + 1; })) << "no alert";
        EXPECT_TRUE(cycles.WaitMore(8));
        feed->SetMoving(1, false);
        EXPECT_TRUE(WaitFor([&] { return st.Count(kStopRec) == alerts + 1; }));
        ++alerts;
        EXPECT_TRUE(WaitFor([&] { return st.Count(kWatchOn) == alerts + 1; }));
    };

    alert();
    ASSERT_TRUE(WaitFor([&] { return Pdus(modem).size() == 1; }));
    alert();
    ASSERT_TRUE(WaitFor([&] { return Pdus(modem).size() == 2; }));
    EXPECT_EQ(modem.Texts().size(), 5u) << "PDU mode is selected once, then a command and a PDU per alert";
    EXPECT_EQ(modem.Texts().front(), "AT+CMGF=0\r");

    // A number that is not 11 characters long: nothing is sent and nothing logged.
    f.Settings().PhoneNumber = QStringLiteral("7900123456");
    alert();
    EXPECT_EQ(Pdus(modem).size(), 2u); // and the next alert's message is the modem's third

    // The modem refuses the message: one error entry with its reason, and the watch goes on.
    f.Settings().PhoneNumber = QStringLiteral("79001234567");
    modem.SetMode(PtyModem::Mode::CmsError);
    alert();
    const QString refused = QStringLiteral("Unable to send SMS. (+CMS ERROR: 500)");
    ASSERT_TRUE(WaitFor([&] { return st.Count(refused) == 1; }));
    EXPECT_EQ(Pdus(modem).size(), 3u);

    QStringList errors;
    for (const auto& l : st.log)
        if (l.kind == 2)
            errors << l.text;
    EXPECT_EQ(errors, QStringList{refused}); // logged once, as an error

    const std::vector<QByteArray> pdus = Pdus(modem);
    const auto decoded = quelm::test::DecodeWithGammu(pdus);
    for (std::size_t i = 0; i < pdus.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(decoded[i].error.isEmpty()) << decoded[i].error.toStdString();
        EXPECT_EQ(decoded[i].number, "+79001234567");
        EXPECT_EQ(decoded[i].coding, "Default_No_Compression");
        EXPECT_EQ(decoded[i].text.left(text.size()), text); // the decoder's stray tail after escapes
    }
}

} // namespace
