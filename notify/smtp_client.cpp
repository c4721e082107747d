/*
 * Drives a blocking SMTP dialogue over one owned socket. Connect resolves the host, tries each
 * address under one shared deadline, optionally starts TLS, then reads the greeting and records
 * the EHLO capabilities. Send relies on that open connection and those capabilities: it
 * authenticates, resets, sends the envelope and the data. Disconnect ends the dialogue. All I/O
 * goes through Command, Write and ReadReply, which bound each wait by ReplyTimeoutMs. Every
 * failure becomes an SmtpError built by Refused or ConnectionLost, whose texts start with Where().
 */
#include "notify/smtp_client.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace quelm {

namespace {

QString Seconds(int ms) {
    // Rounds up to whole seconds, so 1500 gives "2 s" and 60000 gives "60 s".
    return QStringLiteral("%1 s").arg((ms + 999) / 1000);
}

// Base64 of a user name or password: its characters as single bytes, or UTF-8 when one does not fit.
QByteArray Credential(const QString& text) {
    // For example, "é" (0xE9) stays the single byte E9, while any character above 0xFF switches
    // the whole text to UTF-8.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    return text.toLatin1();
}

} // namespace

SmtpClient::SmtpClient() = default;

SmtpClient::~SmtpClient() {
    // Drops the connection without QUIT. A polite close is Disconnect's job.
    if (socket_)
        socket_->abort();
}

bool SmtpClient::Connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

QString SmtpClient::Where() const {
    return QStringLiteral("%1:%2").arg(Host).arg(Port);
}

void SmtpClient::Connect() {
    Host = Host.trimmed(); // blanks typed around the name; the lookup, messages and TLS use the name
    if (Host.isEmpty())
        throw SmtpError(QStringLiteral("no mail server is set"));
    QList<QHostAddress> addresses;
    QHostAddress literal;
    // An address literal skips the name lookup.
    if (literal.setAddress(Host)) {
        addresses.push_back(literal);
    } else {
        const QHostInfo info = QHostInfo::fromName(Host);
        addresses = info.addresses();
        if (info.error() != QHostInfo::NoError || addresses.isEmpty())
            throw SmtpError(
                QStringLiteral("the mail server %1 cannot be found (%2)").arg(Host, info.errorString()));
    }

    // Every address of the name in turn, within one time limit.
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    QString failure;
    for (const QHostAddress& address : addresses) {
        if (Security == MailSecurity::None)
            socket_ = std::make_unique<QTcpSocket>();
        else
            socket_ = std::make_unique<QSslSocket>();
        socket_->connectToHost(address, Port);
        // The wait is never less than 1 ms, even when the shared deadline has nearly run out.
        if (socket_->waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        switch (socket_->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            failure = QStringLiteral("connection refused by %1").arg(Where());
            break;
        case QAbstractSocket::SocketTimeoutError:
            failure = QStringLiteral("no connection to %1 within %2").arg(Where(), Seconds(ConnectTimeoutMs));
            break;
        default:
            failure = QStringLiteral("cannot connect to %1: %2").arg(Where(), socket_->errorString());
            break;
        }
        // Only a connected socket survives the loop. So after every address fails, socket_ is null
        // and failure holds the last address's reason.
        socket_.reset();
        if (deadline.hasExpired())
            break;
    }
    if (!socket_)
        throw SmtpError(failure);

    // Implicit TLS must be encrypted before the greeting is read, because the server's first bytes
    // already come through TLS.
    if (Security == MailSecurity::ImplicitTls)
        StartEncryption(QStringLiteral("the TLS handshake"));
    const Reply greeting = ReadReply(QStringLiteral("the greeting"));
    if (greeting.code != 220)
        Refused(QStringLiteral("the connection"), greeting);
    Hello();
    if (Security == MailSecurity::StartTls) {
        if (!Offers(QStringLiteral("STARTTLS")))
            throw SmtpError(QStringLiteral("%1 does not offer STARTTLS").arg(Where()));
        Command("STARTTLS", QStringLiteral("STARTTLS"));
        const Reply ready = ReadReply(QStringLiteral("STARTTLS"));
        if (ready.code != 220)
            Refused(QStringLiteral("STARTTLS"), ready);
        StartEncryption(QStringLiteral("the TLS handshake after STARTTLS"));
        Hello(); // the capabilities may differ once encrypted
    }
}

void SmtpClient::StartEncryption(const QString& step) {
    // This cast holds only because Connect creates a QSslSocket whenever Security is not None, and
    // it is the only caller.
    auto* ssl = static_cast<QSslSocket*>(socket_.get());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!ExtraCaCertificates.isEmpty())
        config.addCaCertificates(ExtraCaCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl->setSslConfiguration(config);
    // The certificate is checked against the configured name, even when the connection went to one
    // of its resolved addresses.
    ssl->setPeerVerifyName(Host);
    ssl->startClientEncryption();
    if (ssl->waitForEncrypted(ReplyTimeoutMs))
        return;
    // Certificate errors are reported first. Then a timeout is reported as no answer within
    // ReplyTimeoutMs. Any other failure uses the socket's own error text.
    const QList<QSslError> errors = ssl->sslHandshakeErrors();
    if (!errors.isEmpty()) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts.push_back(e.errorString());
        texts.removeDuplicates();
        throw SmtpError(QStringLiteral("the certificate of %1 was not accepted: %2")
                            .arg(Where(), texts.join(QStringLiteral("; "))));
    }
    if (ssl->error() == QAbstractSocket::SocketTimeoutError)
        ConnectionLost(step, true);
    throw SmtpError(QStringLiteral("%1 with %2 failed: %3").arg(step, Where(), ssl->errorString()));
}

