#pragma once
// The alert e-mail as text: addresses split into display name and address, header values with
// non-ASCII characters as RFC 2047 encoded words, the two message forms (snapshot attached as base64,
// or plain), quoted-printable, the multipart boundary and SMTP dot-stuffing. No sockets here.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace quelm {

inline constexpr char kMailSubject[] = "Quelm - alert message";
inline constexpr char kMailBody[] = "Quelm detected alert. See attached file.";

// An address as the settings give it: "a@b", or a display name and the address in angle brackets.
struct MailAddress {
    QString DisplayName; // empty when there is none; surrounding quotes removed
    QString Address;     // what goes into the SMTP envelope
};
MailAddress ParseMailAddress(const QString& text);

// A header value for the address: the bare address, or the display name (an encoded word when it holds
// non-ASCII characters, quoted when it holds characters that would split it) followed by "<address>".
QByteArray AddressHeaderValue(const MailAddress& address);

// An unstructured header value: unchanged when ASCII, else RFC 2047 encoded words (UTF-8, base64).
QByteArray EncodeHeaderText(const QString& text);

// "Wed, 26 Dec 2012 10:15:00 +0400": English names whatever the locale, the offset of `at` from UTC.
QByteArray MailDate(const QDateTime& at);

// 34 random letters and digits in which one random pair of neighbours is "=_".
QByteArray MakeBoundary();

// Quoted-printable (RFC 2045) of bytes: '=' and bytes outside printable ASCII as "=XX", spaces and tabs
// kept except at a line's end, soft line breaks so that no line exceeds 76 characters. CR LF pairs of
// the input stay line breaks.
QByteArray QuotedPrintable(const QByteArray& bytes);

// Base64 of the bytes in lines of 76 characters (57 bytes each), every line ended by CR LF.
QByteArray Base64Lines(const QByteArray& bytes);

// Every line that begins with "." gets a second "." in front (SMTP transparency).
QByteArray DotStuff(const QByteArray& text);

// What the message carries.
struct MailContent {
    QString From;           // as the settings hold it
    QString To;             // as the settings hold it
    QDateTime Date;         // the local time of sending
    QByteArray Boundary;    // used only with an attachment
    QString AttachmentName; // the file name without its folder; empty: the plain form
    QByteArray Attachment;  // the file's bytes
};

// The message text, every line ended by CR LF, before dot-stuffing: with an attachment the two-part
// form (the text part first), without one the four headers, an empty line, the body and an empty line.
QByteArray BuildMailMessage(const MailContent& content);

} // namespace quelm
