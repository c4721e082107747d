/*
 * Builds the alert e-mail's bytes: ParseMailAddress and AddressHeaderValue turn a settings address
 * into header text, EncodeHeaderText and MailDate give the other header values, QuotedPrintable
 * and Base64Lines encode the two parts, and BuildMailMessage joins them in header order with CR
 * LF. The caller supplies the boundary from MakeBoundary and the date, and applies DotStuff to the
 * finished text.
 */
#include "notify/mail_message.h"

#include <QRandomGenerator>
#include <QTimeZone>

namespace quelm {

namespace {

const QByteArray kCrLf("\r\n");

// Tab is the only control character taken as ASCII; DEL and everything above it send the text to
// encoded words.
bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c.unicode() != '\t'))
            return false;
    return true;
}

// Characters that end or split a phrase in an address header.
bool NeedsQuotes(const QString& phrase) {
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (const QChar c : phrase)
        if (specials.contains(c))
            return true;
    return false;
}

QByteArray HeaderLine(const char* name, const QByteArray& value) {
    return QByteArray(name) + ": " + value + kCrLf;
}

} // namespace

MailAddress ParseMailAddress(const QString& text) {
    MailAddress out;
    const QString t = text.trimmed();
    // The last '<' and the first '>' after it delimit the address: "A <x> <a@b>" gives a@b with
    // display name "A <x>".
    const qsizetype open = t.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = open < 0 ? -1 : t.indexOf(QLatin1Char('>'), open);
    if (open < 0 || close < 0) {
        out.Address = t;
        return out;
    }
    out.Address = t.mid(open + 1, close - open - 1).trimmed();
    QString name = t.left(open).trimmed();
    // Only a name quoted at both ends is unquoted, with its backslash escapes undone.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        name = name.mid(1, name.size() - 2);
        name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    out.DisplayName = name;
    return out;
}

QByteArray EncodeHeaderText(const QString& text) {
    if (IsAscii(text))
        return text.toLatin1();
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 each, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    // Each flush emits one encoded word, with words separated by a space: 45 bytes become 60
    // base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring it to 72.
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted together, so a 4-byte UTF-8 sequence never straddles two
        // words; fifteen 3-byte characters fill one chunk exactly.
        qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray c = text.mid(i, n).toUtf8();
        i += n - 1;
        if (chunk.size() + c.size() > 45)
            flush();
        chunk += c;
    }
    flush();
    return out;
}

QByteArray AddressHeaderValue(const MailAddress& address) {
    const QByteArray addr = address.Address.toUtf8();
    if (address.DisplayName.isEmpty())
        return addr;
    QByteArray name;
    // Non-ASCII names become encoded words and are never quoted; backslashes are escaped before
    // quotes so the backslashes added for quotes are not doubled.
    if (!IsAscii(address.DisplayName)) {
        name = EncodeHeaderText(address.DisplayName);
    } else if (NeedsQuotes(address.DisplayName)) {
        QString q = address.DisplayName;
        q.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        q.replace(QStringLiteral("\""), QStringLiteral("\\\""));
        name = '"' + q.toLatin1() + '"';
    } else {
        name = address.DisplayName.toLatin1();
    }
    return name + " <" + addr + ">";
}