void SmtpClient::Hello() {
    QString name = HelloName.isEmpty() ? QHostInfo::localHostName() : HelloName;
    if (name.isEmpty())
        name = QStringLiteral("localhost");
    // Cleared before EHLO, so capabilities_ stays empty after a HELO fallback.
    capabilities_.clear();
    Command("EHLO " + name.toUtf8(), QStringLiteral("EHLO"));
    const Reply ehlo = ReadReply(QStringLiteral("EHLO"));
    if (ehlo.code == 250) {
        for (qsizetype i = 1; i < ehlo.lines.size(); ++i)
            capabilities_.push_back(ehlo.lines[i].mid(4).trimmed());
        return;
    }
    // A server that refuses EHLO gets HELO, and then no extensions are known.
    Command("HELO " + name.toUtf8(), QStringLiteral("HELO"));
    const Reply helo = ReadReply(QStringLiteral("HELO"));
    if (helo.code != 250)
        Refused(QStringLiteral("HELO"), helo);
}

bool SmtpClient::Offers(const QString& keyword) const {
    for (const QString& line : capabilities_)
        if (line.section(QLatin1Char(' '), 0, 0).compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool SmtpClient::OffersAuth(const QString& mechanism) const {
    for (const QString& line : capabilities_) {
        // "AUTH LOGIN PLAIN", and the older "AUTH=LOGIN" form.
        const QString upper = line.toUpper();
        // The size check guards the index. The separator check keeps a word that merely starts
        // with "AUTH" from matching.
        if (!upper.startsWith(QStringLiteral("AUTH")) || upper.size() < 5 ||
            (upper[4] != QLatin1Char(' ') && upper[4] != QLatin1Char('=')))
            continue;
        // "AUTH LOGIN PLAIN" yields LOGIN and PLAIN, and "AUTH=LOGIN" yields LOGIN.
        const QStringList words =
            upper.mid(5).split(QRegularExpression(QStringLiteral("[ =]")), Qt::SkipEmptyParts);
        if (words.contains(mechanism.toUpper()))
            return true;
    }
    return false;
}

void SmtpClient::Authenticate() {
    if (UserName.isEmpty())
        return;
    const QString what = QStringLiteral("the user name and password");
    // LOGIN is preferred when both are offered. Each step expects 334 to continue, and the last
    // step expects 235 for success.
    if (OffersAuth(QStringLiteral("LOGIN"))) {
        Command("AUTH LOGIN", QStringLiteral("AUTH LOGIN"));
        Reply r = ReadReply(QStringLiteral("AUTH LOGIN"));
        if (r.code != 334)
            Refused(QStringLiteral("AUTH LOGIN"), r);
        Command(Credential(UserName).toBase64(), QStringLiteral("AUTH LOGIN"));
        r = ReadReply(QStringLiteral("AUTH LOGIN"));
        if (r.code != 334)
            Refused(what, r);
        Command(Credential(Password).toBase64(), QStringLiteral("AUTH LOGIN"));
        r = ReadReply(QStringLiteral("AUTH LOGIN"));
        if (r.code != 235)
            Refused(what, r);
        return;
    }
    if (OffersAuth(QStringLiteral("PLAIN"))) {
        // The token is an empty first field, NUL, user name, NUL, password, sent base64-encoded on
        // the command line.
        const QByteArray token = '\0' + Credential(UserName) + '\0' + Credential(Password);
        Command("AUTH PLAIN " + token.toBase64(), QStringLiteral("AUTH PLAIN"));
        const Reply r = ReadReply(QStringLiteral("AUTH PLAIN"));
        if (r.code != 235)
            Refused(what, r);
    }
    // Neither offered: the mail goes unauthenticated.
}

void SmtpClient::Send(const MailAddress& from, const MailAddress& to, const QByteArray& message) {
    // Send needs a Connect that succeeded, because Authenticate reads the EHLO capabilities.
    if (!Connected())
        ConnectionLost(QStringLiteral("the authentication"), false);
    Authenticate();
    Command("RSET", QStringLiteral("RSET"));
    ReadReply(QStringLiteral("RSET")); // any reply will do
    Command("MAIL FROM: <" + from.Address.toUtf8() + ">", QStringLiteral("MAIL FROM"));
    ExpectOrReset(ReadReply(QStringLiteral("MAIL FROM")), {250}, QStringLiteral("the sender"));
    Command("RCPT TO:<" + to.Address.toUtf8() + ">", QStringLiteral("RCPT TO"));
    ExpectOrReset(ReadReply(QStringLiteral("RCPT TO")), {250, 251}, QStringLiteral("the recipient"));
    Command("DATA", QStringLiteral("DATA"));
    ExpectOrReset(ReadReply(QStringLiteral("DATA")), {354}, QStringLiteral("DATA"));
    // The CR LF ensures that the closing dot stands on a line of its own. For example, "Hi" is
    // sent as "Hi\r\n.\r\n".
    QByteArray text = DotStuff(message);
    if (!text.endsWith("\r\n"))
        text += "\r\n";
    Write(text + ".\r\n", QStringLiteral("the message"));
    ExpectOrReset(ReadReply(QStringLiteral("the message")), {250}, QStringLiteral("the message"));
}

void SmtpClient::ExpectOrReset(const Reply& reply, std::initializer_list<int> codes, const QString& what) {
    for (const int c : codes)
        if (reply.code == c)
            return;
    // RSET errors are swallowed so that Refused below reports the original reply.
    try {
        Command("RSET", QStringLiteral("RSET"));
        ReadReply(QStringLiteral("RSET"));
    } catch (const SmtpError&) {
        // The refusal is what the caller learns; a failing RSET adds nothing.
    }
    Refused(what, reply);
}

void SmtpClient::Disconnect() {
    if (!socket_)
        return;
    // Every SmtpError is caught, so Disconnect does not throw; the socket is then aborted and
    // released either way.
    try {
        if (Connected()) {
            Command("QUIT", QStringLiteral("QUIT"));
            ReadReply(QStringLiteral("QUIT")); // 221 expected; the mail is sent or already reported
        }
    } catch (const SmtpError&) {
    }
    socket_->abort();
    socket_.reset();
}

void SmtpClient::Command(const QByteArray& line, const QString& step) {
    Write(line + "\r\n", step);
}

void SmtpClient::Write(const QByteArray& bytes, const QString& step) {
    if (!Connected())
        ConnectionLost(step, false);
    // A short write counts as a lost connection.
    if (socket_->write(bytes) != bytes.size())
        ConnectionLost(step, false);
    // Each wait gets the full ReplyTimeoutMs, so a large message may take longer in total.
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(ReplyTimeoutMs)) {
            if (socket_->error() == QAbstractSocket::SocketTimeoutError)
                throw SmtpError(QStringLiteral("%1 did not take %2 within %3")
                                    .arg(Where(), step, Seconds(ReplyTimeoutMs)));
            ConnectionLost(step, false);
        }
    }
}

