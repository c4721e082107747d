#pragma once
// The modem's final answers in the characters it sends: lines end with CR or LF, blanks around a line
// are dropped, and so are the PDU prompts ('>') that lead it, since the prompt has no line end of its
// own. A final answer is "OK", "ERROR", "+CMS ERROR: n" or "+CME ERROR: n"; other lines (echoed commands,
// unsolicited results) are read past. No port here, so that the rules can be checked on bytes alone.
#include <QByteArray>

namespace quelm {

class ModemAnswerReader {
public:
    // A line longer than this without a line end is not an answer; what came before is dropped.
    static constexpr qsizetype kMaxLine = 512;

    // Reads the characters; onAnswer(const QByteArray& answer) is called for each final answer as its
    // line ends, in order. It may call Clear, which drops the characters read so far after that answer.
    template <typename OnAnswer>
    void Take(const QByteArray& data, OnAnswer&& onAnswer) {
        for (const char c : data)
            if (const QByteArray answer = TakeChar(c); !answer.isEmpty())
                onAnswer(answer);
    }

    // Forgets the characters after the last line end.
    void Clear() { line_.clear(); }
    // The characters after the last line end.
    const QByteArray& Partial() const { return line_; }

    static bool IsError(const QByteArray& answer);

private:
    // The final answer that c completes; empty when none.
    QByteArray TakeChar(char c);

    QByteArray line_;
};

} // namespace quelm
