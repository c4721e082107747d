// The PDU encoders: the address field, UCS2 and 7-bit user data, the cut to one message, checked against
// known PDUs and read back by an independent decoder.
#include "gammu_decoder.h"

#include "notify/sms_pdu.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using quelm::BuildSmsPdu;
using quelm::SmsAddressField;
using quelm::TSMSLang;
using quelm::test::DecodedSms;
using quelm::test::DecodeWithGammu;
using quelm::test::EncodeWithGammu;

// The eleven-digit number that every case but one sends to, so each PDU starts with the same
// address field.
const QString kNumber = QStringLiteral("12345678901");
// The coding names the decoder reports: UCS2 is expected for slRU texts and the GSM 7-bit alphabet
// for slEN texts.
const QString kUcs2 = QStringLiteral("Unicode_No_Compression");
const QString kGsm7 = QStringLiteral("Default_No_Compression");

TEST(SmsAddress, ElevenDigitsWithOrWithoutPlusGiveTheSameFieldAndOthersNone) {
    EXPECT_EQ(SmsAddressField("+12345678901"), "0B912143658709F1");
    EXPECT_EQ(SmsAddressField("12345678901"), "0B912143658709F1");
    EXPECT_EQ(SmsAddressField("79001234567"), "0B919700214365F7");
    // Every other length, a lone plus, a plus anywhere but in front, a space or a letter gives an
    // empty field.
    for (const char* bad : {"", "+", "1234567890", "+1234567890", "123456789012", "+123456789012",
                            "1234567890a", "1234 567890", "++2345678901", "12345678901+"})
        EXPECT_EQ(SmsAddressField(QString::fromLatin1(bad)), QByteArray()) << bad;
    // A number without a field gives no PDU at all, so no bad number can reach the modem.
    EXPECT_FALSE(BuildSmsPdu("+1234567890", "x", TSMSLang::slEN).has_value());
}

struct PduCase {
    const char* name;
    QString number;
    QString text;
    TSMSLang lang;
    // When this is empty, only the head, the length octet and the user data size are checked
    // below.
    QByteArray pdu; // the whole PDU, or empty to check the fields below only
    // The value in the length octet. For 7-bit it counts septets, and an escaped character counts
    // as two, so "x[1]{2}\\~^|" has 11 characters and 8 escapes, giving 19. For UCS2 it counts
    // octets.
    int userDataLength;
    // The user data size in octets. For 7-bit this is the septets times seven, rounded up to whole
    // octets: 16 septets give 14 octets, 19 give 17, and 160 give 140.
    int userDataOctets;
    QString decoded; // what a phone shows
    // True only when the text did not fit one message and was shortened.
    bool cut = false;
};

std::vector<PduCase> Cases() {
    const QString cyr = QStringLiteral("Тревога! Движение в зоне");
    // In the cut cases, a unit that would overflow the limit is dropped whole. For example, 159
    // 'a' plus "[" needs 161 septets, so the escape and everything after it go. Likewise 69 'a'
    // plus an emoji needs 71 UCS2 units, so only the 69 letters stay, giving 138 octets.
    return {
        {"ucs2 worked example", kNumber, "Warning!!!", TSMSLang::slRU,
         "0011FF0B912143658709F10008FF14005700610072006E0069006E0067002100210021", 0x14, 20, "Warning!!!"},
        {"7-bit worked example", kNumber, "Warning message!", TSMSLang::slEN,
         "0011FF0B912143658709F10000FF10D7B0DC9D769F41EDF27C1E3E9743", 0x10, 14, "Warning message!"},
        {"plus in front", "+12345678901", "Warning!!!", TSMSLang::slRU,
         "0011FF0B912143658709F10008FF14005700610072006E0069006E0067002100210021", 0x14, 20, "Warning!!!"},
        {"eight characters fill seven octets", kNumber, "ABCDEFGH", TSMSLang::slEN,
         "0011FF0B912143658709F10000FF0841E19058341E91", 8, 7, "ABCDEFGH"},
        {"a last octet of zero bits is sent", kNumber, "Alarm 1", TSMSLang::slEN,
         "0011FF0B912143658709F10000FF07417658DE06C500", 7, 7, "Alarm 1"},
        {"non-ASCII skipped and not counted", kNumber, QStringLiteral("Tür offen"), TSMSLang::slEN,
         "0011FF0B912143658709F10000FF085439E86D3697DD", 8, 7, "Tr offen"},
        {"Cyrillic as UCS2", kNumber, QStringLiteral("Тревога!"), TSMSLang::slRU,
         "0011FF0B912143658709F10008FF100422044004350432043E043304300021", 16, 16,
         QStringLiteral("Тревога!")},
        {"Cyrillic letters of the whole alphabet", kNumber, QStringLiteral("АЯаяЁё№"), TSMSLang::slRU,
         "0011FF0B912143658709F10008FF0E0410042F0430044F040104512116", 14, 14, QStringLiteral("АЯаяЁё№")},
        {"characters placed elsewhere in the GSM alphabet", kNumber, "a@b$c_d", TSMSLang::slEN,
         "0011FF0B912143658709F10000FF07618058308E9001", 7, 7, "a@b$c_d"},
        {"the extension table", kNumber, "x[1]{2}\\~^|", TSMSLang::slEN, {}, 19, 17, "x[1]{2}\\~^|"},
        {"other punctuation as it stands",
         kNumber,
         "Cam 2: #5 (50%) \"ok\" & <go>? =*+,-./;'!",
         TSMSLang::slEN,
         {},
         39,
         35,
         "Cam 2: #5 (50%) \"ok\" & <go>? =*+,-./;'!"},
        {"line ends kept, tab and backtick replaced, other control codes and DEL skipped",
         kNumber,
         QStringLiteral("Cam\t1\r\n`on`\x01\x07\x1B\x7F!"),
         TSMSLang::slEN,
         {},
         12,
         11,
         "Cam 1\r\n'on'!"},
        {"empty text", kNumber, "", TSMSLang::slEN, "0011FF0B912143658709F10000FF00", 0, 0, ""},
        {"7-bit cut at 160",
         kNumber,
         QString(200, QLatin1Char('x')),
         TSMSLang::slEN,
         {},
         160,
         140,
         QString(160, QLatin1Char('x')),
         true},
        {"an escape never parted from its character",
         kNumber,
         QString(159, QLatin1Char('a')) + "[b",
         TSMSLang::slEN,
         {},
         159,
         140,
         QString(159, QLatin1Char('a')),
         true},
        {"UCS2 cut at 70",
         kNumber,
         cyr + cyr + cyr + cyr,
         TSMSLang::slRU,
         {},
         140,
         140,
         (cyr + cyr + cyr + cyr).left(70),
         true},
        {"a surrogate pair never split",
         kNumber,
         QString(69, QLatin1Char('a')) + QStringLiteral("😀"),
         TSMSLang::slRU,
         {},
         138,
         138,
         QString(69, QLatin1Char('a')),
         true},
        {"exactly one message is not cut",
         kNumber,
         QString(160, QLatin1Char('z')),
         TSMSLang::slEN,
         {},
         160,
         140,
         QString(160, QLatin1Char('z'))},
    };
}

