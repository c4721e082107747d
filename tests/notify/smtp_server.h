#pragma once
// The tests' SMTP server (smtp_server.py beside this file, on Debian's aiosmtpd) as a child process on
// a free loopback port, what it recorded per connection, and a certificate made for one test.
#include "support/event_wait.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QThread>
#include <vector>

namespace quelm::test {

inline QString TestsFolder() {
    return QStringLiteral(QUELM_TEST_SOURCE_DIR);
}

// One connection as the server saw it.
struct SmtpSession {
    QStringList commands; // the command lines, in order, message text left out
    QJsonArray messages;  // each parsed by Python's email package (see smtp_server.py)
};

class SmtpServer {
public:
    // Starts the server with these arguments (see smtp_server.py); ok() tells whether it listens.
    explicit SmtpServer(const QStringList& args = {}) {
        record_ = dir_.file(QStringLiteral("record.jsonl"));
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{TestsFolder() + QStringLiteral("/smtp_server.py"),
                                   QStringLiteral("--record"), record_} +
                           args);
        QElapsedTimer t;
        t.start();
        while (!process_.canReadLine() && t.elapsed() < kEventTimeoutMs &&
               process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(200);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT "))
            port_ = static_cast<quint16>(line.mid(5).toUInt());
        else
            error_ = QString::fromUtf8(line + process_.readAllStandardError());
    }
    ~SmtpServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    bool ok() const { return port_ != 0; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }

    // The sessions recorded so far (a session is recorded when its connection ends).
    std::vector<SmtpSession> Sessions() const {
        std::vector<SmtpSession> out;
        QFile f(record_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            SmtpSession s;
            for (const QJsonValue& c : o.value(QStringLiteral("commands")).toArray())
                s.commands.push_back(c.toString());
            s.messages = o.value(QStringLiteral("messages")).toArray();
            out.push_back(s);
        }
        return out;
    }

    // Waits (bounded) until n sessions are recorded.
    std::vector<SmtpSession> WaitForSessions(size_t n, int timeoutMs = kEventTimeoutMs) const {
        QElapsedTimer t;
        t.start();
        std::vector<SmtpSession> s = Sessions();
        while (s.size() < n && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
            s = Sessions();
        }
        return s;
    }

private:
    TempDir dir_;
    QString record_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

// A self-signed certificate for "localhost", made with openssl in a temporary folder.
class TestCertificate {
public:
    TestCertificate() {
        cert_ = dir_.file(QStringLiteral("cert.pem"));
        key_ = dir_.file(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"), key_,
                       QStringLiteral("-out"), cert_});
        openssl.waitForFinished(30000);
        certificates_ = QSslCertificate::fromPath(cert_);
    }
    bool ok() const { return !certificates_.isEmpty(); }
    QString certFile() const { return cert_; }
    QString keyFile() const { return key_; }
    const QList<QSslCertificate>& certificates() const { return certificates_; }

private:
    TempDir dir_;
    QString cert_, key_;
    QList<QSslCertificate> certificates_;
};

} // namespace quelm::test
