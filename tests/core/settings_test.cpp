/*
 * Checks how program settings are read from and written to the settings file, and how the program
 * folder is found. The Load helper writes a raw body to a temporary file and hands an IniFile over
 * it to LoadSettings. LoadSettings returns a LoadedSettings: the ProgramSettings fields plus
 * MinVidLength and Skin, each falling back to its default when missing or unreadable. SaveSettings
 * writes every one of those values back in one pass and leaves the file's other lines alone.
 * Helpers for the records folder, the modem device and the program folder are checked with tables
 * of cases.
 */
#include "core/ini_file.h"
#include "core/program_folder.h"
#include "core/program_settings.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using quelm::IniFile;
using quelm::LoadSettings;
using quelm::test::TempDir;

// Writes a settings file of the given body and reads it back.
quelm::LoadedSettings Load(const TempDir& dir, const QByteArray& body) {
    // The name is fixed, so a second Load in one test overwrites the first file; EXPECT_TRUE
    // rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in functions
    // returning void.
    const QString fn = dir.file("quelm_parrin.ini");
    QFile f(fn);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    // The IniFile is built only after the file is closed, so it reads the bytes just written.
    return LoadSettings(IniFile(fn));
}

// An absent file is not an error: every field takes its default, for example EmailPort 25,
// MinVidLength 15 and Skin "MacOS2".
TEST(SettingsLoad, MissingFileGivesEveryDefault) {
    TempDir dir;
    const auto r = LoadSettings(IniFile(dir.file("absent.ini")));
    const quelm::ProgramSettings& p = r.Settings;
    EXPECT_EQ(p.savefolder, "");
    EXPECT_TRUE(p.manual);
    EXPECT_TRUE(p.rtvideo);
    EXPECT_TRUE(p.UseExtDets);
    EXPECT_TRUE(p.showalerts);
    EXPECT_FALSE(p.PlayWAV);
    EXPECT_EQ(p.PlayWAVFileName, "");
    EXPECT_FALSE(p.SendSMS);
    EXPECT_EQ(p.PhoneComPort, 0);
    EXPECT_EQ(p.PhoneNumber, "");
    EXPECT_EQ(p.PhoneLang, 0);
    EXPECT_EQ(p.SMSText, "Warning message!");
    EXPECT_FALSE(p.SendEmail);
    EXPECT_EQ(p.EmailTo, "");
    EXPECT_EQ(p.EmailServer, "");
    EXPECT_EQ(p.EmailPort, 25);
    EXPECT_EQ(p.EmailFrom, "");
    EXPECT_EQ(p.EmailUserName, "");
    EXPECT_EQ(p.EmailPass, "");
    EXPECT_EQ(p.LangFile, "");
    EXPECT_FALSE(p.UsePass);
    EXPECT_EQ(p.Pass, "");
    EXPECT_EQ(r.MinVidLength, 15);
    EXPECT_EQ(r.Skin, "MacOS2");
}

