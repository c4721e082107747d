// The mail thread against a real SMTP server on loopback (aiosmtpd, started by the test): the dialogue
// line by line, the message as Python's email package reads it, authentication, STARTTLS and implicit
// TLS with a certificate trusted only here, the snapshot's pending commit, and every failure ending
// with one log entry and no hang.
#include "smtp_server.h"

#include "notify/mail_sender.h"
#include "records/log_link.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace quelm;
using quelm::test::SmtpServer;
using quelm::test::SmtpSession;
using quelm::test::TempDir;
using quelm::test::TestCertificate;
using quelm::test::WriteAll;

// The tests trim the decoded text part before comparing it, since the part's bytes carry a line
// end after this body.
const QString kBody = QStringLiteral("Quelm detected alert. See attached file.");

// The log entries a mail thread leaves, from any thread.
class LogRecorder {
public:
    // The link calls this lambda from the mail thread, so the mutex guards entries_. The lambda
    // captures this, so the recorder has to outlive every thread holding the link unless the link
    // is cut first, as the last test does.
    LogRecorder()
        : link(std::make_shared<LogLink>([this](const QString& text, std::uint8_t kind) {
            std::lock_guard<std::mutex> guard(lock_);
            entries_.push_back({text, kind});
        })) {}
    // A copy is returned under the lock, so callers can iterate it while threads go on logging.
    std::vector<std::pair<QString, int>> Entries() {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }
    QStringList Texts() {
        QStringList out;
        for (const auto& e : Entries())
            out << e.first;
        return out;
    }
    // Each job holds its own copy of this pointer, so use_count tells how many holders are still
    // alive.
    std::shared_ptr<LogLink> link;

private:
    std::mutex lock_;
    std::vector<std::pair<QString, int>> entries_;
};

QByteArray SnapshotBytes(int seed, int size = 5000) {
    // The bytes depend on seed and size, so two snapshots made with different seeds differ and a
    // swapped attachment is caught.
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 5)) & 0xFF);
    // The first two bytes are set to the JPEG start-of-image marker.
    b[0] = '\xFF';
    b[1] = '\xD8';
    return b;
}

// gtest builds a fresh fixture for each test, so every test starts with an empty directory and an
// empty log.
class MailThread : public ::testing::Test {
protected:
    // Ten-second limits keep a slow machine from failing the dialogue. Every job logs into the
    // fixture's recorder unless a test swaps in its own.
    MailJob Job(const SmtpServer& server) {
        MailJob job;
        job.Server = QStringLiteral("127.0.0.1");
        job.Port = server.port();
        job.From = QStringLiteral("Station <a@b>");
        job.To = QStringLiteral("c@d");
        job.ConnectTimeoutMs = 10000;
        job.ReplyTimeoutMs = 10000;
        job.Log = log.link;
        return job;
    }
    QString Snapshot(int camera, const QByteArray& bytes) {
        // The file name is the one the attachment's filename and name parameters are checked
        // against.
        const QString path = dir.file(QStringLiteral("Warning_cam%1_2012.12.26_101500.jpg").arg(camera));
        WriteAll(path, bytes);
        return path;
    }
    // The thread greets with the local host name, so the expected EHLO and HELO lines are built
    // the same way.
    static QString Ehlo() { return QStringLiteral("EHLO ") + QHostInfo::localHostName(); }
    static QJsonObject Part(const QJsonObject& message, int i) {
        return message.value(QStringLiteral("parts")).toArray().at(i).toObject();
    }
    // The server reports each part's decoded payload as base64 text in its JSON.
    static QByteArray PartBytes(const QJsonObject& part) {
        return QByteArray::fromBase64(part.value(QStringLiteral("bytes")).toString().toLatin1());
    }

    TempDir dir;
    LogRecorder log;
};

// ASSERT_TRUE returns from the enclosing function on failure, so this macro only fits in a test
// body. It declares the server in the caller's scope, and the server lives until that scope ends.
#define START_SERVER(name, ...)                                                                              \
    SmtpServer name{__VA_ARGS__};                                                                            \
    ASSERT_TRUE(name.ok()) << "the test SMTP server did not start: " << name.error().toStdString()

