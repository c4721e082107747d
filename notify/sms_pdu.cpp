/*
 * Builds the hex text of one SMS-SUBMIT PDU. SmsAddressField checks and encodes the number, and
 * one of the two user-data encoders turns the text into hex octets plus the length octet's value.
 * BuildSmsPdu joins the fixed header fields, the address, the coding scheme and the user data.
 * Both encoders stop at the one-message limit and report the cut instead of failing.
 */
#include "notify/sms_pdu.h"

#include <cstdint>
#include <vector>

namespace quelm {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// Writes the low eight bits of value as two uppercase hex digits, high nibble first, so 0x1B gives
// "1B".
void AppendHexOctet(QByteArray& out, unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(value >> 4) & 0xF]);
    out.append(digits[value & 0xF]);
}

// The septets of one ASCII character in the default alphabet: its code, a code of its own, or the
// escape followed by the extension table's code. Empty for characters that are not sent.
std::vector<std::uint8_t> Septets(char16_t c) {
    switch (c) {
    case u'@':
        return {0x00};
    case u'$':
        return {0x02};
    case u'_':
        return {0x11};
    case u'^':
        return {kEscape, 0x14};
    case u'{':
        return {kEscape, 0x28};
    case u'}':
        return {kEscape, 0x29};
    case u'\\':
        return {kEscape, 0x2F};
    case u'[':
        return {kEscape, 0x3C};
    case u'~':
        return {kEscape, 0x3D};
    case u']':
        return {kEscape, 0x3E};
    case u'|':
        return {kEscape, 0x40};
    case u'\t':
        return {0x20};
    case u'`':
        return {0x27};
    case u'\n':
    case u'\r':
        return {static_cast<std::uint8_t>(c)};
    default:
        // The alphabet has letters where ASCII has its other control codes and DEL.
        if (c < 0x20 || c >= 0x7F)
            return {};
        return {static_cast<std::uint8_t>(c)};
    }
}

} // namespace

bool SmsNumberValid(const QString& number) {
    // Only a leading "+" is skipped. A "+" anywhere else fails the digit test below.
    const QStringView digits = number.startsWith(QLatin1Char('+')) ? QStringView(number).mid(1) : number;
    if (digits.size() != 11)
        return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QByteArray SmsAddressField(const QString& number) {
    if (!SmsNumberValid(number))
        return {};
    QByteArray digits = (number.startsWith(QLatin1Char('+')) ? number.mid(1) : number).toLatin1();
    digits.append('F');
    QByteArray out("0B91");
    // The appended "F" turns the 11 digits into 12, so the loop swaps six pairs. For example,
    // "12345678901" gives "0B91" followed by "214365870 9F1" without the space.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        out.append(digits[i + 1]);
        out.append(digits[i]);
    }
    return out;
}

SmsUserData SmsUserDataUcs2(const QString& text) {
    SmsUserData out;
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one counts as two units and is kept or dropped as a
        // whole. A lone surrogate counts as one unit.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const int units = pair ? 2 : 1;
        if (chars + units > kMaxUcs2Chars) {
            out.cut = true;
            break;
        }
        for (int u = 0; u < units; ++u) {
            const char16_t code = text[i + u].unicode();
            AppendHexOctet(out.hex, code >> 8);
            AppendHexOctet(out.hex, code & 0xFF);
        }
        chars += units;
        i += units - 1;
    }
    // The length octet counts octets, two per unit. For example, "Ab" gives "00410062" and length
    // 4.
    out.length = chars * 2;
    return out;
}

SmsUserData SmsUserDataGsm7(const QString& text) {
    SmsUserData out;
    std::vector<std::uint8_t> septets;
    for (const QChar c : text) {
        const std::vector<std::uint8_t> s = Septets(c.unicode());
        // The check comes before appending, so an escape pair that would pass 160 septets is
        // dropped whole, and the rest of the text with it.
        if (septets.size() + s.size() > static_cast<std::size_t>(kMaxSeptets)) {
            out.cut = true;
            break;
        }
        septets.insert(septets.end(), s.begin(), s.end());
    }
    // Seven bits per septet, least significant first: each octet takes the rest of the previous septet
    // and as many low bits of the next as fit.
    unsigned accumulator = 0;
    int bits = 0;
    for (const std::uint8_t s : septets) {
        // Worked for "hi" (septets 68 and 69). After 68, bits is 7. Then 69 shifted by 7 is
        // 0x3480: its low byte completes octet E8, and 0x34 carries over. The tail adds octet 34,
        // giving "E834" with length 2. Eight septets fill exactly seven octets, so 160 septets
        // fill 140.
        const unsigned shifted = static_cast<unsigned>(s) << bits;
        accumulator |= shifted & 0xFF;
        bits += 7;
        if (bits >= 8) {
            AppendHexOctet(out.hex, accumulator);
            bits -= 8;
            accumulator = (shifted >> 8) & 0xFF;
        }
    }
    // Writes the bits of a last, partly filled octet, with zeros above them.
    if (bits > 0)
        AppendHexOctet(out.hex, accumulator);
    out.length = static_cast<int>(septets.size());
    return out;
}

std::optional<SmsPdu> BuildSmsPdu(const QString& number, const QString& text, TSMSLang lang) {
    const QByteArray address = SmsAddressField(number);
    if (address.isEmpty())
        return std::nullopt;
    // Only slRU selects UCS2. Any other value uses the 7-bit alphabet.
    const bool ucs2 = lang == TSMSLang::slRU;
    const SmsUserData data = ucs2 ? SmsUserDataUcs2(text) : SmsUserDataGsm7(text);
    SmsPdu out;
    out.pdu = QByteArray("0011FF") + address + (ucs2 ? QByteArray("0008FF") : QByteArray("0000FF"));
    AppendHexOctet(out.pdu, static_cast<unsigned>(data.length));
    out.pdu += data.hex;
    // Two hex digits make one octet, minus the leading SMSC length octet. For "hi": 6+16+6+2+4 =
    // 34 digits, which is 17 octets, so tpduLength is 16.
    out.tpduLength = static_cast<int>(out.pdu.size() / 2 - 1);
    out.cut = data.cut;
    return out;
}

} // namespace quelm
