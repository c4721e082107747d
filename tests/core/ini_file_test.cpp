/*
 * Tests the settings-file layer at two levels: the `ini` functions that search and edit a file's
 * bytes directly, and `IniFile`, which reads through them and writes a new file that is renamed
 * into place. Reads match section and key names without regard to case and take the first matching
 * section and entry. Writes change only the bytes of one value, or append the key or section in
 * the file's own line ending. Entries that cannot be stored, and writes that fail, throw
 * `IniError` naming the file and leave the old bytes in place with no temporary file behind.
 */
#include "core/ini_file.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using quelm::IniError;
using quelm::IniFile;
namespace ini = quelm::ini;

// `EXPECT` rather than `ASSERT`, as gtest's `ASSERT` needs a void function; a file that cannot be
// opened records a failure and gives empty bytes.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A fatal failure here returns from this helper only; the calling test runs on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(IniRead, NamesMatchWithoutRegardToCase) {
    // CRLF line ends, names in other cases than the lookups, and blanks around '=' in "Threshold1
    // = 40" must all still match.
    const QByteArray text = "[Quelm]\r\nEmailPort=587\r\n[movedalg1]\r\nThreshold1 = 40\r\n";
    EXPECT_EQ(ini::FindValue(text, "quelm", "emailport"), QString("587"));
    EXPECT_EQ(ini::FindValue(text, "QUELM", "EMAILPORT"), QString("587"));
    EXPECT_EQ(ini::FindValue(text, "MoveDAlg1", "threshold1"), QString("40"));
    EXPECT_EQ(ini::FindValue(text, "quelm", "threshold1"), std::nullopt) << "keys belong to their section";
}

TEST(IniRead, MissingFileSectionOrKeyGiveTheDefault) {
    quelm::test::TempDir dir;
    IniFile missing(dir.file("absent.ini"));
    // With no file, every reader returns its default.
    EXPECT_EQ(missing.ReadString("quelm", "SMSText", "Warning message!"), "Warning message!");
    EXPECT_EQ(missing.ReadInteger("quelm", "EmailPort", 25), 25);
    EXPECT_TRUE(missing.ReadBool("quelm", "manual", true));

    WriteAll(dir.file("q.ini"), "[quelm]\nrtvideo=0\n");
    IniFile file(dir.file("q.ini"));
    // A missing section gives the default too; "rtvideo=0" below reads false even against a
    // default of true.
    EXPECT_EQ(file.ReadInteger("other", "rtvideo", 7), 7);
    EXPECT_TRUE(file.ReadBool("quelm", "manual", true));
    EXPECT_FALSE(file.ReadBool("quelm", "rtvideo", true));

    // A folder at the file's path reads as an absent file.
    IniFile folder(dir.path()); // a folder where the file should be reads as missing
    EXPECT_EQ(folder.ReadString("quelm", "x", "d"), "d");
}

