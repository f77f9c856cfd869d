/*
 * Reads the whole file into one string and indexes it as a vector of Line ranges: section headers,
 * key lines, and runs of other text. Reads scan lines_ in order and compare names without case, so
 * the first match wins. Writes never edit bytes in place: MakeLine appends each new or changed
 * line to the end of the text, and its Line replaces or is inserted into lines_, so the text only
 * grows while the object lives. Save walks lines_ in order and writes each stretch of adjacent
 * bytes at once, so unchanged neighbouring lines go out in one write.
 */
#include "settings/IniFile.h"

#include "settings/SafeFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// The byte order mark that Load detects and Save writes again when it was present.
constexpr char kBom[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    // Only blanks and tabs are removed; a text made only of them gives an empty string.
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // The cast to unsigned char keeps bytes above 127 valid arguments for tolower.
        if (std::tolower(ca) != std::tolower(cb))
            return false;
    }
    return true;
}

// The value of a key line: the text after its first "=", spaces removed, bounded in length.
std::string ValueOf(std::string_view text)
{
    // Called only for key lines, which always hold "="; everything after the first one counts, so
    // "k = a=b " gives "a=b".
    auto value = Trim(std::string(text.substr(text.find('=') + 1)));
    value.resize(std::min(value.size(), IniFile::kMaxValueLength));
    return value;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool IsCommentStart(char c)
{
    return c == ';' || c == '#';
}

bool IsValidSectionName(const std::string& section)
{
    const auto trimmed = Trim(section);
    // A name must already be trimmed, because ClassifyLine trims names when it reads them: " Sec"
    // would be written but never found again.
    return !trimmed.empty() && trimmed == section && !HasLineBreak(section)
        && section.find(']') == std::string::npos;
}

bool IsValidKey(const std::string& key)
{
    const auto trimmed = Trim(key);
    // key[0] is only reached for a non-empty key; a leading "[" would read back as a section and a
    // leading ";" or "#" as a comment.
    return !trimmed.empty() && trimmed == key && !HasLineBreak(key)
        && key.find('=') == std::string::npos && key[0] != '[' && !IsCommentStart(key[0]);
}

// Bounds of text without the blanks and tabs around it.
void TrimBounds(std::string_view text, std::size_t& first, std::size_t& last)
{
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
}

} // namespace

IniFile::IniFile(std::string path)
    : path_(std::move(path))
{ }

IniFile IniFile::Load(const std::string& path)
{
    IniFile ini(path);
    int error = 0;
    FilePtr file = OpenRegularFile(path, error);
    if (!file) {
        // A missing file is not an error: the object stays empty and Save creates the file.
        ini.readError_ = error == ENOENT ? 0 : error;
        return ini;
    }
    std::string& content = ini.text_;
    struct stat status
    { };
    // Room for the lines a save sets, so that setting them does not copy a large file.
    constexpr std::size_t kRoomForChanges = 4096;
    // If fstat fails, only the reservation is skipped and reading still works.
    if (fstat(fileno(file.get()), &status) == 0)
        content.reserve(static_cast<std::size_t>(status.st_size) + kRoomForChanges);
    std::array<char, 65536> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        content.append(buffer.data(), got);
    // On a read error the partial text is dropped, so every read returns its fallback and Save
    // refuses.
    if (std::ferror(file.get())) {
        ini.readError_ = errno != 0 ? errno : EIO;
        content.clear();
        return ini;
    }

    std::size_t start = 0;
    if (content.compare(0, 3, kBom) == 0) {
        ini.bom_ = true;
        // The mark's bytes stay at the start of text_, but no Line covers them; Save writes them
        // from bom_.
        start = 3;
    }
    const auto firstEnd = content.find('\n', start);
    // The first line decides the line end used for new lines: "a=1\r\nb=2\n" gives "\r\n".
    if (firstEnd != std::string::npos && firstEnd > start && content[firstEnd - 1] == '\r')
        ini.lineEnd_ = "\r\n";
    // A last line without a line end gets one; a carriage return at the very end already
    // ended that line when read, and goes on doing so.
    if (content.size() > start && content.back() != '\n')
        content += content.back() == '\r' ? "\n" : ini.lineEnd_;
    // The text now ends in "\n", so find always succeeds and each Line ends with its own "\n".
    while (start < content.size()) {
        const auto end = content.find('\n', start) + 1;
        ini.AppendLine(start, end - start);
        start = end;
    }
    return ini;
}

