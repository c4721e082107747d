#pragma once
// The PDU of one SMS-SUBMIT as a GSM modem takes it after "AT+CMGS=": the destination address field and
// the user data in UCS2 or in the GSM 7-bit default alphabet, written as uppercase hexadecimal text.
#include <QByteArray>
#include <QString>

#include <optional>

namespace quelm {

// The alphabet of the messages.
enum class TSMSLang : unsigned char {
    slRU = 0, // UCS2 (data coding scheme 08), for Cyrillic text
    slEN = 1, // GSM 7-bit default alphabet (data coding scheme 00), for Latin text
};

// The most characters one message holds: the user data length is one octet and a message carries
// 140 octets, that is 70 UCS2 characters or 160 septets.
inline constexpr int kMaxUcs2Chars = 70;
inline constexpr int kMaxSeptets = 160;

// Whether the number is 11 digits, optionally preceded by "+": the only numbers the address field holds.
bool SmsNumberValid(const QString& number);

// The destination address field of an 11-digit number ("+" allowed in front): "0B", "91" (international,
// telephone numbering plan) and the digits in swapped pairs, the last pair "F" and the 11th digit.
// Empty when the number is not valid.
QByteArray SmsAddressField(const QString& number);

// The user data of a text and its length as the length octet gives it.
struct SmsUserData {
    QByteArray hex;   // uppercase hex digit pairs
    int length = 0;   // UCS2: octets; 7-bit: septets
    bool cut = false; // the text did not fit one message and was cut at its end
};

// UCS2, high octet first, each character as its Unicode code. A text longer than 70 characters is cut;
// a surrogate pair is never split.
SmsUserData SmsUserDataUcs2(const QString& text);

// The GSM 7-bit default alphabet, packed least significant bits first. ASCII characters keep their codes
// except those the alphabet places elsewhere: "@" 00, "$" 02, "_" 11, and "^{}\[~]|" through the
// extension table's escape 1B (two septets each). Line feed and carriage return keep their codes, a tab
// is sent as a space and "`" as "'"; the other control codes, DEL and characters beyond ASCII are skipped.
// A text longer than 160 septets is cut; an escape is never parted from its character.
SmsUserData SmsUserDataGsm7(const QString& text);

// One message ready for the modem.
struct SmsPdu {
    QByteArray pdu;     // the PDU as hex text, the SMSC length octet "00" first
    int tpduLength = 0; // the octets after the SMSC length octet: the number "AT+CMGS=" takes
    bool cut = false;   // the text was cut to fit one message
};

// The PDU of a message to `number` in the given alphabet: "0011FF", the address field, "00", "08" or
// "00", "FF", the user data length and the user data. Nothing when the number is not valid.
std::optional<SmsPdu> BuildSmsPdu(const QString& number, const QString& text, TSMSLang lang);

} // namespace quelm
