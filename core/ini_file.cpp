/*
 * Reads and edits INI text by byte ranges, so everything it does not change stays byte for byte as
 * it was. ParseLines cuts the text into Line records whose spans point into the text; FindSection
 * and FindKey locate entries by case-insensitive names; WithValue splices one new value or line
 * into a copy of the text. IniFile re-reads the file on every read and, on writes, validates all
 * entries first, applies them in order, and replaces the file only when the text changed. UTF-16
 * little-endian files are converted to UTF-8 before any of this.
 */
#include "core/ini_file.h"

#include "core/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdint>
#include <utility>
#include <vector>

namespace quelm {

namespace {

// Only space and tab are trimmed; any other character, including a form feed or a non-breaking
// space, stays part of a name or value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A byte range [begin, end) of the text.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

// An all-blank span shrinks to an empty span at its end.
Span Trim(const QByteArray& text, Span s) {
    while (s.begin < s.end && IsBlank(text[s.begin]))
        ++s.begin;
    while (s.end > s.begin && IsBlank(text[s.end - 1]))
        --s.end;
    return s;
}

// The text of a name or value. A piece that starts with the bytes of U+FEFF keeps that character: only the
// file's own first bytes are its byte-order mark, and a name that lost it would never be found again.
QString Utf8Piece(const QByteArray& text, Span s) {
    // A new decoder per piece, so no decoding state carries over from one piece to the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.constData() + s.begin, s.size()));
}

// The first c in s, or s.end when there is none.
qsizetype IndexIn(const QByteArray& text, char c, Span s) {
    for (qsizetype i = s.begin; i < s.end; ++i)
        if (text[i] == c)
            return i;
    return s.end;
}

// Other is a non-blank line that is neither a header nor a comment and has no '='; it is kept in
// the text but never matches any name.
enum class LineKind { Blank, Section, Comment, Entry, Other };

struct Line {
    qsizetype begin = 0;      // first byte of the line
    qsizetype contentEnd = 0; // end of the line without its line end
    qsizetype end = 0;        // after the line end ("\n" or "\r\n"), or the end of the text
    LineKind kind = LineKind::Other;
    Span name;               // section or key name, trimmed
    Span value;              // value, trimmed (still quoted); for a blank value an empty span after the '='
    bool terminated = false; // ends with "\n"
    bool hasLineEnd() const { return terminated; }
    // What completes the line end of a last line that has none: a lone "\r" at the end of the text only
    // needs its "\n", so that what is appended starts a line of its own.
    QByteArray LineEndCompletion(const QByteArray& eol) const {
        // Example: text ending "a=1\r" has end one past contentEnd, so "\n" completes it; text
        // ending "a=1" gets the file's eol; a terminated line needs nothing.
        return terminated ? QByteArray() : end > contentEnd ? QByteArray("\n") : eol;
    }
};

// The UTF-8 byte-order mark is skipped, so the first line's name never starts with it; all spans
// still index the whole text.
qsizetype BodyStart(const QByteArray& text) {
    return text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// A header name runs to the first ']' or, without one, to the end of the line, so "[abc" names
// "abc"; anything after ']' is ignored. Comments count only at the start of a line, so a ';' later
// in a value belongs to it. Entries split at the first '=': "  key = a=b " gives the name "key"
// and the value "a=b".
Line ParseLine(const QByteArray& text, qsizetype begin) {
    Line line;
    line.begin = begin;
    qsizetype newline = text.indexOf('\n', begin);
    line.end = newline < 0 ? text.size() : newline + 1;
    line.contentEnd = newline < 0 ? text.size() : newline;
    line.terminated = newline >= 0;
    // Only a '\r' right before the line end or at the end of the text is removed; one inside the
    // line stays content.
    if (line.contentEnd > begin && text[line.contentEnd - 1] == '\r')
        --line.contentEnd;

    const Span content = Trim(text, {begin, line.contentEnd});
    if (content.size() == 0) {
        line.kind = LineKind::Blank;
        return line;
    }
    const char first = text[content.begin];
    if (first == '[') {
        line.kind = LineKind::Section;
        const qsizetype close = IndexIn(text, ']', {content.begin + 1, content.end});
        line.name = Trim(text, {content.begin + 1, close});
        return line;
    }
    if (first == ';' || first == '#') {
        line.kind = LineKind::Comment;
        return line;
    }
    const qsizetype eq = IndexIn(text, '=', content);
    if (eq == content.end) {
        line.kind = LineKind::Other;
        return line;
    }
    line.kind = LineKind::Entry;
    line.name = Trim(text, {content.begin, eq});
    line.value = Trim(text, {eq + 1, content.end});
    return line;
}

std::vector<Line> ParseLines(const QByteArray& text) {
    std::vector<Line> lines;
    // Each line starts where the previous one ended, so the lines cover the body without gaps; an
    // empty text gives no lines.
    for (qsizetype pos = BodyStart(text); pos < text.size();) {
        lines.push_back(ParseLine(text, pos));
        pos = lines.back().end;
    }
    return lines;
}

// Example: the header "[Video]" matches the wanted name "video".
bool NameIs(const QByteArray& text, Span name, const QString& wanted) {
    return Utf8Piece(text, name).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where a section's lines are: the header's index and one past its last line (the next header or the end).
struct SectionRange {
    std::size_t header = 0;
    std::size_t end = 0;
};

// The first header with the name wins; a later header of the same name is never searched. Entries
// before the first header belong to no section.
std::optional<SectionRange> FindSection(const QByteArray& text, const std::vector<Line>& lines,
                                        const QString& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !NameIs(text, lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != LineKind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// The first entry with the key wins, so later duplicates are ignored by reads and left untouched
// by writes.
std::optional<std::size_t> FindKey(const QByteArray& text, const std::vector<Line>& lines, SectionRange range,
                                   const QString& key) {
    for (std::size_t i = range.header + 1; i < range.end; ++i)
        if (lines[i].kind == LineKind::Entry && NameIs(text, lines[i].name, key))
            return i;
    return std::nullopt;
}

// Quotes keep what a read would otherwise change: leading or trailing blanks, which ParseLine
// trims, and one outer pair of quotes, which FindValue strips. The value "x" in quotes is written
// as ""x"" and read back as "x" in quotes; an empty value is written bare.
bool NeedsQuotes(const QString& value) {
    if (value.isEmpty())
        return false;
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (blank(value.front()) || blank(value.back()))
        return true;
    return value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
}

QByteArray EncodedValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    return NeedsQuotes(value) ? '"' + bytes + '"' : bytes;
}

// The first line end decides for the whole file; a text without any newline gets "\n".
QByteArray LineEndOf(const QByteArray& text) {
    const qsizetype newline = text.indexOf('\n');
    if (newline < 0)
        return "\n";
    return newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

QString FileMessage(const QString& fileName, const QString& reason) {
    return QStringLiteral("Cannot write the settings file \"%1\": %2").arg(fileName, reason);
}

} // namespace

namespace ini {

// Example: the line key = " a " yields " a " with its blanks, since one outer pair of quotes is
// removed after trimming.
std::optional<QString> FindValue(const QByteArray& text, const QString& section, const QString& key) {
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    const std::vector<Line> lines = ParseLines(text);
    const auto range = FindSection(text, lines, wantedSection);
    if (!range)
        return std::nullopt;
    const auto index = FindKey(text, lines, *range, wantedKey);
    if (!index)
        return std::nullopt;
    Span value = lines[*index].value;
    if (value.size() >= 2 && text[value.begin] == '"' && text[value.end - 1] == '"') {
        ++value.begin;
        --value.end;
    }
    return Utf8Piece(text, value);
}

// Only the UTF-16 little-endian mark is recognized; any other text, UTF-8 with or without its
// mark, comes back unchanged. Surrogate pairs pass through as two code units and become one
// character in toUtf8.
QByteArray Utf8Text(const QByteArray& fileBytes) {
    if (!fileBytes.startsWith("\xFF\xFE"))
        return fileBytes;
    // An odd last byte cannot be a character and is dropped.
    const qsizetype units = (fileBytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileBytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text.toUtf8();
}

// Names come in file order and as written, duplicates included; a missing section gives an empty
// list.
QStringList KeyNames(const QByteArray& text, const QString& section) {
    const std::vector<Line> lines = ParseLines(text);
    const auto range = FindSection(text, lines, section.trimmed());
    QStringList names;
    if (!range)
        return names;
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (lines[i].kind == LineKind::Entry)
            names << Utf8Piece(text, lines[i].name);
    return names;
}

// Every header counts, so a name that appears twice is listed twice.
QStringList SectionNames(const QByteArray& text) {
    QStringList names;
    for (const Line& line : ParseLines(text))
        if (line.kind == LineKind::Section)
            names << Utf8Piece(text, line.name);
    return names;
}

// The length counts UTF-16 code units; a cut that would split a surrogate pair is made one unit
// shorter.
QString Truncated(const QString& value) {
    if (value.size() <= MaxValueLength)
        return value;
    qsizetype n = MaxValueLength;
    if (value[n - 1].isHighSurrogate() && value[n].isLowSurrogate())
        --n;
    return value.left(n);
}

// Accepts an optional sign, an optional 0x prefix and ASCII digits only. Examples: "0xFFFFFFFF"
// gives -1, "-0x10" gives -16, "-2147483648" gives the smallest int, and "2147483648" or "0x"
// gives nothing.
std::optional<int> ParseInteger(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const bool hex = text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    if (hex)
        text = text.mid(2);
    if (text.isEmpty())
        return std::nullopt;

    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    std::uint64_t magnitude = 0;
    for (QChar c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        // Checking after every digit keeps magnitude at most limit * 16 + 15, so the 64-bit
        // accumulator cannot overflow.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Modular 32-bit arithmetic: a hexadecimal value is a bit pattern, and -2147483648 comes out exact.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<int>(negative ? 0u - bits : bits);
}

// Returns an empty string when the entry is acceptable; each rule rejects text that ParseLine
// would read back as a different line or split across lines.
QString EntryError(const QString& section, const QString& key, const QString& value) {
    auto hasLineBreak = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty())
        return QStringLiteral("the section name is empty");
    if (hasLineBreak(s) || s.contains(u']'))
        return QStringLiteral("the section name \"%1\" holds a line break or ']'").arg(s);
    if (k.isEmpty())
        return QStringLiteral("the key name in section [%1] is empty").arg(s);
    // k is non-empty here, so front() is defined.
    if (hasLineBreak(k) || k.contains(u'=') || k.front() == u'[' || k.front() == u';' || k.front() == u'#')
        return QStringLiteral("the key name \"%1\" in section [%2] holds a line break or '=', or starts with "
                              "'[', ';' or '#'")
            .arg(k, s);
    if (hasLineBreak(value))
        return QStringLiteral("the value of \"%1\" in section [%2] holds a line break").arg(k, s);
    return {};
}

// Three cases: the section is missing and is appended with the entry, the key exists and only its
// value bytes are replaced, or the key is inserted into the section. Throws std::invalid_argument
// for an entry EntryError rejects.
QByteArray WithValue(const QByteArray& text, const QString& section, const QString& key,
                     const QString& value) {
    if (const QString error = EntryError(section, key, value); !error.isEmpty())
        throw std::invalid_argument(error.toStdString());
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    const QByteArray encoded = EncodedValue(value);
    const QByteArray eol = LineEndOf(text);
    const QByteArray entry = wantedKey.toUtf8() + '=' + encoded;
    const std::vector<Line> lines = ParseLines(text);

    QByteArray result = text;
    const auto range = FindSection(text, lines, wantedSection);
    if (!range) {
        QByteArray added;
        // Example: "a=1" with no line end gives "a=1\n\n[S]\nk=v\n": the line end is completed,
        // and a blank line separates the new section unless the last line is already blank.
        if (!lines.empty()) {
            added += lines.back().LineEndCompletion(eol);
            if (lines.back().kind != LineKind::Blank)
                added += eol;
        }
        added += '[' + wantedSection.toUtf8() + ']' + eol + entry + eol;
        return result + added;
    }
    if (const auto index = FindKey(text, lines, *range, wantedKey)) {
        const Span old = lines[*index].value;
        // Only the value span changes, so the key's spelling and the spacing around '=' stay; for
        // a blank value the empty span after '=' makes this an insertion.
        return result.replace(old.begin, old.size(), encoded);
    }
    // A new key goes after the section's last entry, so comments and blank lines before the next section stay
    // with it.
    std::size_t after = range->header;
    // With no entries, after stays at the header, so the key goes right after it.
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (lines[i].kind == LineKind::Entry)
            after = i;
    const Line& line = lines[after];
    if (line.hasLineEnd())
        return result.insert(line.end, entry + eol);
    return result.insert(line.end, line.LineEndCompletion(eol) + entry);
}

} // namespace ini

IniFile::IniFile(QString fileName)
    : fileName_(std::move(fileName)) {}

// A missing or unreadable file reads as empty text, so every read then returns its default.
QByteArray IniFile::ReadText() const {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return ini::Utf8Text(bytes);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const auto value = ini::FindValue(ReadText(), section, key);
    return value ? ini::Truncated(*value) : defaultValue;
}

QStringList IniFile::ReadSectionKeys(const QString& section) const {
    return ini::KeyNames(ReadText(), section);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    // A missing key gives an empty string, which ParseInteger rejects, so the default comes back.
    const QString text = ReadString(section, key, QString());
    return ini::ParseInteger(text).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any non-zero integer is true; a value that is not an integer gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    WriteValues(section, {{key, value}});
}

// Every entry is checked before the file is read, so a bad entry throws IniError and nothing is
// written. Entries apply in order, so a key given twice keeps the later value.
void IniFile::WriteValues(const QString& section, const QList<std::pair<QString, QString>>& entries) {
    for (const auto& [key, value] : entries)
        if (const QString error = ini::EntryError(section, key, value); !error.isEmpty())
            throw IniError(FileMessage(fileName_, error).toStdString());

    QByteArray old;
    const bool exists = QFileInfo::exists(fileName_);
    if (exists) {
        QFile file(fileName_);
        if (!file.open(QIODevice::ReadOnly))
            throw IniError(FileMessage(fileName_, file.errorString()).toStdString());
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw IniError(FileMessage(fileName_, file.errorString()).toStdString());
        // A UTF-16 file is rewritten as UTF-8, the one encoding the lines are edited in.
        old = ini::Utf8Text(old);
    }
    QByteArray text = old;
    for (const auto& [key, value] : entries)
        text = ini::WithValue(text, section, key, value);
    // A missing file is written even when the text is empty, so an empty entry list still creates
    // it.
    if (exists && text == old)
        return;

    // The new text replaces the old one by a rename, so a crash leaves either the old file or the new one.
    if (const QString reason = ReplaceFileContent(fileName_, text); !reason.isEmpty())
        throw IniError(FileMessage(fileName_, reason).toStdString());
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    // "1" and "0" read back through ReadBool as true and false.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace quelm