// The section is named "[QUELM]" and a key "MANUAL", yet both are found, so section and key names
// match regardless of case; "manual=1" under "[other]" must not count.
TEST(SettingsLoad, EveryKeyIsReadFromSectionQuelm) {
    TempDir dir;
    const auto r = Load(dir, "[other]\r\nmanual=1\r\n"
                             "[QUELM]\r\n"
                             "savefolder=/srv/rec\r\nMANUAL=0\r\nrtvideo=0\r\nminvidlength=30\r\n"
                             "UseExtDets=0\r\nshowalerts=0\r\nPlayWAV=1\r\nPlayWAVFileName=/a/b.wav\r\n"
                             "SendSMS=1\r\nPhoneComPort=3\r\nPhoneNumber=79001234567\r\nPhoneLang=2\r\n"
                             "SMSText=Hello\r\nSendEmail=1\r\nEmailTo=to@x\r\nEmailServer=smtp.x\r\n"
                             "EmailPort=0x19\r\nEmailFrom=from@x\r\nEmailUserName=u\r\nEmailPass=p\r\n"
                             "LangFile=Deutsch\r\nUsePass=1\r\nPass=abc\r\nSkin=Other\r\n");
    const quelm::ProgramSettings& p = r.Settings;
    // The stored "/srv/rec" gains a trailing slash on loading.
    EXPECT_EQ(p.savefolder, "/srv/rec/");
    EXPECT_FALSE(p.manual);
    EXPECT_FALSE(p.rtvideo);
    EXPECT_EQ(r.MinVidLength, 30);
    EXPECT_FALSE(p.UseExtDets);
    EXPECT_FALSE(p.showalerts);
    EXPECT_TRUE(p.PlayWAV);
    EXPECT_EQ(p.PlayWAVFileName, "/a/b.wav");
    EXPECT_TRUE(p.SendSMS);
    EXPECT_EQ(p.PhoneComPort, 3);
    EXPECT_EQ(p.PhoneNumber, "79001234567");
    EXPECT_EQ(p.PhoneLang, 2); // any nonzero value selects EN
    EXPECT_EQ(p.SMSText, "Hello");
    EXPECT_TRUE(p.SendEmail);
    EXPECT_EQ(p.EmailTo, "to@x");
    EXPECT_EQ(p.EmailServer, "smtp.x");
    EXPECT_EQ(p.EmailPort, 25); // hexadecimal 0x19
    EXPECT_EQ(p.EmailFrom, "from@x");
    EXPECT_EQ(p.EmailUserName, "u");
    EXPECT_EQ(p.EmailPass, "p");
    EXPECT_EQ(p.LangFile, "Deutsch");
    EXPECT_TRUE(p.UsePass);
    EXPECT_EQ(p.Pass, "abc");
    EXPECT_EQ(r.Skin, "Other");
}

