// The alert message as text, without a socket: both forms line by line, the boundary, the encodings
// (quoted-printable, base64 lines, RFC 2047 words), addresses and dot-stuffing.
#include "notify/mail_message.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

// A fixed moment with a +04:00 offset, so the Date header comes out the same on any machine in any
// time zone; 26 Dec 2012 is a Wednesday, which the expected header spells as "Wed".
QDateTime Fixed() {
    return QDateTime(QDate(2012, 12, 26), QTime(10, 15, 0), QTimeZone(4 * 3600));
}

TEST(MailMessage, WithTheSnapshotTheTwoPartFormIsWrittenLineByLine) {
    MailContent c;
    c.From = "Station <a@b>";
    c.To = "c@d";
    c.Date = Fixed();
    c.Boundary = "0123456789=_abcdefghijABCDEFGHIJKL";
    c.AttachmentName = "Warning_cam1_2012.12.26_101500.jpg";
    c.Attachment = QByteArray(120, '\xAB'); // 57 + 57 + 6 bytes: two full lines and a short one
    // 120 bytes give 160 base64 characters: 57 bytes make 76 characters, so there are two full
    // lines of 76 and a last line of 8, which is how the expected text slices b64 at 0, 76 and
    // 152.
    const QByteArray b64 = c.Attachment.toBase64();
    // The whole message is compared byte for byte: the header order, CRLF on every line, the
    // preamble line, a blank line before each boundary and the closing boundary with two trailing
    // dashes all count.
    const QByteArray expected =
        "From: Station <a@b>\r\n"
        "Subject: Quelm - alert message\r\n"
        "To: c@d\r\n"
        "Content-Type: multipart/mixed; boundary=\"0123456789=_abcdefghijABCDEFGHIJKL\"\r\n"
        "MIME-Version: 1.0\r\n"
        "Date: Wed, 26 Dec 2012 10:15:00 +0400\r\n"
        "\r\n"
        "This is a multi-part message in MIME format\r\n"
        "\r\n"
        "--0123456789=_abcdefghijABCDEFGHIJKL\r\n"
        "Content-Type: text/plain\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "Content-Disposition: inline\r\n"
        "\r\n"
        "Quelm detected alert. See attached file.\r\n"
        "\r\n"
        "--0123456789=_abcdefghijABCDEFGHIJKL\r\n"
        "Content-Type: application/octet-stream;\r\n"
        "\tname=\"Warning_cam1_2012.12.26_101500.jpg\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n"
        "\tfilename=\"Warning_cam1_2012.12.26_101500.jpg\"\r\n"
        "\r\n" +
        b64.mid(0, 76) + "\r\n" + b64.mid(76, 76) + "\r\n" + b64.mid(152) +
        "\r\n"
        "\r\n"
        "--0123456789=_abcdefghijABCDEFGHIJKL--\r\n"
        "\r\n";
    EXPECT_EQ(BuildMailMessage(c), expected);
}

// Without an attachment there is no Content-Type or MIME-Version header, only From, Subject, To
// and Date before the blank line.
TEST(MailMessage, WithoutASnapshotThePlainFormHasFourHeadersAndTheBody) {
    MailContent c;
    c.From = "a@b";
    c.To = "Someone <c@d>";
    // An offset of -(5*3600 + 30*60) = -19800 seconds is written "-0530"; the day has no leading
    // zero ("1 Mar") but the time fields do ("07:05:09").
    c.Date = QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9), QTimeZone(-(5 * 3600 + 30 * 60)));
    EXPECT_EQ(BuildMailMessage(c), QByteArray("From: a@b\r\n"
                                              "Subject: Quelm - alert message\r\n"
                                              "To: Someone <c@d>\r\n"
                                              "Date: Sun, 1 Mar 2026 07:05:09 -0530\r\n"
                                              "\r\n"
                                              "Quelm detected alert. See attached file.\r\n"
                                              "\r\n"));
}

TEST(MailMessage, TheBoundaryIs34LettersAndDigitsWithOnePairReplacedAndDiffersEachTime) {
    // The letter-and-digit classes exclude '=' and '_', so a match allows exactly one "=_" pair
    // among 32 letters and digits.
    const QRegularExpression shape(QStringLiteral("^[0-9A-Za-z]*=_[0-9A-Za-z]*$"));
    QSet<QByteArray> seen;
    QSet<qsizetype> places;
    for (int i = 0; i < 200; ++i) {
        const QByteArray b = MakeBoundary();
        ASSERT_EQ(b.size(), 34) << b.constData();
        ASSERT_TRUE(shape.match(QString::fromLatin1(b)).hasMatch()) << b.constData();
        seen.insert(b);
        places.insert(b.indexOf("=_"));
    }
    // All 200 boundaries must be distinct.
    EXPECT_EQ(seen.size(), 200);
    // With 34 characters the pair can start at any of 33 places (0 to 32), so more than 10
    // distinct places out of 200 draws shows the place varies.
    EXPECT_GT(places.size(), 10) << "the pair is put at random places";
}

