#pragma once
// A blocking SMTP client for one dialogue on the calling thread (the mail thread): connect with the
// greeting and EHLO/HELO (and STARTTLS or implicit TLS when asked), send one message (authentication,
// RSET, envelope, DATA) and QUIT. Every wait is bounded. Failures are thrown as SmtpError, whose text
// names what failed and where.
#include "notify/mail_message.h"
#include "notify/smtp_reply.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <memory>

class QTcpSocket;

namespace quelm {

class SmtpError {
public:
    explicit SmtpError(QString text)
        : text_(std::move(text)) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// The connection's protection: 0 none, 1 STARTTLS after EHLO, 2 TLS from the first byte.
enum class MailSecurity { None = 0, StartTls = 1, ImplicitTls = 2 };

inline constexpr int kMailConnectTimeoutMs = 30000;
inline constexpr int kMailReplyTimeoutMs = 60000;

class SmtpClient {
public:
    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    QString Host; // a name or an address; Connect drops blanks around it
    quint16 Port = 25;
    QString UserName; // empty: no authentication
    QString Password;
    MailSecurity Security = MailSecurity::None;
    int ConnectTimeoutMs = kMailConnectTimeoutMs; // for the TCP connection (every address tried)
    int ReplyTimeoutMs = kMailReplyTimeoutMs;     // for each reply, each write and the TLS handshake
    // Certificates trusted beside the system's store, for this client only.
    QList<QSslCertificate> ExtraCaCertificates;
    // The name given in EHLO and HELO; the local host name by default.
    QString HelloName;

    // Opens the connection, reads the greeting (220) and says hello; with STARTTLS or implicit TLS the
    // connection is encrypted and the server's certificate checked against the host name.
    void Connect();
    // Authentication when a user name is set and the server offers LOGIN (or PLAIN), RSET, the envelope
    // and the message (dot-stuffed here). A rejected envelope or message is followed by RSET.
    void Send(const MailAddress& from, const MailAddress& to, const QByteArray& message);
    // QUIT when the connection is still open, then closes it. Never throws.
    void Disconnect();

    bool Connected() const;
    // The capability lines of the last EHLO reply (empty after HELO).
    const QStringList& Capabilities() const { return capabilities_; }

private:
    using Reply = SmtpReply;

    QString Where() const;
    void Command(const QByteArray& line, const QString& step);
    void Write(const QByteArray& bytes, const QString& step);
    Reply ReadReply(const QString& step);
    [[noreturn]] void Refused(const QString& what, const Reply& reply);
    [[noreturn]] void ConnectionLost(const QString& step, bool timedOut);
    void Hello();
    void StartEncryption(const QString& step);
    void Authenticate();
    bool OffersAuth(const QString& mechanism) const;
    bool Offers(const QString& keyword) const;
    // A reply of the envelope or data steps that is not the expected one: RSET, then the error.
    void ExpectOrReset(const Reply& reply, std::initializer_list<int> codes, const QString& what);

    std::unique_ptr<QTcpSocket> socket_;
    QStringList capabilities_;
};

} // namespace quelm
