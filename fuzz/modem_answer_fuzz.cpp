// Feeds arbitrary bytes as the modem's characters to the SMS dialogue's answer reader. The first byte
// picks how the characters arrive in pieces; the answers found do not depend on the pieces, nor on the
// dialogue dropping what follows an answer (as it does when an answer ends a message and the port is
// set up again). Every answer is a whole final answer without blanks, prompts or line ends, and the
// characters kept after the last line end stay within the longest line.
#include "fuzz/fuzz_check.h"
#include "notify/modem_answer.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace {

using quelm::fuzz::Check;

using quelm::ModemAnswerReader;

void CheckAnswer(const QByteArray& answer) {
    Check(answer == "OK" || ModemAnswerReader::IsError(answer), "a final answer");
    Check(answer == answer.trimmed() && !answer.startsWith('>'), "no blanks or prompt around an answer");
    Check(!answer.contains('\r') && !answer.contains('\n'), "no line end in an answer");
    Check(answer.size() <= ModemAnswerReader::kMaxLine, "an answer within the longest line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int piece = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    ModemAnswerReader whole;
    QList<QByteArray> wholeAnswers;
    whole.Take(bytes, [&](const QByteArray& answer) { wholeAnswers.append(answer); });
    Check(whole.Partial().size() <= ModemAnswerReader::kMaxLine, "what is kept within the longest line");
    Check(!whole.Partial().contains('\r') && !whole.Partial().contains('\n'), "what is kept has no line end");

    ModemAnswerReader pieces;
    QList<QByteArray> pieceAnswers;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        pieces.Take(bytes.mid(at, piece), [&](const QByteArray& answer) {
            pieceAnswers.append(answer);
            pieces.Clear();
        });
    Check(pieceAnswers == wholeAnswers, "the same answers in pieces, with a clear after each");
    Check(pieces.Partial() == whole.Partial(), "the same characters kept");

    for (const QByteArray& answer : wholeAnswers)
        CheckAnswer(answer);
    return 0;
}