TEST(MailMessage, Base64LinesHold57BytesEach) {
    // Empty input gives empty output, with no lone CRLF.
    EXPECT_EQ(Base64Lines(QByteArray()), QByteArray());
    const QByteArray exact(57 * 2, 'x');
    const QByteArray lines = Base64Lines(exact);
    // 114 bytes are exactly two lines of 57, and two CRLFs mean the last full line also ends with
    // one.
    EXPECT_EQ(lines.count("\r\n"), 2);
    // Splitting on '\n' keeps each CR on its line, and the empty piece after the last '\n' is
    // skipped.
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.size(), 77); // 76 characters and the CR
        }
    }
    // Removing the CRLFs and decoding must give back the input, so no bytes are lost at the line
    // joins.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(lines).replace("\r\n", "")), exact);
}

// An '=' becomes =3D and a non-ASCII byte uses upper-case hex; a space at the end of the text and
// a tab before a CRLF are encoded so that trailing blanks survive transport. The CRLF itself stays
// a hard line break. 80 characters get a soft break "=\r\n" after 75, which keeps the line at 76
// with its '='.
TEST(MailMessage, QuotedPrintableCases) {
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"Quelm detected alert. See attached file.", "Quelm detected alert. See attached file."},
        {"a=b", "a=3Db"},
        {"caf\xE9", "caf=E9"},
        {"trailing space ", "trailing space=20"},
        {"tab\t\r\nnext", "tab=09\r\nnext"},
        {QByteArray(80, 'y'), QByteArray(75, 'y') + "=\r\n" + QByteArray(5, 'y')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedPrintable(c.in), c.out) << c.in.constData();
}

TEST(MailMessage, DotStuffingDoublesALeadingDotOnEveryLine) {
    // A line holding only "." would otherwise end the DATA phase, so every leading dot is doubled,
    // including one already doubled ("..two" becomes "...two"). Dots elsewhere on a line are left
    // alone.
    EXPECT_EQ(DotStuff(".first\r\nmiddle.\r\n.\r\n..two\r\n"),
              QByteArray("..first\r\nmiddle.\r\n..\r\n...two\r\n"));
    EXPECT_EQ(DotStuff("no dots\r\n"), QByteArray("no dots\r\n"));
}

TEST(MailMessage, AddressesSplitIntoDisplayNameAndEnvelopeAddress) {
    // Each case gives the input, the expected display name and envelope address, and the header
    // value rebuilt from them.
    struct Case {
        QString in, name, address;
        // Blanks around the input are trimmed, and bare angle brackets give no name and a bare
        // header address. A name with a comma or a period is quoted in the header while "Station"
        // is not, and a non-ASCII name becomes a UTF-8 B-encoded word.
        QByteArray header;
    } cases[] = {
        {"a@b", "", "a@b", "a@b"},
        {"  a@b  ", "", "a@b", "a@b"},
        {"<a@b>", "", "a@b", "a@b"},
        {"Station <a@b>", "Station", "a@b", "Station <a@b>"},
        {"\"Doe, John\" <j@x.de>", "Doe, John", "j@x.de", "\"Doe, John\" <j@x.de>"},
        {"J. Doe <j@x.de>", "J. Doe", "j@x.de", "\"J. Doe\" <j@x.de>"},
        {QString::fromUtf8("Jürgen <j@x.de>"), QString::fromUtf8("Jürgen"), "j@x.de",
         "=?UTF-8?B?SsO8cmdlbg==?= <j@x.de>"},
    };
    for (const Case& c : cases) {
        const MailAddress a = ParseMailAddress(c.in);
        EXPECT_EQ(a.DisplayName, c.name) << c.in.toStdString();
        EXPECT_EQ(a.Address, c.address) << c.in.toStdString();
        EXPECT_EQ(AddressHeaderValue(a), c.header) << c.in.toStdString();
    }
}

TEST(MailMessage, LongNonAsciiTextBecomesSeveralEncodedWordsOfAtMost75Characters) {
    const QString text =
        QString::fromUtf8("Überwachungskamera im Erdgeschoß, Küche und Flur — Zweigstelle Nürnberg");
    // A long non-ASCII text is split on spaces into encoded words, each no longer than 75
    // characters with its "=?UTF-8?B?" and "?=".
    const QByteArray encoded = EncodeHeaderText(text);
    QString decoded;
    for (const QByteArray& word : encoded.split(' ')) {
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        // Each word is decoded alone: 10 is the length of "=?UTF-8?B?" and 12 adds the 2
        // characters of "?=". Joining the pieces returns the text only if no word's base64 cuts a
        // UTF-8 sequence.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    EXPECT_EQ(decoded, text) << "no character is split between two words";
    // Pure ASCII needs no encoding and passes unchanged.
    EXPECT_EQ(EncodeHeaderText("plain ASCII"), QByteArray("plain ASCII"));
}

TEST(MailMessage, TheDateUsesEnglishNamesAndTheOffset) {
    // Day and month names are English whatever the locale; 3 Jan 2027 is a Sunday, and a zero
    // offset is written "+0000".
    EXPECT_EQ(MailDate(Fixed()), QByteArray("Wed, 26 Dec 2012 10:15:00 +0400"));
    EXPECT_EQ(MailDate(QDateTime(QDate(2027, 1, 3), QTime(23, 59, 59), QTimeZone(0))),
              QByteArray("Sun, 3 Jan 2027 23:59:59 +0000"));
}

} // namespace
