// Feeds arbitrary bytes as what a mail server sends to the SMTP client's reply reader, line by line as
// the socket gives them, reply after reply until one is malformed. A complete reply has a code from 100
// to 599 that its last line starts with, continuation lines before that last line only, and lines free
// of line ends; bytes without a line end are given up on only beyond the longest line.
#include "fuzz/fuzz_check.h"
#include "notify/smtp_reply.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

using quelm::fuzz::Check;

using quelm::SmtpReplyReader;

void CheckReply(const quelm::SmtpReply& reply) {
    Check(reply.code >= 100 && reply.code <= 599, "a code from 100 to 599");
    Check(!reply.lines.isEmpty(), "a reply has a line");
    for (qsizetype i = 0; i < reply.lines.size(); ++i) {
        const QString& line = reply.lines[i];
        Check(!line.contains(QLatin1Char('\n')) && !line.endsWith(QLatin1Char('\r')), "no line end kept");
        Check(line.size() >= 3, "three digits");
        for (qsizetype d = 0; d < 3; ++d)
            Check(line[d] >= QLatin1Char('0') && line[d] <= QLatin1Char('9'), "a line starts with digits");
        const bool last = i + 1 == reply.lines.size();
        Check(last ? line.size() == 3 || line[3] == QLatin1Char(' ') : line[3] == QLatin1Char('-'),
              "continuation lines before the last line only");
    }
    Check(reply.lines.back().left(3) == QString::number(reply.code), "the code is the last line's");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SmtpReplyReader reader;
    qsizetype lines = 0;
    for (;;) {
        const qsizetype newline = bytes.indexOf('\n');
        if (newline < 0) {
            // The rest waits for a line end that has not come; the client gives up only on a long one.
            Check(SmtpReplyReader::EndlessLine(bytes.size()) ==
                      (bytes.size() > SmtpReplyReader::kLongestLine),
                  "bytes without a line end given up on beyond the longest line");
            return 0;
        }
        const QByteArray line = bytes.left(newline + 1);
        bytes.remove(0, newline + 1);
        ++lines;
        switch (reader.TakeLine(line)) {
        case SmtpReplyReader::Status::Complete:
            CheckReply(reader.Reply());
            Check(reader.Reply().lines.size() <= lines, "no more lines than were read");
            reader = SmtpReplyReader();
            lines = 0;
            break;
        case SmtpReplyReader::Status::Malformed:
            Check(!reader.BadLine().contains(QLatin1Char('\n')), "the bad line without its line end");
            return 0;
        case SmtpReplyReader::Status::NeedMore:
            Check(reader.Reply().lines.size() == lines, "every line so far kept");
            break;
        }
    }
}
