#include "settings/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb))
            return false;
    }
    return true;
}

// The value of a key line: the text after its first "=", spaces removed, bounded in length.
std::string ValueOf(const std::string& text)
{
    auto value = Trim(text.substr(text.find('=') + 1));
    value.resize(std::min(value.size(), IniFile::kMaxValueLength));
    return value;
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
    return !trimmed.empty() && trimmed == section && !HasLineBreak(section)
        && section.find(']') == std::string::npos;
}

bool IsValidKey(const std::string& key)
{
    const auto trimmed = Trim(key);
    return !trimmed.empty() && trimmed == key && !HasLineBreak(key)
        && key.find('=') == std::string::npos && key[0] != '[' && !IsCommentStart(key[0]);
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file a save must replace: the target of a symbolic link rather than the link itself.
std::string ResolvedTarget(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

} // namespace

IniFile::IniFile(std::string path)
    : path_(std::move(path))
{ }

IniFile IniFile::Load(const std::string& path)
{
    IniFile ini(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ini;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.compare(0, 3, kBom) == 0) {
        ini.bom_ = true;
        content.erase(0, 3);
    }
    std::size_t start = 0;
    bool first = true;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string text = content.substr(start, end - start);
        const bool hasCr = !text.empty() && text.back() == '\r';
        if (hasCr)
            text.pop_back();
        if (first && end < content.size())
            ini.crlf_ = hasCr;
        first = false;
        ini.lines_.push_back(ParseLine(std::move(text)));
        start = end + 1;
    }
    return ini;
}

IniFile::Line IniFile::ParseLine(std::string text)
{
    Line line;
    const auto trimmed = Trim(text);
    if (!trimmed.empty() && trimmed[0] == '[') {
        const auto close = trimmed.find(']');
        line.isSection = true;
        line.section = Trim(trimmed.substr(1, close == std::string::npos ? close : close - 1));
    } else if (!trimmed.empty() && !IsCommentStart(trimmed[0])) {
        const auto equals = trimmed.find('=');
        if (equals != std::string::npos)
            line.key = Trim(trimmed.substr(0, equals));
    }
    line.text = std::move(text);
    return line;
}

std::size_t IniFile::FindSection(const std::string& section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].isSection && EqualNoCase(lines_[i].section, section))
            return i;
    }
    return lines_.size();
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !lines_[i].isSection)
        ++i;
    return i;
}

std::size_t IniFile::FindKey(std::size_t header, const std::string& key) const
{
    const auto end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (!lines_[i].key.empty() && EqualNoCase(lines_[i].key, key))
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
    return ValueOf(lines_[index].text);
}

int32_t IniFile::ReadInt(const std::string& section, const std::string& key, int32_t fallback) const
{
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
        if (!lines_[i].key.empty())
            entries.emplace_back(lines_[i].key, ValueOf(lines_[i].text));
    }
    return entries;
}

void IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    Line line;
    line.key = key;
    line.text = key + "=" + value;
    auto header = FindSection(section);
    if (header == lines_.size()) {
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            lines_.push_back(Line {});
        lines_.push_back(ParseLine("[" + section + "]"));
        lines_.push_back(std::move(line));
        return;
    }
    const auto index = FindKey(header, key);
    if (index != lines_.size()) {
        lines_[index].text = std::move(line.text);
        return;
    }
    // After the section's last key, so that comments and blank lines before the next section
    // stay where they are.
    auto insertAt = header + 1;
    const auto end = SectionEnd(header);
    for (auto i = header + 1; i < end; ++i) {
        if (!lines_[i].key.empty())
            insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

bool IniFile::WriteString(
    const std::string& section, const std::string& key, const std::string& value)
{
    if (!IsValidSectionName(section) || !IsValidKey(key) || HasLineBreak(value))
        return false;
    SetValue(section, key, value);
    return true;
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteSection(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!IsValidSectionName(section))
        return false;
    for (const auto& entry : entries) {
        if (!IsValidKey(entry.first) || HasLineBreak(entry.second))
            return false;
    }
    for (const auto& entry : entries)
        SetValue(section, entry.first, entry.second);
    const auto header = FindSection(section);
    if (header == lines_.size())
        return true;
    const auto isKept = [&entries](const std::string& key) {
        for (const auto& entry : entries) {
            if (EqualNoCase(entry.first, key))
                return true;
        }
        return false;
    };
    auto end = SectionEnd(header);
    for (auto i = header + 1; i < end;) {
        if (!lines_[i].key.empty() && !isKept(lines_[i].key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
        } else {
            ++i;
        }
    }
    return true;
}

bool IniFile::Save() const
{
    const auto target = ResolvedTarget(path_);
    const auto temp = target + "." + std::to_string(getpid()) + ".tmp";
    std::string content = bom_ ? kBom : "";
    const char* lineEnd = crlf_ ? "\r\n" : "\n";
    for (const auto& line : lines_)
        content += line.text + lineEnd;

    FilePtr file(std::fopen(temp.c_str(), "wb"));
    if (!file)
        return false;
    struct stat old;
    if (stat(target.c_str(), &old) == 0)
        fchmod(fileno(file.get()), old.st_mode & 07777);
    const bool written
        = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size()
        && std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
