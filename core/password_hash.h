#pragma once
// The program password's stored form and its check. A password set now is kept as a salted
// PBKDF2-HMAC-SHA256 hash in the text form "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key in
// base64), so that the settings file gives nothing away to a lookup table. The older form, 40 upper-case
// hexadecimal digits of SHA-1 over the password's UTF-16 LE code units, is still accepted, and is to be
// replaced by the new form once the right password has been entered.
#include <QByteArray>
#include <QString>
#include <chrono>

namespace quelm {

class IniFile;
struct ProgramSettings;

inline constexpr int kPasswordIterations = 100000;
// A stored count above this is taken as damage, not as a hash to spend minutes of the GUI thread on.
inline constexpr int kMaxPasswordIterations = 100 * kPasswordIterations;
inline constexpr int kPasswordSaltBytes = 16;
inline constexpr int kPasswordKeyBytes = 32;
inline constexpr char kPasswordHashScheme[] = "pbkdf2-sha256";

// PBKDF2 (RFC 8018) with HMAC-SHA256 as its pseudo-random function.
QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes);

// The older stored form: SHA-1 over the UTF-16 LE code units, 40 upper-case hexadecimal digits.
QString LegacyPasswordHash(const QString& password);

// The stored form of a password with a fresh random salt and the default iteration count.
QString PasswordHash(const QString& password);
// The same with a given salt and iteration count (at least 1); the password enters as UTF-8.
QString PasswordHash(const QString& password, const QByteArray& salt, int iterations);

// Whether password matches stored, in either form; byte comparisons take the same time wherever the
// first difference lies. An empty or malformed stored value, or one with more than
// kMaxPasswordIterations, matches nothing.
bool PasswordMatches(const QString& password, const QString& stored);

// Whether stored is already in the current form with at least the default iteration count.
bool PasswordHashIsCurrent(const QString& stored);

// Equality of two byte strings that looks at every byte of the longer one.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b);

// The protection settings as the options dialog applies them, in memory: checked with a text sets a
// new hash (PasswordHash) and UsePass; checked with an empty text changes nothing; unchecked turns
// UsePass off and leaves Pass as it is.
void ApplyPasswordRules(ProgramSettings& settings, bool usePass, const QString& text);
// The same rules, written to the file first: Pass and UsePass in one replacement of it. Throws IniError
// when the file cannot be written (memory is then unchanged).
void ApplyPasswordSetting(IniFile& ini, ProgramSettings& settings, bool usePass, const QString& text);

// The growing wait after wrong entries: after the n-th wrong entry in a row the next entry is taken
// only after n units (at most kMaxWaitUnits). A right entry starts the count again.
class PasswordAttempts {
public:
    static constexpr int kMaxWaitUnits = 30;

    // The wait unit; one second unless shortened (tests).
    std::chrono::milliseconds Unit{1000};

    void Wrong() { ++FWrongInRow; }
    void Right() { FWrongInRow = 0; }
    int WrongInRow() const { return FWrongInRow; }
    // The wait owed after the latest wrong entry.
    std::chrono::milliseconds Wait() const;

private:
    int FWrongInRow = 0;
};

} // namespace quelm