TEST(SmsPdu, KnownTextsGiveTheirPdusAndTheDecoderReadsThemBack) {
    const std::vector<PduCase> cases = Cases();
    std::vector<QByteArray> pdus;
    for (const PduCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto built = BuildSmsPdu(c.number, c.text, c.lang);
        ASSERT_TRUE(built.has_value());
        if (!c.pdu.isEmpty()) {
            EXPECT_EQ(built->pdu, c.pdu);
        }
        // Octets 1 to 14 are fixed for the number and the alphabet; then the length and the data.
        const QByteArray head =
            QByteArray("0011FF0B912143658709F1") + (c.lang == TSMSLang::slRU ? "0008FF" : "0000FF");
        // The head is 14 octets, 28 hex characters, and is the same for every case of one
        // alphabet.
        EXPECT_TRUE(built->pdu.startsWith(head)) << built->pdu.constData();
        // The two hex characters right after the head, read in base 16, must equal the expected
        // user data length.
        EXPECT_EQ(built->pdu.mid(head.size(), 2).toInt(nullptr, 16), c.userDataLength);
        EXPECT_EQ(built->pdu.size() - head.size() - 2, 2 * c.userDataOctets);
        // The count excludes the first octet. For example, the UCS2 worked example has 70 hex
        // characters, which is 35 octets, so 34 is expected. The 7-bit one has 58 characters, so
        // 28 is expected.
        EXPECT_EQ(built->tpduLength, built->pdu.size() / 2 - 1);
        // The hex must be upper case throughout.
        EXPECT_EQ(built->pdu, built->pdu.toUpper());
        EXPECT_EQ(built->cut, c.cut);
        pdus.push_back(built->pdu);
    }
    EXPECT_EQ(BuildSmsPdu(kNumber, "Warning!!!", TSMSLang::slRU)->tpduLength, 34);
    EXPECT_EQ(BuildSmsPdu(kNumber, "Warning message!", TSMSLang::slEN)->tpduLength, 28);

    // All PDUs go to the decoder in one call, and its results are matched to the cases by
    // position.
    const std::vector<DecodedSms> decoded = DecodeWithGammu(pdus);
    ASSERT_EQ(decoded.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const DecodedSms& d = decoded[i];
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_EQ(d.number, "+12345678901");
        EXPECT_EQ(d.coding, cases[i].lang == TSMSLang::slRU ? kUcs2 : kGsm7);
        // The decoder reads as many characters as the length gives septets, so after escapes it returns
        // stray characters past the text's end; its own encoder (below) settles those cases.
        const bool escapes =
            cases[i].lang == TSMSLang::slEN && cases[i].decoded.contains(QRegularExpression("[][{}\\\\~^|]"));
        EXPECT_EQ(escapes ? d.text.left(cases[i].decoded.size()) : d.text, cases[i].decoded);

        // The decoder's own encoder gives the same length and user data for the text that was sent.
        if (cases[i].decoded.isEmpty() || cases[i].cut)
            continue; // an empty text encodes differently there; a cut text is not the text given
        // This is filled by the encoder call and printed only when that call returns nothing.
        QString error;
        const QByteArray theirs = EncodeWithGammu(cases[i].decoded, cases[i].lang == TSMSLang::slRU, &error);
        ASSERT_FALSE(theirs.isEmpty()) << error.toStdString();
        // Skipping the 28-character head leaves the length octet and the user data, which must
        // match the other encoder's output exactly.
        EXPECT_EQ(pdus[i].mid(28), theirs);
    }
}

} // namespace