QByteArray MailDate(const QDateTime& at) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = at.date();
    const QTime t = at.time();
    // Minutes east of UTC, split into hours and minutes below: 14400 s gives 240, printed "+0400";
    // -19800 s gives -330, printed "-0530".
    const int offset = at.offsetFromUtc() / 60;
    const int abs = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(offset < 0 ? '-' : '+'))
        .arg(abs / 60, 2, 10, QLatin1Char('0'))
        .arg(abs % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray MakeBoundary() {
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int length = 34;
    QRandomGenerator* random = QRandomGenerator::global();
    QByteArray b(length, '0');
    for (char& c : b)
        c = alphabet[random->bounded(62)];
    // The pair's start is 0 to 32, so "=_" stays within the 34 characters; "=_" cannot appear in
    // quoted-printable, where "=" is followed by a hex digit or a line break, nor in base64, so no
    // part can contain the boundary.
    const int at = random->bounded(length - 1);
    b[at] = '=';
    b[at + 1] = '_';
    return b;
}

QByteArray QuotedPrintable(const QByteArray& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    QByteArray line;
    const auto put = [&](const QByteArray& piece) {
        // At most 75 characters before a soft break leaves room for its "=" within 76; each escape
        // goes in whole, never split across lines.
        if (line.size() + piece.size() > 75) { // room for the soft break's "="
            out += line + "=" + kCrLf;
            line.clear();
        }
        line += piece;
    };
    const auto endLine = [&] {
        // A space or tab at the end of a line would be dropped by the transport: encode it.
        if (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t')) {
            const char last = line.back();
            line.chop(1);
            put(QByteArray("=") + hex[last >> 4] + hex[last & 15]);
        }
        out += line;
        line.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only CR directly followed by LF is a line break; a lone CR or LF is escaped as "=0D" or
        // "=0A".
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            endLine();
            out += kCrLf;
            ++i;
            continue;
        }
        if ((b >= 33 && b <= 126 && b != '=') || b == ' ' || b == '\t')
            put(QByteArray(1, static_cast<char>(b)));
        else
            put(QByteArray("=") + hex[b >> 4] + hex[b & 15]);
    }
    endLine();
    return out;
}

QByteArray Base64Lines(const QByteArray& bytes) {
    QByteArray out;
    // 57 bytes give exactly 76 base64 characters; an empty input gives no line at all.
    for (qsizetype i = 0; i < bytes.size(); i += 57)
        out += bytes.mid(i, 57).toBase64() + kCrLf;
    return out;
}

QByteArray DotStuff(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + 16);
    // The first character counts as a line start, as does each one after LF: "..x" becomes "...x".
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

QByteArray BuildMailMessage(const MailContent& content) {
    QByteArray m;
    m += HeaderLine("From", AddressHeaderValue(ParseMailAddress(content.From)));
    m += HeaderLine("Subject", EncodeHeaderText(QString::fromLatin1(kMailSubject)));
    m += HeaderLine("To", AddressHeaderValue(ParseMailAddress(content.To)));
    const QByteArray body = QuotedPrintable(QByteArray(kMailBody));
    if (content.AttachmentName.isEmpty()) {
        m += HeaderLine("Date", MailDate(content.Date));
        m += kCrLf + QByteArray(kMailBody) + kCrLf + kCrLf;
        return m;
    }
    const QByteArray& b = content.Boundary;
    const QByteArray name = content.AttachmentName.toUtf8();
    // With an attachment the MIME headers precede Date, then come a preamble, the quoted-printable
    // text part, the base64 attachment and the closing delimiter ending in "--".
    m += HeaderLine("Content-Type", "multipart/mixed; boundary=\"" + b + "\"");
    m += HeaderLine("MIME-Version", "1.0");
    m += HeaderLine("Date", MailDate(content.Date));
    m += kCrLf;
    m += "This is a multi-part message in MIME format" + kCrLf;
    m += kCrLf;
    m += "--" + b + kCrLf;
    m += "Content-Type: text/plain" + kCrLf;
    m += "Content-Transfer-Encoding: quoted-printable" + kCrLf;
    m += "Content-Disposition: inline" + kCrLf;
    m += kCrLf;
    m += body + kCrLf;
    m += kCrLf;
    m += "--" + b + kCrLf;
    m += "Content-Type: application/octet-stream;" + kCrLf;
    m += "\tname=\"" + name + "\"" + kCrLf;
    m += "Content-Transfer-Encoding: base64" + kCrLf;
    m += "Content-Disposition: attachment;" + kCrLf;
    m += "\tfilename=\"" + name + "\"" + kCrLf;
    m += kCrLf;
    m += Base64Lines(content.Attachment);
    m += kCrLf;
    m += "--" + b + "--" + kCrLf;
    m += kCrLf;
    return m;
}

} // namespace quelm
