// The password's stored forms against an independent implementation (Python's hashlib), the check of
// both forms, the options dialog's three rules for the file and the growing waits.
#include "core/ini_file.h"
#include "core/password_hash.h"
#include "core/program_settings.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

// Runs a Python program that reads a JSON array on standard input and prints one result per line.
QStringList Python(const char* program, const QJsonArray& input) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(program)});
    if (!p.waitForStarted(30000))
        return {};
    p.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

constexpr char kSha1Program[] =
    "import sys, json, hashlib\n"
    "for p in json.load(sys.stdin):\n"
    "    print(hashlib.sha1(p.encode('utf-16-le', 'surrogatepass')).hexdigest().upper())\n";

constexpr char kPbkdf2Program[] = "import sys, json, hashlib, base64\n"
                                  "for c in json.load(sys.stdin):\n"
                                  "    k = hashlib.pbkdf2_hmac('sha256', c['p'].encode('utf-8'), "
                                  "base64.b64decode(c['s']), c['i'], c['n'])\n"
                                  "    print(base64.b64encode(k).decode())\n";

// Passwords with their look-alikes: empty, two differing only in case, Cyrillic, Latin-1 letters that an
// 8-bit code page would also hold, and one outside the basic plane (two UTF-16 units).
const QStringList kPasswords = {
    QString(),
    QStringLiteral("secret"),
    QStringLiteral("Secret"),
    QStringLiteral("пароль"),
    QStringLiteral("Grüße 2024"),
    QStringLiteral("k\U0001F512y"),
    QStringLiteral("a b\tc"),
};

TEST(PasswordHash, OldFormMatchesSha1OverUtf16LeAndIsAcceptedCaseSensitively) {
    const QStringList expected = Python(kSha1Program, QJsonArray::fromStringList(kPasswords));
    ASSERT_EQ(expected.size(), kPasswords.size()) << "python3 with hashlib is needed";
    for (int i = 0; i < kPasswords.size(); ++i) {
        SCOPED_TRACE(kPasswords[i].toStdString());
        EXPECT_EQ(LegacyPasswordHash(kPasswords[i]), expected[i]);
        EXPECT_TRUE(PasswordMatches(kPasswords[i], expected[i]));
        EXPECT_FALSE(PasswordHashIsCurrent(expected[i])); // to be replaced once entered
        for (int j = 0; j < kPasswords.size(); ++j)
            if (j != i) {
                EXPECT_FALSE(PasswordMatches(kPasswords[j], expected[i])) << kPasswords[j].toStdString();
            }
    }
    // The stored text is compared as it stands: lower-case digits are not the stored form.
    EXPECT_FALSE(PasswordMatches(QStringLiteral("secret"), expected[1].toLower()));
    EXPECT_NE(expected[1], expected[2]);
}

TEST(PasswordHash, Pbkdf2MatchesHashlib) {
    struct Case {
        QString password;
        QByteArray salt;
        int iterations;
        int keyBytes;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("password"), "salt", 1, 32},
        {QStringLiteral("password"), "salt", 2, 32},
        {QStringLiteral("пароль"), QByteArray(16, '\x07'), 1000, 32},
        {QString(), "NaCl", 3, 20},                                 // empty password, a short key
        {QStringLiteral("multi block"), "0123456789abcdef", 5, 70}, // three blocks of the function
        {QString(100, QLatin1Char('x')), "s", 4, 32},               // a key longer than the hash's block
    };
    QJsonArray input;
    for (const Case& c : cases)
        input.append(QJsonObject{{"p", c.password},
                                 {"s", QString::fromLatin1(c.salt.toBase64())},
                                 {"i", c.iterations},
                                 {"n", c.keyBytes}});
    const QStringList expected = Python(kPbkdf2Program, input);
    ASSERT_EQ(expected.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Pbkdf2HmacSha256(c.password.toUtf8(), c.salt, c.iterations, c.keyBytes).toBase64(),
                  expected[int(i)].toLatin1())
            << i;
    }
}

TEST(PasswordHash, NewFormIsSaltedSelfDescribingAndAcceptedOnlyForItsPassword) {
    const QString a = PasswordHash(QStringLiteral("Grüße 2024"));
    const QString b = PasswordHash(QStringLiteral("Grüße 2024"));
    EXPECT_NE(a, b); // a fresh salt each time
    const QStringList parts = a.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_EQ(parts[1].toInt(), kPasswordIterations);
    EXPECT_GE(kPasswordIterations, 100000);
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    EXPECT_EQ(salt.size(), 16);
    // The key is what hashlib derives from the same salt and count.
    const QStringList expected = Python(
        kPbkdf2Program,
        QJsonArray{QJsonObject{
            {"p", QStringLiteral("Grüße 2024")}, {"s", parts[2]}, {"i", kPasswordIterations}, {"n", 32}}});
    ASSERT_EQ(expected.size(), 1);
    EXPECT_EQ(parts[3], expected[0]);

    EXPECT_TRUE(PasswordHashIsCurrent(a));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Grüße 2024"), a));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Grüße 2024"), b));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("grüße 2024"), a));
    EXPECT_FALSE(PasswordMatches(QString(), a));
}