TEST_F(MailThread, TheServerReceivesThePartsDialogueAndTheMessageWithTheSnapshot) {
    START_SERVER(server, {"--auth", "user", "secret"});
    MailJob job = Job(server);
    job.UserName = "user";
    job.Password = "secret";
    const QByteArray jpeg = SnapshotBytes(1);
    job.SnapshotPath = Snapshot(1, jpeg);
    RunMailThread(job);
    EXPECT_TRUE(log.Entries().empty()) << log.Texts().join("\n").toStdString();

    const auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    // AUTH LOGIN sends the user name and the password as separate base64 lines. RSET comes before
    // MAIL FROM, and the envelope sender is the bare address taken from "Station <a@b>".
    EXPECT_EQ(sessions[0].commands, QStringList({Ehlo(), "AUTH LOGIN", "dXNlcg==", "c2VjcmV0", "RSET",
                                                 "MAIL FROM: <a@b>", "RCPT TO:<c@d>", "DATA", "QUIT"}));
    ASSERT_EQ(sessions[0].messages.size(), 1);
    const QJsonObject m = sessions[0].messages.at(0).toObject();
    EXPECT_EQ(m.value("subject").toString(), "Quelm - alert message");
    EXPECT_EQ(m.value("from").toString(), "Station <a@b>");
    EXPECT_EQ(m.value("to").toString(), "c@d");
    EXPECT_EQ(m.value("content_type").toString(), "multipart/mixed");
    EXPECT_TRUE(m.value("defects").toArray().isEmpty());
    ASSERT_EQ(m.value("parts").toArray().size(), 2);
    const QJsonObject text = Part(m, 0);
    EXPECT_EQ(text.value("content_type").toString(), "text/plain");
    EXPECT_EQ(text.value("disposition").toString(), "inline");
    EXPECT_EQ(QString::fromLatin1(PartBytes(text)).trimmed(), kBody);
    const QJsonObject file = Part(m, 1);
    EXPECT_EQ(file.value("content_type").toString(), "application/octet-stream");
    EXPECT_EQ(file.value("disposition").toString(), "attachment");
    EXPECT_EQ(file.value("filename").toString(), "Warning_cam1_2012.12.26_101500.jpg");
    EXPECT_EQ(file.value("name").toString(), "Warning_cam1_2012.12.26_101500.jpg");
    EXPECT_EQ(PartBytes(file), jpeg);
    const QString raw = m.value("raw").toString();
    // The Date header must match the RFC 5322 shape: day name, one- or two-digit day, month, year,
    // time and a signed four-digit offset.
    EXPECT_TRUE(raw.contains(
        QRegularExpression("\r\nDate: \\w{3}, \\d{1,2} \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n")));
    // No Message-Id or X-Mailer header is written.
    EXPECT_FALSE(raw.contains("Message-Id", Qt::CaseInsensitive));
    EXPECT_FALSE(raw.contains("X-Mailer", Qt::CaseInsensitive));
}

// No user name means no AUTH even though the server offers it. A snapshot path whose file does not
// exist gives the plain form, which has no MIME-Version header.
TEST_F(MailThread, WithoutAUserNameNoAuthIsSentAndAMissingSnapshotGivesThePlainForm) {
    START_SERVER(server, {"--auth", "user", "secret"});
    MailJob job = Job(server);
    job.From = QStringLiteral("a@b");
    job.SnapshotPath = dir.file("Warning_cam2_2012.12.26_101500.jpg"); // never written
    RunMailThread(job);
    EXPECT_TRUE(log.Entries().empty()) << log.Texts().join("\n").toStdString();
    const auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands,
              QStringList({Ehlo(), "RSET", "MAIL FROM: <a@b>", "RCPT TO:<c@d>", "DATA", "QUIT"}));
    const QJsonObject m = sessions[0].messages.at(0).toObject();
    EXPECT_EQ(m.value("content_type").toString(), "text/plain");
    EXPECT_EQ(m.value("subject").toString(), "Quelm - alert message");
    ASSERT_EQ(m.value("parts").toArray().size(), 1);
    EXPECT_EQ(QString::fromLatin1(PartBytes(Part(m, 0))).trimmed(), kBody);
    EXPECT_FALSE(m.value("raw").toString().contains("MIME-Version"));
}

