#pragma once
// An independent reading and writing of SMS-SUBMIT PDUs: Debian's python3-gammu decodes each hex PDU
// back to its destination number, alphabet and text, and encodes a text into its user data.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace quelm::test {

struct DecodedSms {
    QString number;
    QString coding; // "Unicode_No_Compression" (UCS2) or "Default_No_Compression" (GSM 7-bit)
    QString text;
    int length = -1; // characters as the decoder counts them
    QString error;   // the decoder's complaint, or why it could not run
};

// The system's Python, where the Debian package installs the module.
inline constexpr char kGammuPython[] = "/usr/bin/python3";

inline std::vector<DecodedSms> DecodeWithGammu(const std::vector<QByteArray>& pdus) {
    static const char script[] = R"(
import binascii, json, sys
import gammu
for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    try:
        m = gammu.DecodePDU(binascii.unhexlify(line))
        out = {"number": m["Number"], "coding": m["Coding"], "text": m["Text"], "length": m["Length"]}
    except Exception as e:
        out = {"error": repr(e)}
    print(json.dumps(out), flush=True)
)";
    std::vector<DecodedSms> out(pdus.size());
    QProcess py;
    py.start(QString::fromLatin1(kGammuPython), {QStringLiteral("-c"), QString::fromLatin1(script)});
    QByteArray input;
    for (const QByteArray& p : pdus)
        input += p + '\n';
    if (!py.waitForStarted(10000)) {
        for (DecodedSms& d : out)
            d.error = QStringLiteral("python3 did not start: ") + py.errorString();
        return out;
    }
    py.write(input);
    py.closeWriteChannel();
    py.waitForFinished(60000);
    const QList<QByteArray> lines = py.readAllStandardOutput().split('\n');
    const QString problem = QString::fromLocal8Bit(py.readAllStandardError());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (static_cast<qsizetype>(i) >= lines.size() || lines[i].isEmpty()) {
            out[i].error =
                QStringLiteral("no answer from the decoder (python3-gammu installed?): ") + problem;
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        out[i].number = o.value(QStringLiteral("number")).toString();
        out[i].coding = o.value(QStringLiteral("coding")).toString();
        out[i].text = o.value(QStringLiteral("text")).toString();
        out[i].length = o.value(QStringLiteral("length")).toInt(-1);
        out[i].error = o.value(QStringLiteral("error")).toString();
    }
    return out;
}

inline DecodedSms DecodeWithGammu(const QByteArray& pdu) {
    return DecodeWithGammu(std::vector<QByteArray>{pdu}).front();
}

// The user data length octet and the user data, as hex, that the decoder's own encoder gives a text in
// GSM 7-bit (ucs2 false) or UCS2; empty with the reason in `error` when it cannot.
inline QByteArray EncodeWithGammu(const QString& text, bool ucs2, QString* error) {
    static const char script[] = R"(
import binascii, json, sys
import gammu
arg = json.loads(sys.stdin.read())
sms = {"Number": "+12345678901", "SMSC": {"Location": 0, "Number": ""}, "Type": "Submit",
       "Folder": 2, "Validity": "Max", "MessageReference": 255, "Text": arg["text"],
       "Coding": "Unicode_No_Compression" if arg["ucs2"] else "Default_No_Compression"}
pdu = binascii.hexlify(gammu.EncodePDU(sms)).decode().upper()
# SMSC, first octet, reference, address, protocol, coding, validity: the rest is length and data.
smsc = 2 * (1 + int(pdu[0:2], 16))
digits = int(pdu[smsc + 4:smsc + 6], 16)
head = smsc + 4 + 4 + 2 * ((digits + 1) // 2) + 6
print(pdu[head:])
)";
    QProcess py;
    py.start(QString::fromLatin1(kGammuPython), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!py.waitForStarted(10000)) {
        *error = QStringLiteral("python3 did not start: ") + py.errorString();
        return {};
    }
    QJsonObject arg;
    arg.insert(QStringLiteral("text"), text);
    arg.insert(QStringLiteral("ucs2"), ucs2);
    py.write(QJsonDocument(arg).toJson(QJsonDocument::Compact));
    py.closeWriteChannel();
    py.waitForFinished(60000);
    const QByteArray out = py.readAllStandardOutput().trimmed();
    if (out.isEmpty())
        *error = QString::fromLocal8Bit(py.readAllStandardError());
    return out;
}

} // namespace quelm::test
