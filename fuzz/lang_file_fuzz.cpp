// Reads arbitrary bytes as a language file and looks strings up in it. The same text stored as UTF-8,
// UTF-8 with its byte-order mark and UTF-16 LE with its mark reads the same everywhere; every value found
// is within the length limit, and loading the language strings from the file gives each string the
// file's value or keeps its English text.
#include "core/lang_file.h"
#include "core/lang_strings.h"
#include "fuzz/fuzz_check.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

using quelm::fuzz::Check;

using quelm::LangFile;

constexpr qsizetype kMaxValue = 2047;

// What a reader sees of the file: sections, their keys and values, limited so that a large input stays
// quick.
struct Seen {
    QStringList sections;
    QList<QStringList> keys;
    QStringList values;
    bool operator==(const Seen&) const = default;
};

Seen Look(const LangFile& file) {
    Seen seen;
    seen.sections = file.Sections().mid(0, 6);
    seen.sections.append(QLatin1String(quelm::kLangStringsSection));
    for (const QString& section : seen.sections) {
        const QStringList keys = file.Keys(section).mid(0, 8);
        seen.keys.append(keys);
        for (const QString& key : keys) {
            const QString value = file.Value(section, key);
            Check(value.size() <= kMaxValue, "a value within the limit");
            if (key == key.trimmed()) // a wanted name loses more blanks than a name in the file
                Check(file.HasKey(section, key), "a listed key is found");
            seen.values.append(value);
        }
    }
    return seen;
}

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The bytes as they are: UTF-8, or UTF-16 LE when they start with its mark.
    const LangFile raw = LangFile::FromBytes(bytes);
    const Seen rawSeen = Look(raw);

    quelm::ResetLangStrings();
    quelm::LoadLangStrings(raw);
    const QString section = QLatin1String(quelm::kLangStringsSection);
    for (int i = 0; i < quelm::kLangKeyCount; ++i) {
        const auto key = static_cast<quelm::LangKey>(i);
        const QString value = raw.Value(section, QLatin1String(quelm::LangKeyName(key)));
        const QString expected = value.isEmpty() ? QString::fromUtf8(quelm::LangDefault(key)) : value;
        Check(quelm::Lang(key) == expected, "a language string is the file's value or its default");
    }

    // The same text in the three encodings. A text that starts with U+FEFF itself is left out: without a
    // mark of its own, UTF-8 cannot tell that character from the mark.
    const QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        return 0;
    const Seen plain = Look(LangFile::FromBytes(text.toUtf8()));
    Check(Look(LangFile::FromBytes("\xEF\xBB\xBF" + text.toUtf8())) == plain, "UTF-8 with its mark");
    Check(Look(LangFile::FromBytes("\xFF\xFE" + Utf16Le(text))) == plain, "UTF-16 LE with its mark");
    if (!bytes.startsWith("\xFF\xFE") && text.toUtf8() == bytes)
        Check(rawSeen == plain, "the bytes as UTF-8");

    // UTF-16 LE without a mark reads as UTF-8 text with NULs; it reads, within the limits.
    (void)Look(LangFile::FromBytes(Utf16Le(text)));
    return 0;
}