// After the refused EHLO the thread falls back to HELO, which lists no extensions, so it sends no
// AUTH despite the credentials. The non-ASCII display name goes out as an encoded word that the
// server decodes back.
TEST_F(MailThread, AnEhloRefusedGetsHeloAndTheMailGoesWithoutAuthentication) {
    START_SERVER(server, {"--auth", "user", "secret", "--refuse-ehlo"});
    MailJob job = Job(server);
    job.From = QString::fromUtf8("Jürgen Müller <a@b>"); // an encoded word on the wire
    job.UserName = "user";
    job.Password = "secret";
    job.SnapshotPath = Snapshot(1, SnapshotBytes(2));
    RunMailThread(job);
    EXPECT_TRUE(log.Entries().empty()) << log.Texts().join("\n").toStdString();
    const auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands, QStringList({Ehlo(), "HELO " + QHostInfo::localHostName(), "RSET",
                                                 "MAIL FROM: <a@b>", "RCPT TO:<c@d>", "DATA", "QUIT"}));
    ASSERT_EQ(sessions[0].messages.size(), 1);
    const QJsonObject m = sessions[0].messages.at(0).toObject();
    EXPECT_EQ(m.value("from").toString(), QString::fromUtf8("Jürgen Müller <a@b>"));
    EXPECT_TRUE(m.value("raw").toString().startsWith("From: =?UTF-8?B?"));
}

// A refused recipient gives exactly one entry of kind 2 carrying the server's reply, then RSET and
// QUIT; DATA is never sent and no message arrives.
TEST_F(MailThread, ARejectedRecipientGivesOneEntryWithTheServersTextThenRsetAndQuit) {
    START_SERVER(server, {"--reject", "c@d"});
    MailJob job = Job(server);
    job.SnapshotPath = Snapshot(1, SnapshotBytes(3));
    RunMailThread(job);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, 2);
    EXPECT_TRUE(entries[0].first.startsWith("Mail to c@d not sent: ")) << entries[0].first.toStdString();
    EXPECT_TRUE(entries[0].first.contains("550 5.1.1 <c@d>: Recipient address rejected"))
        << entries[0].first.toStdString();
    const auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands,
              QStringList({Ehlo(), "RSET", "MAIL FROM: <a@b>", "RCPT TO:<c@d>", "RSET", "QUIT"}));
    EXPECT_TRUE(sessions[0].messages.isEmpty());
}

TEST_F(MailThread, AuthenticationWrongPasswordIsLoggedAndPlainIsUsedWhenLoginIsNotOffered) {
    {
        START_SERVER(server, {"--auth", "user", "secret"});
        MailJob job = Job(server);
        job.UserName = "user";
        job.Password = "wrong";
        RunMailThread(job);
        const QStringList texts = log.Texts();
        ASSERT_EQ(texts.size(), 1);
        // After the 535 reply the thread sends QUIT at once, with no RSET.
        EXPECT_TRUE(texts[0].contains("refused the user name and password: 535")) << texts[0].toStdString();
        const auto sessions = server.WaitForSessions(1);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].commands, QStringList({Ehlo(), "AUTH LOGIN", "dXNlcg==", "d3Jvbmc=", "QUIT"}));
    }
    {
        // Both blocks share the fixture's recorder, so a size still at 1 means this block logged
        // nothing.
        START_SERVER(server, {"--auth", "user", "secret", "--no-login"});
        MailJob job = Job(server);
        job.UserName = "user";
        job.Password = "secret";
        RunMailThread(job);
        EXPECT_EQ(log.Entries().size(), 1u) << "no new entry";
        const auto sessions = server.WaitForSessions(1);
        ASSERT_EQ(sessions.size(), 1u);
        // The AUTH PLAIN initial response is the base64 of a NUL, the user name, a NUL and the
        // password, sent on one line.
        EXPECT_EQ(sessions[0].commands.mid(0, 2), QStringList({Ehlo(), "AUTH PLAIN AHVzZXIAc2VjcmV0"}));
        EXPECT_EQ(sessions[0].messages.size(), 1);
    }
}

