// The alert's e-mail end to end: the station with a camera fed frame by frame and "SendEmail" on a
// loopback SMTP server gets one mail per alert start carrying that alert's snapshot; a window that goes
// while a mail thread still waits on its server neither waits for it nor hears from it.
#include "smtp_server.h"

#include "capture/capture_fixture.h"
#include "ui/alerts_feed.h"
#include "ui/mainwin_station.h"

#include "alert/alerter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using quelm::test::CameraFeed;
using quelm::test::SmtpServer;
using quelm::test::Spin;
using quelm::test::Station;
using quelm::test::WaitFor;

using quelm::test::kStartRec;
using quelm::test::kStopRec;
using quelm::test::kWatchOn;

// A station whose camera 1 is fed by the test and whose mail goes to the given loopback port.
class MailStation {
public:
    explicit MailStation(quint16 port, bool secondCamera = false)
        : st(nullptr) {
        records = st.UseFedCameras(quelm::test::FedCameras(), secondCamera);
        st.Set("quelm", "showalerts", "0");
        st.Set("quelm", "SendEmail", "1");
        st.Set("quelm", "EmailServer", "127.0.0.1");
        st.Set("quelm", "EmailPort", QString::number(port));
        st.Set("quelm", "EmailFrom", "Quelm <station@example.org>");
        st.Set("quelm", "EmailTo", "owner@example.org");
    }

    void Start() {
        st.Create();
        TQuelmForm& f = *st.form;
        feed = std::make_unique<CameraFeed>(std::array<TVideoCapture*, 2>{f.VideoCapture1, f.VideoCapture2});
        st.Show();
    }

    bool WaitForEntry(const QString& text, int n) {
        return WaitFor([&] { return st.Count(text) >= n; });
    }

    QStringList Snapshots() const { return QDir(records).entryList({"*.jpg"}, QDir::Files, QDir::Name); }

    quelm::test::RecordedMessages captureBoxes;
    std::unique_ptr<CameraFeed> feed;
    Station st;
    QString records;
};

TEST(MailStation, EveryAlertStartOfAMovingCameraSendsOneMailWithThatAlertsSnapshot) {
    SmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    MailStation m(server.port());
    REQUIRE_CAMERAS();
    m.Start();
    ASSERT_TRUE(m.WaitForEntry(kWatchOn, 1));
    for (int alert = 1; alert <= 2; ++alert) {
        SCOPED_TRACE(alert);
        ASSERT_TRUE(m.st.WaitForPicture());
        m.feed->SetMoving(1, true);
        ASSERT_TRUE(m.WaitForEntry(kStartRec, alert));
        m.feed->SetMoving(1, false);
        ASSERT_TRUE(m.WaitForEntry(kStopRec, alert));
        ASSERT_TRUE(m.WaitForEntry(kWatchOn, alert + 1)) << "the restore watches again";
        Spin(1100); // the next alert's record names get another second of the clock
    }
    m.st.form->WaitForSnapshots();
    const QStringList snapshots = m.Snapshots();
    ASSERT_EQ(snapshots.size(), 2);

    const auto sessions = server.WaitForSessions(2);
    ASSERT_EQ(sessions.size(), 2u) << "one mail per alert start";
    QStringList attached;
    for (const auto& s : sessions) {
        ASSERT_EQ(s.messages.size(), 1);
        const QJsonObject msg = s.messages.at(0).toObject();
        EXPECT_EQ(msg.value("subject").toString(), "Quelm - alert message");
        EXPECT_EQ(msg.value("to").toString(), "owner@example.org");
        EXPECT_TRUE(s.commands.contains("MAIL FROM: <station@example.org>"));
        const QJsonObject file = msg.value("parts").toArray().at(1).toObject();
        const QString name = file.value("filename").toString();
        attached << name;
        QFile jpeg(QDir(m.records).filePath(name));
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(QByteArray::fromBase64(file.value("bytes").toString().toLatin1()), jpeg.readAll());
    }
    attached.sort();
    EXPECT_EQ(attached, snapshots);
    for (const auto& l : m.st.log)
        EXPECT_NE(l.kind, 2) << l.text.toStdString();
}

