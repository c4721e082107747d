/*
 * Turns a password into its stored text and checks an entry against that text. PasswordHash
 * derives a key with Pbkdf2HmacSha256 and joins the scheme, count, salt and key with "$".
 * PasswordMatches tries the 40-digit SHA-1 form first; otherwise it parses that text, derives a
 * key of the stored length with the stored salt and count, and compares through ConstantTimeEqual.
 * ApplyPasswordSetting writes a change to the settings file before copying it into memory.
 */
#include "core/password_hash.h"

#include "core/ini_file.h"
#include "core/program_settings.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <array>

namespace quelm {

namespace {

bool IsLegacyForm(const QString& stored) {
    if (stored.size() != 40)
        return false;
    // Only upper-case digits count, so 40 lower-case hexadecimal digits are not taken as the older
    // form.
    return std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool ParseCurrentForm(const QString& stored, ParsedHash& out) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // "pbkdf2-sha256$100000$<salt>$<key>" has exactly four fields; another scheme name or an extra
    // "$" rejects the text.
    if (parts.size() != 4 || parts[0] != QLatin1String(kPasswordHashScheme))
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kMaxPasswordIterations)
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty key would make PasswordMatches derive zero bytes and accept any password, so it
    // fails here, along with base64 errors and an empty salt.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.isEmpty())
        return false;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

} // namespace

QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations,
                            int keyBytes) {
    constexpr int hashBytes = 32;
    QByteArray derived;
    derived.reserve(keyBytes);
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // The salt is followed by the block number as four big-endian bytes, counting from 1. 32 key
    // bytes take one block; 40 take two, with the second cut to 8 bytes.
    for (quint32 block = 1; derived.size() < keyBytes; ++block) {
        QByteArray input = salt;
        input.append(char(block >> 24))
            .append(char(block >> 16))
            .append(char(block >> 8))
            .append(char(block));
        mac.reset();
        mac.addData(input);
        QByteArray u = mac.result();
        QByteArray t = u;
        // T becomes the XOR of U1 through Uc, each U being the HMAC of the one before; with one
        // iteration T stays U1.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < hashBytes; ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived.append(t.left(keyBytes - derived.size()));
    }
    return derived;
}

QString LegacyPasswordHash(const QString& password) {
    QByteArray units;
    units.reserve(password.size() * 2);
    for (QChar c : password) {
        const char16_t u = c.unicode();
        // Low byte first, so "A" becomes 41 00.
        units.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(units, QCryptographicHash::Sha1).toHex().toUpper());
}

QString PasswordHash(const QString& password) {
    std::array<quint32, kPasswordSaltBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), int(words.size()));
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kPasswordSaltBytes);
    return PasswordHash(password, salt, kPasswordIterations);
}

QString PasswordHash(const QString& password, const QByteArray& salt, int iterations) {
    iterations = std::max(iterations, 1);
    const QByteArray key = Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kPasswordKeyBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kPasswordHashScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PasswordMatches(const QString& password, const QString& stored) {
    if (IsLegacyForm(stored))
        return ConstantTimeEqual(LegacyPasswordHash(password).toLatin1(), stored.toLatin1());
    ParsedHash parsed;
    if (!ParseCurrentForm(stored, parsed))
        return false;
    const QByteArray key =
        Pbkdf2HmacSha256(password.toUtf8(), parsed.salt, parsed.iterations, int(parsed.key.size()));
    return ConstantTimeEqual(key, parsed.key);
}

bool PasswordHashIsCurrent(const QString& stored) {
    ParsedHash parsed;
    return ParseCurrentForm(stored, parsed) && parsed.iterations >= kPasswordIterations &&
           parsed.salt.size() >= kPasswordSaltBytes;
}

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::max(a.size(), b.size());
    // Starts nonzero when the lengths differ and pads the shorter input with zeros, so "AB"
    // against "ABC" walks three bytes and returns false.
    unsigned diff = unsigned(a.size() != b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

void ApplyPasswordRules(ProgramSettings& settings, bool usePass, const QString& text) {
    if (!usePass) {
        settings.UsePass = false;
    } else if (!text.isEmpty()) {
        settings.Pass = PasswordHash(text);
        settings.UsePass = true;
    }
}

void ApplyPasswordSetting(IniFile& ini, ProgramSettings& settings, bool usePass, const QString& text) {
    // Checked with no text changes nothing, so the file is not touched at all.
    if (usePass && text.isEmpty())
        return;
    ProgramSettings next = settings;
    ApplyPasswordRules(next, usePass, text);
    QList<std::pair<QString, QString>> entries;
    // Pass goes in only when it changed, which with a fresh salt happens whenever a text was
    // given; unchecking writes only UsePass "0".
    if (next.Pass != settings.Pass)
        entries.push_back({QStringLiteral("Pass"), next.Pass});
    entries.push_back({QStringLiteral("UsePass"), next.UsePass ? QStringLiteral("1") : QStringLiteral("0")});
    // One replacement of the file: UsePass on never reaches the disk without its password.
    ini.WriteValues(QLatin1String(kSettingsSection), entries);
    // Memory changes only after WriteValues returns; when it throws, both fields keep their old
    // values.
    settings.Pass = next.Pass;
    settings.UsePass = next.UsePass;
}

std::chrono::milliseconds PasswordAttempts::Wait() const {
    // Three wrong entries in a row owe three units; thirty or more owe thirty; none owes zero.
    return Unit * std::min(FWrongInRow, kMaxWaitUnits);
}

} // namespace quelm
