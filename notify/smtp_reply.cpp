/*
 * Parses one reply line at a time into a growing reply. The line is checked for a three-digit code
 * from 100 to 599 and a space or "-" separator. A line that breaks these rules is kept aside for
 * the error message.
 */
#include "notify/smtp_reply.h"

namespace quelm {

SmtpReplyReader::Status SmtpReplyReader::TakeLine(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    bool ok = false;
    const int code = text.left(3).toInt(&ok);
    if (!ok || code < 100 || code > 599 ||
        (text.size() > 3 && text[3] != QLatin1Char(' ') && text[3] != QLatin1Char('-'))) {
        badLine_ = text;
        return Status::Malformed;
    }
    reply_.code = code;
    reply_.lines.push_back(text);
    return text.size() <= 3 || text[3] == QLatin1Char(' ') ? Status::Complete : Status::NeedMore;
}

} // namespace quelm