TEST(IniRead, LineRules) {
    // The first three bytes are a UTF-8 byte-order mark, so "orphan" starts the first line; it
    // stands before any section and is found under no section name, not even an empty one.
    const QByteArray text = "\xEF\xBB\xBF"
                            "orphan=before any section\n"
                            "[  quelm  ]\n"
                            "; savefolder=commented out\n"
                            "# Skin=commented out too\n"
                            "just some words\n"
                            "  savefolder  =   /home/me/records  \t\n"
                            "empty=\n"
                            "eq=a=b\n"
                            "quoted=\"  padded  \"\n"
                            "halfquote=\"x\n"
                            "SAVEFOLDER=second one loses\n"
                            "[QUELM]\n"
                            "late=in a repeated section\n"
                            "[cam1]\n"
                            "config=cam one\n";
    // A value of nullopt means the lookup finds nothing. Together the cases show that blanks are
    // trimmed around names and values, only the first '=' splits, a whole quote pair is stripped
    // but a lone quote stays, lines starting with ';' or '#' or lacking '=' are no entries, and
    // the first duplicate key wins.
    const struct {
        const char* section;
        const char* key;
        std::optional<QString> value;
    } cases[] = {
        {"quelm", "savefolder", QString("/home/me/records")},
        {"quelm", "empty", QString("")},
        {"quelm", "eq", QString("a=b")},
        {"quelm", "quoted", QString("  padded  ")},
        {"quelm", "halfquote", QString("\"x")},
        {"quelm", "; savefolder", std::nullopt},
        {"quelm", "just some words", std::nullopt},
        {"quelm", "late", std::nullopt}, // only the first matching section counts
        {"", "orphan", std::nullopt},
        {"cam1", "config", QString("cam one")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::FindValue(text, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniRead, ValuesAreUtf8AndCutAt2047Characters) {
    quelm::test::TempDir dir;
    const QString path = dir.file("q.ini");
    // "exact" holds exactly 2047 characters and reads back whole; "long" holds 2050 and reads back
    // cut to those 2047 'a's.
    const QString exact(2047, u'a');
    // A two-byte UTF-8 character checks that values decode as UTF-8.
    const QString umlaut = QString::fromUtf8("M\xC3\xBCller");
    // A pair that would straddle the limit is dropped whole rather than split.
    const QString astral = QString(2046, u'b') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
    // In "astral", 2046 'b's plus a four-byte UTF-8 character (two UTF-16 units, the 2047th and
    // 2048th) would pass the limit, so the read gives just the 2046 'b's.
    WriteAll(path, "[s]\nexact=" + exact.toUtf8() + "\nlong=" + exact.toUtf8() +
                       "xyz\nname=" + umlaut.toUtf8() + "\nastral=" + astral.toUtf8() + "\n");
    IniFile file(path);
    EXPECT_EQ(file.ReadString("s", "exact", ""), exact);
    EXPECT_EQ(file.ReadString("s", "long", ""), exact);
    EXPECT_EQ(file.ReadString("s", "name", ""), umlaut);
    EXPECT_EQ(file.ReadString("s", "astral", ""), QString(2046, u'b'));
}

// `ParseInteger` takes an optional sign, decimal or 0x hexadecimal digits, and surrounding blanks,
// and refuses anything else. Decimal must fit a 32-bit int, while hexadecimal may run up to
// 0xFFFFFFFF and wraps to the signed value of that pattern.
TEST(IniRead, IntegerParsing) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"25", 25},
        {"0x19", 25},
        {"0X19", 25},
        {"0xff", 255},
        {"007", 7},
        {"+5", 5},
        {"-5", -5},
        {" 12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1}, // a hexadecimal value is a 32-bit pattern
        {"-0x10", -16},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x1g", std::nullopt},
        {"$19", std::nullopt},
        {"--1", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini::ParseInteger(QString(c.text)), c.value) << '"' << c.text << '"';

    quelm::test::TempDir dir;
    // `ReadBool` goes through the integer parse: "2" is true, "0x0" false, and the non-integer
    // "abc" gives whichever default is passed.
    WriteAll(dir.file("q.ini"), "[quelm]\nEmailPort=0x19\nPhoneLang=2\nmanual=abc\nrtvideo=0x0\n");
    IniFile file(dir.file("q.ini"));
    EXPECT_EQ(file.ReadInteger("quelm", "EmailPort", 0), 25);
    EXPECT_EQ(file.ReadInteger("quelm", "PhoneLang", 0), 2);
    EXPECT_TRUE(file.ReadBool("quelm", "PhoneLang", false)) << "any nonzero integer is true";
    EXPECT_TRUE(file.ReadBool("quelm", "manual", true)) << "not an integer: the default";
    EXPECT_FALSE(file.ReadBool("quelm", "manual", false));
    EXPECT_FALSE(file.ReadBool("quelm", "rtvideo", true));
}

// `before` mixes CRLF and a bare LF line, padded values, an odd line without '=', a duplicate key
// in other case and a last line with no line end, to show that each edit leaves all of these
// alone.
TEST(IniWrite, ReplacesOneValueAndKeepsEveryOtherByte) {
    const QByteArray before = "; Quelm settings\r\n"
                              "\r\n"
                              "[quelm]\r\n"
                              "savefolder = /old/place   \r\n"
                              "odd line without equals\n"
                              "SaveFolder=duplicate stays\r\n"
                              "\tEmailPort\t=\t25\r\n"
                              "[cam1]\r\n"
                              "config=x";
    // In each case `after` is `before` with only the expected bytes changed. For example, "/new"
    // replaces "/old/place" but keeps the blanks around it and the line's CR.
    const struct {
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"QUELM", "SAVEFOLDER", "/new", QByteArray(before).replace("= /old/place   ", "= /new   ")},
        {"quelm", "EmailPort", "0x19", QByteArray(before).replace("=\t25\r", "=\t0x19\r")},
        {"cam1", "config", "y", QByteArray(before).replace("config=x", "config=y")},
        // A new key goes after the section's last entry, in the file's own line end.
        {"quelm", "manual", "0", QByteArray(before).replace("\t25\r\n", "\t25\r\nmanual=0\r\n")},
        {"cam1", "extra", "1", before + "\r\nextra=1"},
        {"MoveDAlg1", "qZones", "12", before + "\r\n\r\n[MoveDAlg1]\r\nqZones=12\r\n"},
        // Surrounding blanks and quote pairs survive by quoting.
        {"quelm", "EmailPort", " 25 ", QByteArray(before).replace("=\t25\r", "=\t\" 25 \"\r")},
        {"cam1", "config", "\"q\"", QByteArray(before).replace("config=x", "config=\"\"q\"\"")},
    };
    // Each edit must also read back as the value written, so `WithValue` and `FindValue` agree on
    // quoting and placement.
    for (const auto& c : cases) {
        const QByteArray after = ini::WithValue(before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after) << c.section << "/" << c.key;
        EXPECT_EQ(ini::FindValue(after, c.section, c.key), QString(c.value)) << c.key;
    }
}

TEST(IniWrite, NamesAndValuesStartingWithTheByteOrderMarkCharacterReadBack) {
    // Found by the fuzzer: a section written as "[\uFEFFs]" was never found again, as the name's first
    // character was taken for a byte-order mark and dropped. Only the file's own first bytes are one.
    const QString bom(QChar(0xFEFF));
    // `before` starts with an entry outside any section, so each case also has to add a section.
    const QByteArray before = "x=y\n";
    const struct {
        QString section, key, value;
    } cases[] = {
        {bom + "s", "x", "5"},
        {"s", bom + "k", "5"},
        {"s", "k", bom + "v"},
    };
    // Every name or value beginning with U+FEFF must be found by the value lookup and by both name
    // listings.
    for (const auto& c : cases) {
        const QByteArray after = ini::WithValue(before, c.section, c.key, c.value);
        EXPECT_EQ(ini::FindValue(after, c.section, c.key), c.value) << after.toStdString();
        EXPECT_TRUE(ini::SectionNames(after).contains(c.section));
        EXPECT_TRUE(ini::KeyNames(after, c.section).contains(c.key));
    }
    // The file's own mark is still no part of its first name.
    EXPECT_EQ(ini::FindValue("\xEF\xBB\xBF[s]\nk=v\n", "s", "k"), QString("v"));
}

TEST(IniWrite, ALastLineEndingInALoneCarriageReturnGetsItsLineFeed) {
    // Found by the fuzzer: the key appended after "[M5\r" used to join that line and read back as missing.
    const struct {
        QByteArray before;
        const char* section;
        QByteArray after;
    } cases[] = {
        {"[quelm]\r\nmanual=0\r\n[M5\r", "M5", "[quelm]\r\nmanual=0\r\n[M5\r\nsavefolder=0x20"},
        {"[M5]\r\nx=1\r", "M5", "[M5]\r\nx=1\r\nsavefolder=0x20"},
        {"[M5]\r\nx=1\r", "other", "[M5]\r\nx=1\r\n\r\n[other]\r\nsavefolder=0x20\r\n"},
    };
    for (const auto& c : cases) {
        const QByteArray after = ini::WithValue(c.before, c.section, "savefolder", "0x20");
        EXPECT_EQ(after, c.after) << c.before.toStdString();
        EXPECT_EQ(ini::FindValue(after, c.section, "savefolder"), QString("0x20"));
    }
}

TEST(IniWrite, EmptyAndBlankValuesAndNewFiles) {
    // A new file gets LF line ends. A byte-order mark is kept ahead of the new section, and an
    // empty value is filled in after '=' with its padding kept.
    EXPECT_EQ(ini::WithValue("", "quelm", "Skin", "MacOS2"), "[quelm]\nSkin=MacOS2\n");
    EXPECT_EQ(ini::WithValue("\xEF\xBB\xBF", "s", "k", "v"), "\xEF\xBB\xBF[s]\nk=v\n");
    EXPECT_EQ(ini::WithValue("[s]\nk=\n", "s", "k", "v"), "[s]\nk=v\n");
    EXPECT_EQ(ini::WithValue("[s]\nk  =  \n", "s", "k", "v"), "[s]\nk  =v  \n");
    EXPECT_EQ(ini::WithValue("[s]\nk=v\n", "s", "k", ""), "[s]\nk=\n");
    // A section line with no line end gets one before the new key, while the key itself ends the
    // text without one.
    EXPECT_EQ(ini::WithValue("[s]", "s", "k", "v"), "[s]\nk=v");
    // The key goes after the section's last entry, ahead of the blank line and the comment that
    // stand before "[b]".
    EXPECT_EQ(ini::WithValue("[a]\nx=1\n\n; about b\n[b]\n", "a", "y", "2"),
              "[a]\nx=1\ny=2\n\n; about b\n[b]\n");
    // The first matching section takes the key, where reads will look for it.
    EXPECT_EQ(ini::WithValue("[a]\nx=1\n[A]\ny=old\n", "a", "y", "new"), "[a]\nx=1\ny=new\n[A]\ny=old\n");
}

// Refused: line breaks in any field, an empty section or key, ']' in a section name, '=' in a key,
// and keys starting with '[', ';' or '#', which would read back as no entry.
TEST(IniWrite, NamesAndValuesThatCannotBeStoredAreRefused) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"quelm", "SMSText", "two\nlines"},
        {"quelm", "SMSText", "cr\rhere"},
        {"", "k", "v"},
        {"a]b", "k", "v"},
        {"quelm", "", "v"},
        {"quelm", "a=b", "v"},
        {"quelm", "[x", "v"},
        {"quelm", ";x", "v"},
        {"quelm", "#x", "v"},
        {"two\nlines", "k", "v"},
    };
    quelm::test::TempDir dir;
    const QString path = dir.file("q.ini");
    WriteAll(path, "[quelm]\nSMSText=old\n");
    IniFile file(path);
    // Each entry is refused before anything is written, so the file keeps its exact bytes.
    for (const auto& c : cases) {
        EXPECT_FALSE(ini::EntryError(c.section, c.key, c.value).isEmpty()) << c.section << "/" << c.key;
        EXPECT_THROW(file.WriteString(c.section, c.key, c.value), IniError) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ReadAll(path), "[quelm]\nSMSText=old\n");
}