IniFile::Line IniFile::ClassifyLine(std::size_t offset, std::size_t length) const
{
    Line line;
    line.offset = offset;
    line.length = length;
    const auto text = TextOf(line);
    std::size_t first = 0;
    std::size_t last = text.size();
    TrimBounds(text, first, last);
    // The name runs to the first "]", or to the end of the line when the bracket is never closed;
    // "[a] x" names "a".
    if (first < last && text[first] == '[') {
        line.kind = LineKind::Section;
        const auto close = text.find(']', first);
        line.nameOffset = first + 1;
        line.nameLength = (close < last ? close : last) - line.nameOffset;
    } else if (first < last && !IsCommentStart(text[first])) {
        const auto equals = text.find('=', first);
        // find gives npos when there is no "=", and npos is never below last, so such a line stays
        // Other.
        if (equals < last) {
            line.nameOffset = first;
            line.nameLength = equals - first;
            line.kind = LineKind::Key;
        }
    }
    if (line.kind != LineKind::Other) {
        auto nameEnd = line.nameOffset + line.nameLength;
        // Blanks around the name are removed: "[ a ]" names "a", and " k = v" names "k".
        TrimBounds(text, line.nameOffset, nameEnd);
        line.nameLength = nameEnd - line.nameOffset;
        // "=value" has no key: it is text like a comment.
        if (line.kind == LineKind::Key && line.nameLength == 0)
            line.kind = LineKind::Other;
    }
    return line;
}

void IniFile::AppendLine(std::size_t offset, std::size_t length)
{
    const Line line = ClassifyLine(offset, length);
    // Runs of other lines are one entry, so that a file of blank lines costs no more than its
    // bytes.
    if (line.kind == LineKind::Other && !lines_.empty() && lines_.back().kind == LineKind::Other
        && lines_.back().offset + lines_.back().length == offset) {
        lines_.back().length += length;
        return;
    }
    lines_.push_back(line);
}

IniFile::Line IniFile::MakeLine(const std::string& text, std::string_view lineEnd)
{
    const std::string end(lineEnd); // lineEnd may point into text_, which grows here
    const auto offset = text_.size();
    text_ += text;
    text_ += end;
    // The line gets the same classification as a loaded line, so a written line is found again by
    // name.
    return ClassifyLine(offset, text.size() + end.size());
}

std::string_view IniFile::TextOf(const Line& line) const
{
    auto text = std::string_view(text_).substr(line.offset, line.length);
    // For a joined run of Other lines, only the final line end is removed; earlier ones stay in
    // the text.
    return text.substr(0, text.size() - LineEndOf(line).size());
}

std::string_view IniFile::LineEndOf(const Line& line) const
{
    const auto text = std::string_view(text_).substr(line.offset, line.length);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        return text.substr(text.size() - 2);
    return !text.empty() && text.back() == '\n' ? text.substr(text.size() - 1) : std::string_view();
}

std::string_view IniFile::NameOf(const Line& line) const
{
    return std::string_view(text_).substr(line.offset + line.nameOffset, line.nameLength);
}

std::size_t IniFile::FindSection(const std::string& section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // The first header with a matching name wins; later duplicates are never seen.
        if (lines_[i].kind == LineKind::Section && EqualNoCase(NameOf(lines_[i]), section))
            return i;
    }
    return lines_.size();
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    // Key lines before the first header belong to no section and are never found by name.
    while (i < lines_.size() && lines_[i].kind != LineKind::Section)
        ++i;
    return i;
}

std::size_t IniFile::FindKey(std::size_t header, const std::string& key) const
{
    const auto end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key && EqualNoCase(NameOf(lines_[i]), key))
            return i;
    }
    return lines_.size();
}

std::string IniFile::ReadString(
    const std::string& section, const std::string& key, const std::string& fallback) const
{
    const auto header = FindSection(section);
    if (header == lines_.size())
        return fallback;
    const auto index = FindKey(header, key);
    if (index == lines_.size())
        return fallback;
    return ValueOf(TextOf(lines_[index]));
}

int32_t IniFile::ReadInt(const std::string& section, const std::string& key, int32_t fallback) const
{
    // A missing key gives an empty value, which fails the digit test and returns fallback; "-12ms"
    // reads -12, and a bare "+" returns fallback.
    const auto value = ReadString(section, key, std::string());
    std::size_t i = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (!value.empty() && (value[0] == '-' || value[0] == '+'))
        ++i;
    if (i >= value.size() || value[i] < '0' || value[i] > '9')
        return fallback;
    // Unsigned arithmetic wraps at 32 bits like the value's storage does, so any 32-bit
    // pattern written as signed or unsigned text reads back the same.
    uint32_t number = 0;
    // Digits past 32 bits wrap: "4294967296" reads 0, and "4294967295" reads -1 after the cast.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number * 10u + static_cast<uint32_t>(value[i] - '0');
    if (negative)
        number = 0u - number;
    return static_cast<int32_t>(number);
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(
    const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    const auto header = FindSection(section);
    if (header == lines_.size())
        return entries;
    const auto end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key)
            entries.emplace_back(NameOf(lines_[i]), ValueOf(TextOf(lines_[i])));
    }
    return entries;
}

void IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string text = key + "=" + value;
    const auto header = FindSection(section);
    if (header == lines_.size()) {
        if (!lines_.empty()) {
            // A blank line before the new section, unless the file ends in one.
            const auto last = TextOf(lines_.back());
            // The last entry may be a run of several lines, so only its final line is tested; with
            // no "\n" in it, rfind gives npos and npos + 1 is 0, which takes the whole text.
            const auto lastLine = last.substr(last.rfind('\n') + 1);
            if (!Trim(std::string(lastLine)).empty())
                lines_.push_back(MakeLine(std::string(), lineEnd_));
        }
        lines_.push_back(MakeLine("[" + section + "]", lineEnd_));
        lines_.push_back(MakeLine(text, lineEnd_));
        return;
    }
    const auto index = FindKey(header, key);
    if (index != lines_.size()) {
        // The changed line keeps the old line's own line end; the old bytes stay in text_ but no
        // Line points to them.
        lines_[index] = MakeLine(text, LineEndOf(lines_[index]));
        return;
    }
    // After the section's last key, so that comments and blank lines before the next section
    // stay where they are.
    auto insertAt = header + 1;
    const auto end = SectionEnd(header);
    // With no key in the section, the new key goes right after the header.
    for (auto i = header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key)
            insertAt = i + 1;
    }
    const Line line = MakeLine(text, lineEnd_);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

bool IniFile::WriteString(
    const std::string& section, const std::string& key, const std::string& value)
{
    // Nothing is changed unless the name, key and value can each stay on one line and be found
    // again.
    if (!IsValidSectionName(section) || !IsValidKey(key) || HasLineBreak(value))
        return false;
    SetValue(section, key, value);
    return true;
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int32_t value)
{
    // std::to_string gives decimal text with a leading "-" for negatives, which ReadInt parses
    // back.
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteSection(const std::string& section,
    const std::vector<std::pair<std::string, std::string>>& entries, const KeyFilter& isOwned)
{
    if (!IsValidSectionName(section))
        return false;
    // Each key once, by its name in lower case; for a key given twice the first counts.
    std::unordered_map<std::string, std::size_t> wanted;
    wanted.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!IsValidKey(entries[i].first) || HasLineBreak(entries[i].second))
            return false;
        // emplace keeps an existing entry, so for a key given twice the first index stays.
        wanted.emplace(Lower(entries[i].first), i);
    }
    auto header = FindSection(section);
    if (header == lines_.size()) {
        if (entries.empty())
            return true;
        // The first key makes the section the way a single write does.
        SetValue(section, entries.front().first, entries.front().second);
        header = FindSection(section);
    }
    const auto end = SectionEnd(header);

    // The section's lines are built anew in one pass: kept, changed in place, or left out.
    std::vector<Line> body;
    body.reserve(end - header - 1 + entries.size());
    std::vector<bool> written(entries.size(), false);
    std::size_t insertAt = 0; // in body: after the last key
    for (auto i = header + 1; i < end; ++i) {
        const Line& line = lines_[i];
        if (line.kind != LineKind::Key) {
            body.push_back(line);
            continue;
        }
        const auto entry = wanted.find(Lower(NameOf(line)));
        if (entry == wanted.end()) {
            // Without a filter every key is treated as owned, so a key not in entries is dropped;
            // a key the filter rejects is kept, and new keys go after it.
            if (isOwned && !isOwned(NameOf(line))) {
                body.push_back(line);
                insertAt = body.size();
            }
            continue;
        }
        // Later lines of a key already written are dropped.
        if (written[entry->second])
            continue; // a later line of a key already written
        written[entry->second] = true;
        const auto& [key, value] = entries[entry->second];
        const std::string text = key + "=" + value;
        // An unchanged line keeps its bytes, so that it is saved in one piece with its
        // neighbours.
        body.push_back(TextOf(line) == text ? line : MakeLine(text, LineEndOf(line)));
        insertAt = body.size();
    }
    std::vector<Line> added;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only the first occurrence of each lower-case name is added, so duplicates in entries
        // give one line.
        if (!written[i] && wanted.at(Lower(entries[i].first)) == i)
            added.push_back(MakeLine(entries[i].first + "=" + entries[i].second, lineEnd_));
    }
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());

    std::vector<Line> lines;
    // The new lines_ is the part before the section body, then the rebuilt body, then everything
    // from the next header on.
    lines.reserve(lines_.size() - (end - header - 1) + body.size());
    lines.insert(
        lines.end(), lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(header + 1));
    lines.insert(lines.end(), body.begin(), body.end());
    lines.insert(lines.end(), lines_.begin() + static_cast<std::ptrdiff_t>(end), lines_.end());
    lines_ = std::move(lines);
    return true;
}

bool IniFile::Save(int* error) const
{
    // The file could not be read, so it is never replaced.
    if (readError_ != 0) {
        if (error)
            *error = readError_;
        return false;
    }
    FileReplacement file(path_);
    if (bom_)
        file.Write(kBom);
    // Lines that were not changed lie one after another in text_: each such stretch is one
    // write.
    std::size_t begin = 0;
    std::size_t end = 0;
    for (const auto& line : lines_) {
        // A gap in offsets ends a stretch: lines at 0–10, 10–20 and 500–510 give two writes, 0–20
        // and 500–510.
        if (line.offset != end) {
            file.Write(std::string_view(text_).substr(begin, end - begin));
            begin = line.offset;
        }
        end = line.offset + line.length;
    }
    file.Write(std::string_view(text_).substr(begin, end - begin));
    // A failed commit returns the code reported by FileReplacement.
    if (file.Commit())
        return true;
    if (error)
        *error = file.Error();
    return false;
}
