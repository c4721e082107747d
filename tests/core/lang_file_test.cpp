// Language files: where they are found, how they are read (encodings, long values, damaged files) and
// how the language strings take their texts from them.
#include "core/lang_file.h"

#include "core/ini_file.h"
#include "core/lang_strings.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using namespace quelm;
using test::WriteAll;

// A program folder of its own ($QUELM_HOME) with a "Lang" folder; the strings start English and are
// English again afterwards.
class LangFolder : public ::testing::Test {
protected:
    // The old QUELM_HOME is kept for TearDown, and the variable then points at the temporary
    // folder. "Lang" is made so Write has a folder to write into. The strings are reset because a
    // string loaded by another test in the same process would otherwise remain.
    void SetUp() override {
        oldHome_ = qgetenv("QUELM_HOME");
        qputenv("QUELM_HOME", dir_.path().toUtf8());
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Lang"));
        ResetLangStrings();
    }
    void TearDown() override {
        ResetLangStrings();
        // qgetenv gives a null array when the variable was unset, so isNull tells "unset" from
        // "set to empty" and restores exactly that state.
        if (oldHome_.isNull())
            qunsetenv("QUELM_HOME");
        else
            qputenv("QUELM_HOME", oldHome_);
    }
    // LangPath("") gives the Lang folder itself, which later tests remove or make subfolders in.
    QString LangPath(const QString& name) const { return dir_.file("Lang/" + name); }
    void Write(const QString& name, const QByteArray& bytes) { WriteAll(LangPath(name), bytes); }

    test::TempDir dir_;
    QByteArray oldHome_;
};

// Writes the FF FE mark, then each UTF-16 code unit low byte first, so 'A' becomes 41 00. QString
// iterates code units, so a character outside the basic plane, such as the one in kSample, becomes
// two surrogate units, four bytes in all.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

// CRLF line ends and a character outside the basic plane test both surrogate pairs in UTF-16 and
// four-byte sequences in UTF-8.
const QString kSample = QStringLiteral("[SpLangStr]\r\nLogOn=Quelm запущен.\r\nWatchOn=Überwachung 𝄞 ein\r\n"
                                       "[LogForm]\r\nCaption=Журнал\r\nSaveBtn=Сохранить\r\n");

// Keys("logform") and Value(..., "savebtn") show that section and key lookups ignore case, while
// Sections and Keys return names in file order and as spelled.
TEST_F(LangFolder, Utf8WithAndWithoutMarkAndUtf16LeReadAlike) {
    Write("plain.lng", kSample.toUtf8());
    Write("marked.lng", "\xEF\xBB\xBF" + kSample.toUtf8());
    Write("wide.lng", Utf16Le(kSample));
    for (const char* language : {"plain", "marked", "wide"}) {
        SCOPED_TRACE(language);
        const LangFile file = LangFile::OfLanguage(QString::fromLatin1(language));
        ASSERT_FALSE(file.IsEmpty());
        EXPECT_EQ(file.Sections(), QStringList({"SpLangStr", "LogForm"}));
        EXPECT_EQ(file.Keys("logform"), QStringList({"Caption", "SaveBtn"}));
        EXPECT_EQ(file.Value("LogForm", "savebtn"), "Сохранить");
        EXPECT_EQ(file.Value("SpLangStr", "WatchOn"), "Überwachung 𝄞 ein");

        // Resetting first means the Lang checks see only what this encoding's file supplied.
        ResetLangStrings();
        LoadLangStrings(QString::fromLatin1(language));
        EXPECT_EQ(Lang(LangKey::LogOn), "Quelm запущен.");
        EXPECT_EQ(Lang(LangKey::WatchOn), "Überwachung 𝄞 ein");
    }
}

// Lower-case section and key names still match and an unknown key is ignored. WatchOn under
// another section does not count, so every key except LogOn must keep its LangDefault text; the
// loop walks all keys by casting each index below kLangKeyCount.
TEST_F(LangFolder, AFileWithOnlyLogOnChangesOnlyThatString) {
    Write("Only.lng", "[splangstr]\nlogon=Quelm angemeldet.\nNoSuchKey=ignored\n[Other]\nWatchOn=not here\n");
    LoadLangStrings("Only");
    for (int i = 0; i < kLangKeyCount; ++i) {
        const auto key = static_cast<LangKey>(i);
        if (key == LangKey::LogOn)
            EXPECT_EQ(Lang(key), "Quelm angemeldet.");
        else
            EXPECT_EQ(Lang(key), QString::fromUtf8(LangDefault(key))) << LangKeyName(key);
    }
}