// Writing to a file that does not yet exist creates it. `WriteBool` stores 0 or 1, `WriteInteger`
// stores signed decimal, and a new section is set off by a blank line.
TEST(IniWrite, CreatesTheFileAndReadsBackEveryType) {
    quelm::test::TempDir dir;
    const QString path = dir.file("quelm_parrin.ini");
    IniFile file(path);
    file.WriteString("quelm", "savefolder", "/srv/records");
    file.WriteInteger("quelm", "EmailPort", -587);
    file.WriteBool("quelm", "manual", false);
    file.WriteBool("quelm", "rtvideo", true);
    file.WriteString("MoveDAlg1", "ControlZone", "1,2,3");
    EXPECT_EQ(ReadAll(path), "[quelm]\nsavefolder=/srv/records\nEmailPort=-587\nmanual=0\nrtvideo=1\n\n"
                             "[MoveDAlg1]\nControlZone=1,2,3\n");
    EXPECT_EQ(file.ReadString("quelm", "savefolder", ""), "/srv/records");
    EXPECT_EQ(file.ReadInteger("quelm", "EmailPort", 0), -587);
    EXPECT_FALSE(file.ReadBool("quelm", "manual", true));
    EXPECT_TRUE(file.ReadBool("quelm", "rtvideo", false));

    // Nothing but the written files is left in the folder: the temporary file went by the rename.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quelm_parrin.ini"});
}