TEST_F(MailThread, TheSnapshotIsAttachedOnlyOnceItsCommitHasFinished) {
    START_SERVER(server);
    const QByteArray jpeg = SnapshotBytes(4, 40000);
    const QString path = dir.file("Warning_cam1_2012.12.26_101501.jpg");
    // A commit in progress: half the bytes are there when the thread starts.
    WriteAll(path, jpeg.left(20000));
    std::promise<bool> written;
    MailJob job = Job(server);
    job.SnapshotPath = path;
    job.SnapshotWritten = written.get_future().share();
    // StartMailThread returns while the thread runs, so the test can finish the file after it.
    ASSERT_TRUE(StartMailThread(job));
    // The sleep lets the thread get as far as the snapshot before the rest of the file is written.
    QThread::msleep(400);
    WriteAll(path, jpeg);
    written.set_value(true);
    auto sessions = server.WaitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    // The whole 40000 bytes arrive, so the thread waited on the future before reading the file.
    EXPECT_EQ(PartBytes(Part(sessions[0].messages.at(0).toObject(), 1)), jpeg);

    // A failed commit: the plain form, whatever lies under the name.
    std::promise<bool> failed;
    // The future is already false, so the complete file still on disk is ignored and the plain
    // form is sent without any log entry.
    failed.set_value(false);
    job.SnapshotWritten = failed.get_future().share();
    RunMailThread(job);
    sessions = server.WaitForSessions(2);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].messages.at(0).toObject().value("content_type").toString(), "text/plain");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MailThread, TwoThreadsAtOnceSendTwoMailsEachWithItsOwnSnapshot) {
    START_SERVER(server);
    const QByteArray one = SnapshotBytes(5), two = SnapshotBytes(6, 7000);
    MailJob job1 = Job(server), job2 = Job(server);
    job1.SnapshotPath = Snapshot(1, one);
    job2.SnapshotPath = Snapshot(2, two);
    ASSERT_TRUE(StartMailThread(job1));
    ASSERT_TRUE(StartMailThread(job2));
    // The sessions may arrive in either order, so the snapshots are matched by attachment name.
    const auto sessions = server.WaitForSessions(2);
    ASSERT_EQ(sessions.size(), 2u);
    QMap<QString, QByteArray> got;
    for (const SmtpSession& s : sessions) {
        const QJsonObject file = Part(s.messages.at(0).toObject(), 1);
        got[file.value("filename").toString()] = PartBytes(file);
    }
    EXPECT_EQ(got.value("Warning_cam1_2012.12.26_101500.jpg"), one);
    EXPECT_EQ(got.value("Warning_cam2_2012.12.26_101500.jpg"), two);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MailThread, StartTlsAndImplicitTlsWithACertificateTrustedOnlyHere) {
    TestCertificate cert;
    ASSERT_TRUE(cert.ok()) << "openssl made no certificate";
    const QStringList tlsFiles{"--cert", cert.certFile(), "--key", cert.keyFile()};
    {
        START_SERVER(server, QStringList{"--starttls", "--auth", "user", "secret"} + tlsFiles);
        MailJob job = Job(server);
        job.Server = "localhost";
        job.Security = MailSecurity::StartTls;
        job.ExtraCaCertificates = cert.certificates();
        job.UserName = "user";
        job.Password = "secret";
        job.SnapshotPath = Snapshot(1, SnapshotBytes(7));
        RunMailThread(job);
        EXPECT_TRUE(log.Entries().empty()) << log.Texts().join("\n").toStdString();
        const auto sessions = server.WaitForSessions(1);
        ASSERT_EQ(sessions.size(), 1u);
        // After STARTTLS the thread sends EHLO again and learns AUTH from the encrypted session's
        // answer.
        EXPECT_EQ(sessions[0].commands,
                  QStringList({Ehlo(), "STARTTLS", Ehlo(), "AUTH LOGIN", "dXNlcg==", "c2VjcmV0", "RSET",
                               "MAIL FROM: <a@b>", "RCPT TO:<c@d>", "DATA", "QUIT"}));
        ASSERT_EQ(sessions[0].messages.size(), 1);
        EXPECT_EQ(PartBytes(Part(sessions[0].messages.at(0).toObject(), 1)), SnapshotBytes(7));
    }
    {
        START_SERVER(server, QStringList{"--implicit-tls"} + tlsFiles);
        MailJob job = Job(server);
        job.Server = "localhost";
        job.Security = MailSecurity::ImplicitTls;
        job.ExtraCaCertificates = cert.certificates();
        RunMailThread(job);
        EXPECT_TRUE(log.Entries().empty()) << log.Texts().join("\n").toStdString();
        const auto sessions = server.WaitForSessions(1);
        ASSERT_EQ(sessions.size(), 1u);
        // With implicit TLS the connection is encrypted from the start, so EHLO is the first
        // command.
        EXPECT_EQ(sessions[0].commands.first(), Ehlo());
        EXPECT_EQ(sessions[0].messages.size(), 1);
    }
}

