#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// An INI text file held in memory: "[Section]" lines, "key=value" lines, comments (";" or "#")
// and blank lines. The settings of the program (section "Config") and the device map (section
// "[Ports]") live in one such file. Section and key names compare without regard to case; when a
// name occurs twice the first occurrence counts. Setting a value changes only that line (or adds
// it), so every other section, key, comment and blank line survives a save in its order.
class IniFile
{
public:
    // Longest text value a read returns; longer values are cut to this length.
    static constexpr std::size_t kMaxValueLength = 4095;

    // An empty file that Save() writes to path.
    explicit IniFile(std::string path);

    // Reads path. A missing or unreadable file gives an empty IniFile for that path, so that
    // every read answers its default and a save creates the file.
    static IniFile Load(const std::string& path);

    const std::string& Path() const { return path_; }

    // The value of key in section, spaces around it removed, at most kMaxValueLength
    // characters; fallback when the key is missing.
    std::string ReadString(
        const std::string& section, const std::string& key, const std::string& fallback) const;

    // The leading decimal number of the value (optional sign, reduced to 32 bits as unsigned
    // text written by other tools needs: "4294967295" reads as -1). Trailing text is ignored
    // ("12ms" reads 12). fallback when the key is missing or the value starts with no number.
    int32_t ReadInt(const std::string& section, const std::string& key, int32_t fallback) const;

    // Every key=value pair of section in file order (duplicates included).
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

    // Replaces the value of key, or adds the key (after the section's last key) and the section
    // (at the end) when missing. Returns false, changing nothing, for a name or value that
    // cannot be stored on one line: an empty name, a line break, "=" or a leading "[" or ";" in
    // a key, "]" in a section name.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);

    // Writes value as "%d" text.
    bool WriteInt(const std::string& section, const std::string& key, int32_t value);

    // Makes section hold exactly entries: existing keys keep their place, new ones are added,
    // keys not in entries are removed; comments inside the section stay. False as WriteString.
    bool WriteSection(const std::string& section,
        const std::vector<std::pair<std::string, std::string>>& entries);

    // Writes the file atomically (a temporary file beside it, then rename), with the line ends
    // the file had when read (LF for a new file). False when it cannot be written; the file on
    // disk is then unchanged.
    bool Save() const;

private:
    struct Line
    {
        std::string text; // without its line end
        std::string section; // for a "[...]" line: its name
        std::string key; // for a key line: its name; empty otherwise
        bool isSection = false;
    };

    static Line ParseLine(std::string text);
    // Index of the header of section, or lines_.size().
    std::size_t FindSection(const std::string& section) const;
    // Index of the first line of key in the section whose header is at header, or lines_.size().
    std::size_t FindKey(std::size_t header, const std::string& key) const;
    // One past the section's last line (the next header or the end).
    std::size_t SectionEnd(std::size_t header) const;
    // Sets key without checking the names.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    std::string path_;
    std::vector<Line> lines_;
    bool crlf_ = false;
    bool bom_ = false;
};
