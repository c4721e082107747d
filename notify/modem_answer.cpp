/*
 * Collects modem characters into lines and, at each CR or LF, returns the line stripped of blanks
 * and leading '>' prompts when it is OK or an error answer, else empty.
 */
#include "notify/modem_answer.h"

namespace quelm {

bool ModemAnswerReader::IsError(const QByteArray& answer) {
    return answer == "ERROR" || answer.startsWith("+CMS ERROR:") || answer.startsWith("+CME ERROR:");
}

QByteArray ModemAnswerReader::TakeChar(char c) {
    if (c != '\r' && c != '\n') {
        if (line_.size() >= kMaxLine)
            line_.clear();
        line_.append(c);
        return {};
    }
    QByteArray line = line_.trimmed();
    line_.clear();
    while (line.startsWith('>'))
        line = line.mid(1).trimmed();
    return line == "OK" || IsError(line) ? line : QByteArray();
}

} // namespace quelm