TEST_F(MailThread, TlsRefusalsEndTheMailWithOneEntryAndNothingIsSent) {
    TestCertificate cert;
    ASSERT_TRUE(cert.ok()) << "openssl made no certificate";
    const QStringList tlsFiles{"--cert", cert.certFile(), "--key", cert.keyFile()};
    struct Case {
        const char* what;
        QStringList serverArgs;
        QString host;
        MailSecurity security;
        bool trusted;
        QString expected;
    };
    const Case cases[] = {
        {"untrusted certificate", QStringList{"--starttls"} + tlsFiles, "localhost", MailSecurity::StartTls,
         false, "the certificate of localhost:%1 was not accepted"},
        {"host name not in the certificate", QStringList{"--starttls"} + tlsFiles, "127.0.0.1",
         MailSecurity::StartTls, true, "the certificate of 127.0.0.1:%1 was not accepted"},
        {"implicit TLS, untrusted", QStringList{"--implicit-tls"} + tlsFiles, "localhost",
         MailSecurity::ImplicitTls, false, "the certificate of localhost:%1 was not accepted"},
        {"no STARTTLS offered",
         {},
         "127.0.0.1",
         MailSecurity::StartTls,
         true,
         "127.0.0.1:%1 does not offer STARTTLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own recorder so that it counts exactly one entry.
        LogRecorder caseLog;
        START_SERVER(server, c.serverArgs);
        MailJob job = Job(server);
        job.Log = caseLog.link;
        job.Server = c.host;
        job.Security = c.security;
        // Without the extra CA the self-made certificate has no trusted issuer.
        if (c.trusted)
            job.ExtraCaCertificates = cert.certificates();
        RunMailThread(job);
        const QStringList texts = caseLog.Texts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QString(c.expected).arg(server.port()))) << texts[0].toStdString();
        // A handshake refused by the thread may leave no recorded session, so the loop checks only
        // the sessions that do arrive, with a 3 s wait.
        for (const SmtpSession& s : server.WaitForSessions(1, 3000)) {
            EXPECT_FALSE(s.commands.contains("DATA"));
            EXPECT_TRUE(s.messages.isEmpty());
        }
    }
}