// An empty name, the "Default (English)" choice and a name with no file all give an empty path and
// an empty LangFile. Suomi.lng exists only for the last part, where even an existing language is
// not found once the whole folder is removed.
TEST_F(LangFolder, NoChosenLanguageOrNoSuchFileLeavesEverythingEnglish) {
    Write("Suomi.lng", "[SpLangStr]\nLogOn=Quelm käynnistyi.\n");
    for (const QString& language :
         {QString(), QStringLiteral("Default (English)"), QStringLiteral("Klingon")}) {
        EXPECT_EQ(LangFilePath(language), "") << language.toStdString();
        EXPECT_TRUE(LangFile::OfLanguage(language).IsEmpty());
        LoadLangStrings(language);
        EXPECT_EQ(Lang(LangKey::LogOn), "Quelm logged on.");
    }
    // The folder itself missing is no error either.
    ASSERT_TRUE(QDir(LangPath("")).removeRecursively());
    LoadLangStrings("Suomi");
    EXPECT_EQ(Lang(LangKey::LogOn), "Quelm logged on.");
}

// An empty value does not blank the string; its English text stays.
TEST_F(LangFolder, AnEmptyValueKeepsTheStringsText) {
    Write("Gaps.lng", "[SpLangStr]\nLogOn=\nWatchOn=Наблюдение включено.\n");
    LoadLangStrings("Gaps");
    EXPECT_EQ(Lang(LangKey::LogOn), "Quelm logged on.");
    EXPECT_EQ(Lang(LangKey::WatchOn), "Наблюдение включено.");
}

// Of 3000 characters only the first 2047 are kept, and what is cut off must not spill into the
// next line's key.
TEST_F(LangFolder, LongValuesAreCutAt2047CharactersAndBinaryFilesDoNoHarm) {
    const QString longText(3000, QChar(u'ж'));
    Write("Long.lng", "[SpLangStr]\nStopRec=" + longText.toUtf8() + "\nStartRec=next line intact\n");
    LoadLangStrings("Long");
    EXPECT_EQ(Lang(LangKey::StopRec), longText.left(2047));
    EXPECT_EQ(Lang(LangKey::StartRec), "next line intact");

    // Random bytes, NULs, a lone UTF-16 mark, an odd-sized UTF-16 file, invalid UTF-8 in a value: no
    // crash, and nothing but the strings the file names changes.
    ResetLangStrings();
    QByteArray noise(200000, '\0');
    // A fixed seed of 15 makes the noise, and so any failure, the same on every run.
    QRandomGenerator rng(15);
    for (char& c : noise)
        c = static_cast<char>(rng.bounded(256));
    Write("Noise.lng", noise + "\n[SpLangStr]\nLogOff=\xC3\x28\xFF\x00tail\n" + noise);
    Write("Mark.lng", QByteArray("\xFF\xFE", 2));
    // The extra byte gives the UTF-16 file an odd length; the whole units before it must still
    // read, so Date comes out as "Datum".
    Write("Odd.lng", Utf16Le("[SpLangStr]\nDate=Datum\n") + 'x');
    for (const char* language : {"Noise", "Mark", "Odd"})
        LoadLangStrings(QString::fromLatin1(language));
    EXPECT_EQ(Lang(LangKey::Date), "Datum");
    // Whatever LogOff ends up holding after the damaged value, it must be non-empty and within the
    // 2047 cap.
    EXPECT_FALSE(Lang(LangKey::LogOff).isEmpty());
    EXPECT_LE(Lang(LangKey::LogOff).size(), 2047);
    EXPECT_EQ(Lang(LangKey::LogOn), "Quelm logged on.");
    EXPECT_EQ(Lang(LangKey::FileDoesNotExists), "File does not exists.");

    // A folder named like a language file is not one.
    ASSERT_TRUE(QDir(LangPath("")).mkdir("Folder.lng"));
    // Folder.lng is a directory, so no language file is found for "Folder".
    EXPECT_EQ(LangFilePath("Folder"), "");
}