// RecordsFolderInMemory ends a non-empty folder with exactly one '/': one is added when missing, a
// trailing '/' is kept, and a trailing backslash is replaced, so "D:\rec\" becomes "D:\rec/";
// empty stays empty.
TEST(SettingsLoad, RecordsFolderEndsWithOneSeparatorInMemory) {
    const struct {
        const char* stored;
        const char* memory;
    } cases[] = {
        {"", ""},
        {"/srv/rec", "/srv/rec/"},
        {"/srv/rec/", "/srv/rec/"},
        {"D:\\rec\\", "D:\\rec/"},
        {"rec", "rec/"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quelm::RecordsFolderInMemory(QString::fromUtf8(c.stored)), QString::fromUtf8(c.memory))
            << c.stored;
    TempDir dir;
    // LoadSettings applies the same rule to the stored value.
    EXPECT_EQ(Load(dir, "[quelm]\nsavefolder=/srv/rec\n").Settings.savefolder, "/srv/rec/");
}

// Unreadable values fall back to defaults: "yes" and an empty value leave both flags true, "abc"
// leaves 15, and "25x" gives 25. Byte-sized fields keep only the low 8 bits: 259 is 0x103 and
// becomes 3, while -1 becomes 0xFF.
TEST(SettingsLoad, ValuesThatDoNotParseReadAsDefaultsAndBytesKeepLowBits) {
    TempDir dir;
    const auto r = Load(dir, "[quelm]\nmanual=yes\nrtvideo=\nminvidlength=abc\nEmailPort=25x\n"
                             "PhoneComPort=259\nPhoneLang=-1\n");
    EXPECT_TRUE(r.Settings.manual);
    EXPECT_TRUE(r.Settings.rtvideo);
    EXPECT_EQ(r.MinVidLength, 15);
    EXPECT_EQ(r.Settings.EmailPort, 25);
    EXPECT_EQ(r.Settings.PhoneComPort, 3); // 259 & 0xFF
    EXPECT_EQ(r.Settings.PhoneLang, 0xFF); // -1 keeps its low 8 bits
}

// PhonePortDevice prefers PhoneDevice with its blanks trimmed. Only when that is blank does it use
// the port number n, mapped to "/dev/ttyS" with n-1, so 3 gives "/dev/ttyS2"; port 0 gives an
// empty path.
TEST(SettingsLoad, ModemDevicePathWinsOverTheComPortNumber) {
    TempDir dir;
    EXPECT_EQ(LoadSettings(IniFile(dir.file("absent.ini"))).Settings.PhoneDevice, "");
    EXPECT_EQ(Load(dir, "[quelm]\r\nPhoneDevice=/dev/ttyACM0\r\n").Settings.PhoneDevice, "/dev/ttyACM0");

    struct Case {
        const char* device;
        int comPort;
        const char* path;
    };
    const Case cases[] = {
        {"", 0, ""},                         // nothing configured
        {"", 1, "/dev/ttyS0"},               // COM1
        {"", 3, "/dev/ttyS2"},               // COM3
        {"", 9, "/dev/ttyS8"},               //
        {"/dev/ttyUSB0", 3, "/dev/ttyUSB0"}, // the device path wins
        {"  /dev/pts/7 ", 0, "/dev/pts/7"},  //
        {"   ", 2, "/dev/ttyS1"},            // blank is not set
    };
    for (const Case& c : cases) {
        quelm::ProgramSettings p;
        p.PhoneDevice = QString::fromLatin1(c.device);
        // The test's port numbers all fit in one byte, so the cast keeps them whole.
        p.PhoneComPort = static_cast<std::uint8_t>(c.comPort);
        EXPECT_EQ(quelm::PhonePortDevice(p), QString::fromLatin1(c.path)) << c.device << " " << c.comPort;
    }
}

// Only 0, 1 and 2 are accepted, hexadecimal included ("0x2" reads 2). Anything else reads as 0;
// 258 is not cut to its low byte here, unlike PhoneComPort.
TEST(SettingsLoad, EmailSecurityReadsZeroOneOrTwoAndAnythingElseAsNone) {
    TempDir dir;
    EXPECT_EQ(LoadSettings(IniFile(dir.file("absent.ini"))).Settings.EmailSecurity, 0);
    const struct {
        QByteArray value;
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"0x2", 2}, {"3", 0}, {"-1", 0}, {"258", 0}, {"tls", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Load(dir, "[quelm]\r\nEmailSecurity=" + c.value + "\r\n").Settings.EmailSecurity,
                  c.expected)
            << c.value.constData();
}

// The file starts with a comment, another section and an unknown key, so the test can show that
// saving keeps them. The values include blanks, '=' and ';', which must come back unchanged on
// reading.
TEST(SettingsSave, EveryKeyIsWrittenInOnePassAndReadsBackWhileOtherLinesStay) {
    TempDir dir;
    const QString fn = dir.file("quelm_parrin.ini");
    const QByteArray before =
        "; kept\r\n[MoveDAlg1]\r\nthreshold1=40\r\n[quelm]\r\nmanual=1\r\nUnknown=x\r\n";
    {
        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    quelm::LoadedSettings in;
    quelm::ProgramSettings& p = in.Settings;
    p.savefolder = "/srv/rec";
    p.manual = false;
    p.rtvideo = false;
    p.UseExtDets = false;
    p.showalerts = false;
    p.PlayWAV = true;
    p.PlayWAVFileName = "  /snd/alarm.wav  "; // surrounding blanks survive through quotes
    p.SendSMS = true;
    p.PhoneComPort = 3;
    p.PhoneDevice = "/dev/ttyS2";
    p.PhoneNumber = "79001234567";
    p.PhoneLang = 1;
    p.SMSText = "Тревога!";
    p.SendEmail = true;
    p.EmailTo = "a@b.c";
    p.EmailServer = "mail.b.c";
    p.EmailPort = 465;
    p.EmailFrom = "cam@b.c";
    p.EmailUserName = "cam";
    p.EmailPass = "p=w;d";
    p.EmailSecurity = 2;
    p.LangFile = "Default (English)";
    p.UsePass = true;
    p.Pass = "abc123";
    in.MinVidLength = 3600;
    in.Skin = "Dark";
    IniFile ini(fn);
    quelm::SaveSettings(ini, in);

    const auto out = LoadSettings(ini);
    const quelm::ProgramSettings& q = out.Settings;
    EXPECT_EQ(q.savefolder, "/srv/rec/");
    // The file holds the folder exactly as given; the trailing slash exists only in memory.
    EXPECT_EQ(ini.ReadString("quelm", "savefolder", ""), "/srv/rec");
    EXPECT_FALSE(q.manual);
    EXPECT_FALSE(q.rtvideo);
    EXPECT_FALSE(q.UseExtDets);
    EXPECT_FALSE(q.showalerts);
    EXPECT_TRUE(q.PlayWAV);
    EXPECT_EQ(q.PlayWAVFileName, p.PlayWAVFileName);
    EXPECT_TRUE(q.SendSMS);
    EXPECT_EQ(q.PhoneComPort, 3);
    EXPECT_EQ(q.PhoneDevice, p.PhoneDevice);
    EXPECT_EQ(q.PhoneNumber, p.PhoneNumber);
    EXPECT_EQ(q.PhoneLang, 1);
    EXPECT_EQ(q.SMSText, p.SMSText);
    EXPECT_TRUE(q.SendEmail);
    EXPECT_EQ(q.EmailTo, p.EmailTo);
    EXPECT_EQ(q.EmailServer, p.EmailServer);
    EXPECT_EQ(q.EmailPort, 465);
    EXPECT_EQ(q.EmailFrom, p.EmailFrom);
    EXPECT_EQ(q.EmailUserName, p.EmailUserName);
    EXPECT_EQ(q.EmailPass, p.EmailPass);
    EXPECT_EQ(q.EmailSecurity, 2);
    EXPECT_EQ(q.LangFile, p.LangFile);
    EXPECT_TRUE(q.UsePass);
    EXPECT_EQ(q.Pass, p.Pass);
    EXPECT_EQ(out.MinVidLength, 3600);
    EXPECT_EQ(out.Skin, "Dark");
    // The other sections and unknown keys stay, and the new lines take the file's own line end.
    EXPECT_EQ(ini.ReadInteger("MoveDAlg1", "threshold1", 0), 40);
    EXPECT_EQ(ini.ReadString("quelm", "Unknown", ""), "x");
    // ReadText returns the raw bytes. The prefix check shows the old lines stay in place, and
    // equal counts of "\n" and "\r\n" mean every line, new ones included, ends in CRLF like the
    // original.
    const QByteArray after = ini.ReadText();
    EXPECT_TRUE(after.startsWith("; kept\r\n[MoveDAlg1]\r\nthreshold1=40\r\n[quelm]\r\n"));
    EXPECT_EQ(after.count("\n"), after.count("\r\n"));
}

// A line break in SMSText makes SaveSettings throw IniError. The file is still byte for byte as
// before, so savefolder, which could be stored, is not written either: the pass writes all or
// nothing.
TEST(SettingsSave, AValueTheFileCannotHoldWritesNothing) {
    TempDir dir;
    const QString fn = dir.file("quelm_parrin.ini");
    const QByteArray before = "[quelm]\nmanual=1\n";
    {
        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    quelm::LoadedSettings in;
    in.Settings.savefolder = "/new";
    in.Settings.SMSText = "two\nlines"; // a line break cannot be stored
    IniFile ini(fn);
    EXPECT_THROW(quelm::SaveSettings(ini, in), quelm::IniError);
    EXPECT_EQ(ini.ReadText(), before);
}

// Each input lists, in order: the home variable, the executable folder, whether that folder is
// writable, the data home and the user's home. A set home variable wins and loses its trailing
// slash. Next comes a writable executable folder, then the data home with "/quelm" added, and,
// when the data home is empty, ".local/share/quelm" under the user's home.
TEST(ProgramFolder, HomeVariableThenWritableExecutableFolderThenDataHome) {
    using quelm::ProgramFolderInputs;
    const struct {
        ProgramFolderInputs in;
        const char* folder;
    } cases[] = {
        {{"/opt/demo/", "/usr/bin", true, "/x", "/home/u"}, "/opt/demo"},
        {{"", "/srv/quelm", true, "/x", "/home/u"}, "/srv/quelm"},
        {{"", "/usr/bin", false, "/var/data", "/home/u"}, "/var/data/quelm"},
        {{"", "/usr/bin", false, "", "/home/u"}, "/home/u/.local/share/quelm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quelm::ResolveProgramFolder(c.in), QString::fromUtf8(c.folder)) << c.folder;
}

// "sub/home" does not exist beforehand, so ProgramFile must create the folder as well as join the
// name. The old variable is put back whether or not the expectations pass, because EXPECT does not
// leave the test early.
TEST(ProgramFolder, EnvironmentHomeIsCreatedAndUsed) {
    TempDir dir;
    const QString home = dir.file("sub/home");
    const QByteArray old = qgetenv("QUELM_HOME");
    qputenv("QUELM_HOME", home.toUtf8());
    EXPECT_EQ(quelm::ProgramFile("log.log"), home + "/log.log");
    EXPECT_TRUE(QFileInfo(home).isDir());
    if (old.isNull())
        qunsetenv("QUELM_HOME");
    else
        qputenv("QUELM_HOME", old);
}

} // namespace