// A port on loopback where nobody listens.
quint16 ClosedPort() {
    // Listening on port 0 takes a free port from the system, and closing it leaves that port with
    // no listener, so a connect to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(MailThread, ConnectionFaultsEachGiveOneEntryThatSaysWhatAndWhereWithoutAHang) {
    struct Case {
        const char* mode; // the scripted server's mode; null: no server
        QString host;
        QString expected; // %1: the port
    };
    // The ".invalid" top-level name is reserved and never resolves. The tab and blanks around "
    // localhost" must be trimmed before the name is looked up and reported.
    const Case cases[] = {
        {nullptr, "mail.invalid", "Mail to c@d not sent: the mail server mail.invalid cannot be found"},
        {nullptr, "127.0.0.1", "Mail to c@d not sent: connection refused by 127.0.0.1:%1."},
        {"silent", "127.0.0.1", "Mail to c@d not sent: 127.0.0.1:%1 did not answer the greeting within 4 s."},
        {"greeting-refused", "127.0.0.1",
         "Mail to c@d not sent: 127.0.0.1:%1 refused the connection: 554 5.3.2 service not available."},
        {"hello-refused", "127.0.0.1",
         "Mail to c@d not sent: 127.0.0.1:%1 refused HELO: 550 5.7.1 not welcome."},
        {"hello-refused", " localhost\t", // blanks around the name as typed in the options
         "Mail to c@d not sent: localhost:%1 refused HELO: 550 5.7.1 not welcome."},
        {"silent-after-data", "127.0.0.1",
         "Mail to c@d not sent: 127.0.0.1:%1 did not answer the message within 4 s."},
        {"drop-in-data", "127.0.0.1",
         "Mail to c@d not sent: 127.0.0.1:%1 closed the connection during the message."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : c.host.toStdString().c_str());
        LogRecorder caseLog;
        std::unique_ptr<SmtpServer> server;
        quint16 port = ClosedPort();
        if (c.mode) {
            server = std::make_unique<SmtpServer>(QStringList{"--mode", c.mode});
            ASSERT_TRUE(server->ok()) << server->error().toStdString();
            port = server->port();
        }
        MailJob job;
        job.Server = c.host;
        job.Port = port;
        job.From = "a@b";
        job.To = "c@d";
        // A 200000-byte attachment fills the socket buffers, so during DATA a server that goes
        // silent or drops the connection stops the thread's writes rather than letting them
        // finish.
        job.SnapshotPath = Snapshot(1, SnapshotBytes(8, 200000)); // larger than the socket buffers
        job.ConnectTimeoutMs = 5000;
        job.ReplyTimeoutMs = 4000; // the scripted server answers within it however loaded the machine
        job.Log = caseLog.link;
        QElapsedTimer t;
        t.start();
        RunMailThread(job);
        // The 30 s bound catches a thread that waits forever on a fault.
        EXPECT_LT(t.elapsed(), 30000);
        const auto entries = caseLog.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].second, 2);
        // replace is used rather than arg, because the first case has no %1 and arg would complain
        // about the missing placeholder. startsWith lets the entry carry more detail after the
        // expected text.
        const QString expected = QString(c.expected).replace("%1", QString::number(port));
        EXPECT_TRUE(entries[0].first.startsWith(expected))
            << entries[0].first.toStdString() << "\nexpected: " << expected.toStdString();
    }
}

TEST_F(MailThread, ACutLinkDropsTheEntryOfAThreadThatOutlivesItsOwner) {
    START_SERVER(server, {"--mode", "silent"});
    MailJob job = Job(server);
    // The 800 ms limit makes the thread give up soon on the silent server.
    job.ReplyTimeoutMs = 800;
    ASSERT_TRUE(StartMailThread(job));
    // Once the link is cut, any entry the thread logs later is dropped.
    log.link->Cut(); // the owner goes while the thread waits for the greeting
    // The test's own job holds a copy of the link, so releasing it leaves only the recorder and
    // the thread as holders.
    job.Log.reset();
    // The thread ends by itself after its limit, and its copy of the link with it; its entry goes nowhere.
    ASSERT_TRUE(quelm::test::WaitFor([&] { return log.link.use_count() == 1; }));
    EXPECT_EQ(server.WaitForSessions(1).size(), 1u);
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace
