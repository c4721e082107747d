/*
 * Finds and reads language files. LangFolderList builds an ordered, duplicate-free list of
 * folders, and both LangFilePath and LangFileNames walk it so that an earlier folder wins. A
 * LangFile keeps a file's text, converted once to UTF-8, and answers every lookup from that copy
 * through the ini rules without reading the disk again. LoadLangStrings copies the non-empty
 * values of section "SpLangStr" into the string table.
 */
#include "core/lang_file.h"

#include "core/ini_file.h"
#include "core/lang_strings.h"
#include "core/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quelm {

QStringList LangFolderList(const QString& programFolder, const QString& executableFolder) {
    const QString lang = QLatin1String(kLangFolderName);
    QStringList folders;
    auto add = [&folders](const QString& folder) {
        // Cleaning makes two spellings of one folder compare equal. An executable in the program
        // folder therefore adds it once, and "/opt/q/bin/../share/quelm/Lang" is kept as
        // "/opt/q/share/quelm/Lang".
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean))
            folders << clean;
    };
    // An empty folder is skipped rather than turned into the root path "/Lang".
    if (!programFolder.isEmpty())
        add(programFolder + QLatin1Char('/') + lang);
    if (!executableFolder.isEmpty()) {
        add(executableFolder + QLatin1Char('/') + lang);
        add(executableFolder + QStringLiteral("/../share/quelm/") + lang);
    }
    return folders;
}

QStringList LangFolders() {
    return LangFolderList(ProgramFolder(), QCoreApplication::applicationDirPath());
}

QString LangFilePath(const QString& language) {
    const QString name = language + QLatin1String(kLangFileSuffix);
    for (const QString& folder : LangFolders()) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        // Folders are tried in list order and the first regular file is returned, so a
        // program-folder file hides an installed file of the same name.
        if (info.isFile())
            return info.filePath();
    }
    return {};
}

QStringList LangFileNames() {
    QStringList names;
    const QString suffix = QLatin1String(kLangFileSuffix);
    for (const QString& folder : LangFolders()) {
        const QStringList files =
            QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            // "Deutsch.lng" gives "Deutsch"; the name filter guarantees that the suffix is there
            // to cut.
            const QString name = file.left(file.size() - suffix.size());
            // A case-sensitive check, so a name already offered by an earlier folder is not listed
            // again.
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

LangFile LangFile::OfLanguage(const QString& language) {
    const QString path = LangFilePath(language);
    // With no file this gives a default LangFile, whose empty text makes every lookup miss.
    return path.isEmpty() ? LangFile() : FromFile(path);
}

LangFile LangFile::FromFile(const QString& fileName) {
    LangFile file;
    file.fileName_ = fileName;
    file.text_ = IniFile(fileName).ReadText();
    return file;
}

LangFile LangFile::FromBytes(const QByteArray& fileBytes, const QString& fileName) {
    LangFile file;
    file.fileName_ = fileName;
    file.text_ = ini::Utf8Text(fileBytes);
    return file;
}

QStringList LangFile::Keys(const QString& section) const {
    return ini::KeyNames(text_, section);
}

QString LangFile::Value(const QString& section, const QString& key) const {
    const auto value = ini::FindValue(text_, section, key);
    return value ? ini::Truncated(*value) : QString();
}

bool LangFile::HasKey(const QString& section, const QString& key) const {
    // Unlike Value, this tells a key with an empty value apart from a missing key.
    return ini::FindValue(text_, section, key).has_value();
}

QStringList LangFile::Sections() const {
    return ini::SectionNames(text_);
}

void LoadLangStrings(const QString& language) {
    LoadLangStrings(LangFile::OfLanguage(language));
}

void LoadLangStrings(const LangFile& file) {
    const QString section = QLatin1String(kLangStringsSection);
    for (int i = 0; i < kLangKeyCount; ++i) {
        const auto key = static_cast<LangKey>(i);
        // An empty value would leave a message with no text at all; the string keeps its text instead.
        const QString text = file.Value(section, QLatin1String(LangKeyName(key)));
        if (!text.isEmpty())
            SetLang(key, text);
    }
}

} // namespace quelm