TEST(MailStation, BothCamerasAlertingAtOnceSendTwoMailsEachWithItsOwnCamerasSnapshot) {
    SmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    MailStation m(server.port(), true);
    REQUIRE_CAMERAS();
    m.Start();
    TQuelmForm& f = *m.st.form;
    ASSERT_TRUE(m.WaitForEntry(kWatchOn, 2));
    ASSERT_TRUE(m.st.WaitForPicture(1) && m.st.WaitForPicture(2));
    f.Alerter1->DoAlert(true);
    f.Alerter2->DoAlert(true);
    const auto sessions = server.WaitForSessions(2);
    ASSERT_EQ(sessions.size(), 2u);
    f.WaitForSnapshots();
    QStringList attached;
    for (const auto& s : sessions) {
        const QJsonObject file = s.messages.at(0).toObject().value("parts").toArray().at(1).toObject();
        const QString name = file.value("filename").toString();
        attached << name.left(QStringLiteral("Warning_cam1").size());
        QFile jpeg(QDir(m.records).filePath(name));
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(QByteArray::fromBase64(file.value("bytes").toString().toLatin1()), jpeg.readAll());
    }
    attached.sort();
    EXPECT_EQ(attached, QStringList({"Warning_cam1", "Warning_cam2"}));
}

TEST(MailStation, AnAlertWithoutASnapshotSendsThePlainForm) {
    SmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    MailStation m(server.port());
    REQUIRE_CAMERAS();
    m.st.Set("quelm", "rtvideo", "0"); // no picture is ever shown, so none can be saved
    m.Start();
    ASSERT_TRUE(m.WaitForEntry(kWatchOn, 1));
    ASSERT_TRUE(m.st.WaitForPicture());
    m.st.form->Alerter1->DoAlert(true);
    const auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    const QJsonObject msg = sessions[0].messages.at(0).toObject();
    EXPECT_EQ(msg.value("content_type").toString(), "text/plain");
    EXPECT_EQ(msg.value("parts").toArray().size(), 1);
    EXPECT_TRUE(m.Snapshots().isEmpty());
}

TEST(MailStation, AFailedMailIsLoggedAndAWindowThatGoesFirstNeitherWaitsNorHearsFromTheThread) {
    SmtpServer server(QStringList{"--reject", "owner@example.org"});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    SmtpServer silent(QStringList{"--mode", "silent"});
    ASSERT_TRUE(silent.ok()) << silent.error().toStdString();
    {
        MailStation m(server.port());
        REQUIRE_CAMERAS();
        m.Start();
        TQuelmForm& f = *m.st.form;
        ASSERT_TRUE(m.WaitForEntry(kWatchOn, 1));
        ASSERT_TRUE(m.st.WaitForPicture());
        f.Alerter1->DoAlert(true);
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& l : m.st.log)
                if (l.kind == 2)
                    return true;
            return false;
        }));
        int errors = 0;
        for (const auto& l : m.st.log)
            if (l.kind == 2) {
                ++errors;
                EXPECT_TRUE(l.text.startsWith("Mail to owner@example.org not sent: "))
                    << l.text.toStdString();
                EXPECT_TRUE(l.text.contains("Recipient address rejected")) << l.text.toStdString();
            }
        EXPECT_EQ(errors, 1);
        // The entry went through the log window's entries too.
        m.st.logForm->Log().Flush();
        const LogGrid& grid = m.st.logForm->Log().Grid();
        EXPECT_TRUE(grid.Cell(4, grid.RowCount() - 1).contains("Recipient address rejected"));
    }
    {
        MailStation m(silent.port());
        REQUIRE_CAMERAS();
        m.Start();
        TQuelmForm& f = *m.st.form;
        // Longer than any close takes: a close that waited for the thread would end after its session.
        f.MailReplyTimeoutMs = 8000;
        ASSERT_TRUE(m.WaitForEntry(kWatchOn, 1));
        ASSERT_TRUE(m.st.WaitForPicture());
        f.Alerter1->DoAlert(true);
        Spin(200); // the thread is connected and waits for a greeting that never comes
        f.close();
        ASSERT_TRUE(WaitFor([&] { return f.CloseSequenceDone(); }));
        m.st.form.reset();
        m.st.logForm.reset();
        EXPECT_TRUE(silent.Sessions().empty()) << "the close waited for the mail thread";
    }
    // The thread gives up after its limit; its entry finds no window and nothing breaks.
    ASSERT_EQ(silent.WaitForSessions(1).size(), 1u);
    Spin(500);
}

} // namespace