SmtpClient::Reply SmtpClient::ReadReply(const QString& step) {
    SmtpReplyReader reader;
    // One deadline covers every line of the reply, not each line.
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    for (;;) {
        while (!socket_->canReadLine()) {
            // More than 64 KiB waiting without a line end cannot start a proper reply.
            if (SmtpReplyReader::EndlessLine(socket_->bytesAvailable()))
                throw SmtpError(QStringLiteral("%1 sent no proper answer to %2").arg(Where(), step));
            if (socket_->state() != QAbstractSocket::ConnectedState)
                ConnectionLost(step, false);
            if (deadline.hasExpired())
                ConnectionLost(step, true);
            if (!socket_->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))) &&
                !socket_->canReadLine()) {
                const bool timedOut = socket_->error() == QAbstractSocket::SocketTimeoutError;
                // A timeout before the deadline only retries the wait. Any other error, or a
                // timeout once the deadline has passed, ends the dialogue.
                if (!timedOut || deadline.hasExpired())
                    ConnectionLost(step, timedOut);
            }
        }
        // NeedMore keeps reading into the same reader until a line with a space, or with the code
        // alone, ends the reply.
        switch (reader.TakeLine(socket_->readLine())) {
        case SmtpReplyReader::Status::Complete:
            return reader.Reply();
        case SmtpReplyReader::Status::Malformed:
            throw SmtpError(QStringLiteral("%1 sent no proper answer to %2: %3")
                                .arg(Where(), step, reader.BadLine().left(200)));
        case SmtpReplyReader::Status::NeedMore:
            break;
        }
    }
}

void SmtpClient::Refused(const QString& what, const Reply& reply) {
    throw SmtpError(QStringLiteral("%1 refused %2: %3").arg(Where(), what, reply.Text()));
}

void SmtpClient::ConnectionLost(const QString& step, bool timedOut) {
    if (timedOut)
        throw SmtpError(
            QStringLiteral("%1 did not answer %2 within %3").arg(Where(), step, Seconds(ReplyTimeoutMs)));
    throw SmtpError(QStringLiteral("%1 closed the connection during %2").arg(Where(), step));
}

} // namespace quelm