TEST(IniWrite, FailuresNameTheFileAndLeaveItWhole) {
    quelm::test::TempDir dir;
    WriteAll(dir.file("plain"), "not a folder");
    // Three paths that cannot be written: one under a missing folder, one under a plain file, and
    // a folder itself. Each must throw with the path in the message, without creating the folder
    // or touching the plain file.
    const QString paths[] = {dir.file("missing/q.ini"), dir.file("plain/q.ini"), dir.path()};
    for (const QString& path : paths) {
        IniFile file(path);
        try {
            file.WriteString("quelm", "k", "v");
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const IniError& e) {
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ReadAll(dir.file("plain")), "not a folder");
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

// The disk fills up during the write (a file-size limit stands in for it, and holds for root too): the old
// file stays as it was and no temporary file is left behind.
TEST(IniWrite, AFullDiskLeavesTheOldFileWhole) {
    quelm::test::TempDir dir;
    const QString path = dir.file("q.ini");
    const QByteArray before = "[quelm]\r\nSMSText=old\r\n; keep me\r\n";
    WriteAll(path, before);

    // The limit is saved to be restored, and `SIGXFSZ` is ignored so that a write past the limit
    // fails with an error instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes is below the 10000-character value written next, so the write can be only partly
    // done.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    IniFile file(path);
    std::string message;
    try {
        file.WriteString("quelm", "SMSText", QString(10000, u'x'));
    } catch (const IniError& e) {
        message = e.what();
    }
    // The limit and the handler are restored before any check, so later file writes in the run are
    // not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(message.find(path.toStdString()), std::string::npos) << "no error naming the file: " << message;
    EXPECT_NE(message.find("only part of it could be written"), std::string::npos) << message;
    EXPECT_EQ(ReadAll(path), before);
    // The file still holds its old bytes and is the only file in the folder, so no temporary file
    // is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"q.ini"});
}

} // namespace