TEST(PasswordHash, MalformedStoredValuesMatchNothing) {
    const QString good = PasswordHash(QStringLiteral("pw"), QByteArray(16, 'a'), 10);
    ASSERT_TRUE(PasswordMatches(QStringLiteral("pw"), good));
    EXPECT_FALSE(PasswordHashIsCurrent(good)); // too few iterations: replaced when entered
    const QString sha1 = LegacyPasswordHash(QStringLiteral("pw"));
    QString swapped = good;
    swapped.replace(QStringLiteral("$10$"), QStringLiteral("$11$"));
    const QStringList bad = {
        QString(),
        sha1.left(39),
        sha1 + QLatin1Char('0'),
        QString(sha1).replace(0, 1, QLatin1Char('G')),
        swapped, // another count, another key
        QString(good).replace(QStringLiteral("pbkdf2-sha256"), QStringLiteral("pbkdf2-sha1")),
        QStringLiteral("pbkdf2-sha256$0$YWFhYQ==$YWFhYQ=="), // no iterations
        QStringLiteral("pbkdf2-sha256$-5$YWFhYQ==$YWFhYQ=="),
        QStringLiteral("pbkdf2-sha256$10$$YWFhYQ=="),     // no salt
        QStringLiteral("pbkdf2-sha256$10$YWFhYQ==$"),     // no key
        QStringLiteral("pbkdf2-sha256$10$!!!!$YWFhYQ=="), // not base64
        QStringLiteral("pbkdf2-sha256$10$YWFhYQ==$YWFhYQ==$extra"),
        QStringLiteral("pw"), // the password itself
        // Counts a damaged file may hold, refused before any work rather than computed for hours.
        QStringLiteral("pbkdf2-sha256$%1$YWFhYQ==$YWFhYQ==").arg(kMaxPasswordIterations + 1),
        QStringLiteral("pbkdf2-sha256$2147483647$YWFhYQ==$YWFhYQ=="),
    };
    for (const QString& s : bad)
        EXPECT_FALSE(PasswordMatches(QStringLiteral("pw"), s)) << s.toStdString();
}

TEST(PasswordHash, ConstantTimeEqualCompares) {
    EXPECT_TRUE(ConstantTimeEqual(QByteArray(), QByteArray()));
    EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
    EXPECT_FALSE(ConstantTimeEqual("abc", "xbc"));
    EXPECT_FALSE(ConstantTimeEqual("abc", "ab"));
    EXPECT_FALSE(ConstantTimeEqual("ab", "abc"));
    EXPECT_FALSE(ConstantTimeEqual(QByteArray("a\0", 2), "a"));
    EXPECT_FALSE(ConstantTimeEqual(QByteArray(), QByteArray(1, '\0')));
}

TEST(PasswordHash, SettingThePasswordFollowsTheThreeRulesAndLeavesNoPlainTextOrSha1) {
    test::TempDir dir;
    IniFile ini(dir.file("quelm_parrin.ini"));
    ProgramSettings s;
    const QString password = QStringLiteral("Tür-Schloß 7");

    ApplyPasswordSetting(ini, s, true, password);
    EXPECT_TRUE(s.UsePass);
    EXPECT_TRUE(PasswordHashIsCurrent(s.Pass));
    EXPECT_TRUE(PasswordMatches(password, s.Pass));
    EXPECT_EQ(ini.ReadString("quelm", "Pass", {}), s.Pass);
    EXPECT_TRUE(ini.ReadBool("quelm", "UsePass", false));
    const QByteArray file = test::ReadAll(dir.file("quelm_parrin.ini"));
    EXPECT_FALSE(file.contains(password.toUtf8()));
    EXPECT_FALSE(file.contains(password.toLatin1()));
    EXPECT_FALSE(file.toUpper().contains(LegacyPasswordHash(password).toLatin1()));

    // Checked with an empty field: nothing changes.
    const QString kept = s.Pass;
    ApplyPasswordSetting(ini, s, true, QString());
    EXPECT_EQ(s.Pass, kept);
    EXPECT_EQ(test::ReadAll(dir.file("quelm_parrin.ini")), file);

    // Unchecked: protection off, the hash stays.
    ApplyPasswordSetting(ini, s, false, QStringLiteral("ignored"));
    EXPECT_FALSE(s.UsePass);
    EXPECT_EQ(s.Pass, kept);
    EXPECT_FALSE(ini.ReadBool("quelm", "UsePass", true));
    EXPECT_EQ(ini.ReadString("quelm", "Pass", {}), kept);
}

TEST(PasswordHash, WaitsGrowByOneUnitPerWrongEntryUpToThirtyAndStartAgainAfterARightOne) {
    PasswordAttempts a;
    EXPECT_EQ(a.Unit, std::chrono::milliseconds(1000));
    EXPECT_EQ(a.Wait().count(), 0);
    for (int n = 1; n <= 32; ++n) {
        a.Wrong();
        EXPECT_EQ(a.Wait(), std::chrono::milliseconds(1000) * std::min(n, 30)) << n;
    }
    a.Right();
    EXPECT_EQ(a.Wait().count(), 0);
    a.Unit = std::chrono::milliseconds(5);
    a.Wrong();
    a.Wrong();
    EXPECT_EQ(a.Wait(), std::chrono::milliseconds(10));
}

} // namespace
