#pragma once
// Reading SMTP replies from the lines a server sends: "ddd-text" continues a reply, "ddd text" (or the
// three digits alone) ends it; the code is a number from 100 to 599. No socket here: the client hands
// over each line as it arrives, so that the rules can be checked on bytes alone.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelm {

struct SmtpReply {
    int code = 0;
    QStringList lines; // as received, without CR LF
    QString Text() const { return lines.join(QStringLiteral(" / ")); }
};

class SmtpReplyReader {
public:
    // Bytes waiting without a line end beyond this are not SMTP: a reply line is never that long.
    static constexpr qint64 kLongestLine = 64 * 1024;

    enum class Status { NeedMore, Complete, Malformed };

    // Takes one line as a device's readLine gives it (up to and including its '\n', or the rest of the
    // bytes). Complete: Reply() holds the whole reply. Malformed: BadLine() holds the line, and the reply
    // cannot be read. Start a new reader for the next reply.
    Status TakeLine(QByteArray line);

    const SmtpReply& Reply() const { return reply_; }
    const QString& BadLine() const { return badLine_; }

    // Whether this many bytes waiting without a line end mean that no proper reply can follow.
    static bool EndlessLine(qint64 waitingBytes) { return waitingBytes > kLongestLine; }

private:
    SmtpReply reply_;
    QString badLine_;
};

} // namespace quelm
