#pragma once
// Language files: "<language>.lng" in a language folder, read-only INI files read through the settings
// file's reader (UTF-8 with or without a byte-order mark, or UTF-16 LE with its mark; values up to 2047
// characters). Section "SpLangStr" holds the language strings; a window's section, named after the
// window, holds the captions of its components and the section "<window>.Hint" their hints.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelm {

inline constexpr char kLangFolderName[] = "Lang";
inline constexpr char kLangFileSuffix[] = ".lng";
inline constexpr char kLangStringsSection[] = "SpLangStr";
inline constexpr char kDefaultLanguage[] = "Default (English)";

// Where language files are looked up, in order: "Lang" in the program folder, "Lang" beside the
// executable (when that is another folder) and the installed data folder <prefix>/share/quelm/Lang of an
// executable in <prefix>/bin. The choice alone, without touching the disk.
QStringList LangFolderList(const QString& programFolder, const QString& executableFolder);
// The folders of this process.
QStringList LangFolders();

// The first existing file "<language>.lng" in the language folders; empty when there is none (an empty
// language names the file ".lng", which does not exist).
QString LangFilePath(const QString& language);

// The languages the folders offer: the names of their "*.lng" files without the extension, each folder's
// sorted by name, a name found in an earlier folder not repeated.
QStringList LangFileNames();

// The text of one language file, read once. A missing or unreadable file reads as an empty one.
class LangFile {
public:
    LangFile() = default;
    // The file of a language as LangFilePath finds it.
    static LangFile OfLanguage(const QString& language);
    // A file by its full name.
    static LangFile FromFile(const QString& fileName);
    // A file's bytes as read from disk (see ini::Utf8Text for the encodings), under the given name.
    static LangFile FromBytes(const QByteArray& fileBytes, const QString& fileName = QString());

    bool IsEmpty() const { return text_.isEmpty(); }
    const QString& FileName() const { return fileName_; }
    // The key names of a section in file order (names matched without regard to case).
    QStringList Keys(const QString& section) const;
    // The value of a key, at most 2047 characters; empty when missing.
    QString Value(const QString& section, const QString& key) const;
    bool HasKey(const QString& section, const QString& key) const;
    // Every section name in file order.
    QStringList Sections() const;

private:
    QString fileName_;
    QByteArray text_; // UTF-8
};

// Replaces the language strings by section "SpLangStr" of the language's file, key by key in the table's
// order; a missing key or an empty value keeps the string's current text. No file: nothing changes.
void LoadLangStrings(const QString& language);
void LoadLangStrings(const LangFile& file);

} // namespace quelm