// Loading and listing keys must leave the file's bytes and modification time unchanged.
TEST_F(LangFolder, NothingIsWrittenToALanguageFile) {
    const QByteArray bytes = Utf16Le(kSample);
    Write("wide.lng", bytes);
    const QDateTime before = QFileInfo(LangPath("wide.lng")).lastModified();
    LoadLangStrings("wide");
    (void)LangFile::OfLanguage("wide").Keys("LogForm");
    EXPECT_EQ(test::ReadAll(LangPath("wide.lng")), bytes);
    EXPECT_EQ(QFileInfo(LangPath("wide.lng")).lastModified(), before);
}

// The arguments are the program folder, then the executable's folder. The third entry is
// "share/quelm/Lang" beside the executable folder's parent, so "/usr/bin" gives
// "/usr/share/quelm/Lang". A trailing slash does not stop the two folders from being seen as one.
TEST(LangFolders, ProgramFolderThenBesideTheExecutableThenTheInstalledDataFolder) {
    EXPECT_EQ(LangFolderList("/home/u/.local/share/quelm", "/usr/bin"),
              QStringList({"/home/u/.local/share/quelm/Lang", "/usr/bin/Lang", "/usr/share/quelm/Lang"}));
    // A program kept in its own writable folder: that folder once.
    EXPECT_EQ(LangFolderList("/opt/quelm", "/opt/quelm/"),
              QStringList({"/opt/quelm/Lang", "/opt/share/quelm/Lang"}));
}

TEST_F(LangFolder, TheProgramFolderWinsAndTheListNamesEveryLanguageOnce) {
    // The test program's own folders hold no language files; the data folder beside it is made here, with
    // languages no other test of this program looks up, since tests may run side by side.
    const QString exeFolder = QCoreApplication::applicationDirPath();
    // Built the same way as the third LangFolderList entry, so the lookup finds these files.
    const QString share = QDir::cleanPath(exeFolder + "/../share");
    const QString data = share + "/quelm/Lang";
    // A share folder that already exists is never used, so cleanup can remove only what this test
    // made; the guard's destructor removes it whenever the test body leaves.
    if (QFileInfo::exists(share) || !QDir().mkpath(data))
        GTEST_SKIP() << "cannot make a data folder beside the test program";
    struct RemoveShare {
        QString path;
        ~RemoveShare() { QDir(path).removeRecursively(); }
    } cleanup{share};
    WriteAll(data + "/Russian.lng", "[SpLangStr]\nLogOn=installed\n");
    WriteAll(data + "/Deutsch.lng", "[SpLangStr]\nLogOn=Quelm gestartet.\n");
    Write("Russian.lng", "[SpLangStr]\nLogOn=own\n");
    Write("Zulu.lng", "[SpLangStr]\n");
    Write("notes.txt", "not a language\n");

    // Russian exists in both folders and the program folder's copy wins; Deutsch exists only in
    // the data folder. The names list Russian once, leaves out notes.txt, and puts the program
    // folder's names before the data folder's.
    EXPECT_EQ(LangFilePath("Russian"), LangPath("Russian.lng"));
    EXPECT_EQ(LangFilePath("Deutsch"), data + "/Deutsch.lng");
    EXPECT_EQ(LangFileNames(), QStringList({"Russian", "Zulu", "Deutsch"}));
    LoadLangStrings("Deutsch");
    EXPECT_EQ(Lang(LangKey::LogOn), "Quelm gestartet.");
    LoadLangStrings("Russian");
    EXPECT_EQ(Lang(LangKey::LogOn), "own");
}

// A UTF-16 settings file is read like any other: "0x19" reads as 25 and "QUELM" finds section
// quelm. One write rewrites the whole file as UTF-8 without the mark, keeping its CRLF line ends.
TEST(IniUtf16, ASettingsFileInUtf16IsReadAndRewrittenWholeAsUtf8) {
    test::TempDir dir;
    const QString name = dir.file("q.ini");
    WriteAll(name, Utf16Le("[quelm]\r\nSMSText=Тревога\r\nEmailPort=0x19\r\n"));
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString("quelm", "SMSText", ""), "Тревога");
    EXPECT_EQ(ini.ReadInteger("quelm", "EmailPort", 0), 25);
    EXPECT_EQ(ini.ReadSectionKeys("QUELM"), QStringList({"SMSText", "EmailPort"}));
    ini.WriteString("quelm", "PhoneNumber", "89991234567");
    EXPECT_EQ(test::ReadAll(name),
              "[quelm]\r\nSMSText=Тревога\r\nEmailPort=0x19\r\nPhoneNumber=89991234567\r\n");
}

} // namespace
