#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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

    // Reads path once, in time and memory proportional to its size. A missing file gives an
    // empty IniFile that a save creates. A path that cannot be read (no permission, a
    // directory, a FIFO, a device, a read error) gives an empty IniFile too, so that every read
    // answers its default, but ReadError() tells why and Save() refuses: what could not be read
    // is never overwritten.
    static IniFile Load(const std::string& path);

    const std::string& Path() const { return path_; }

    // 0 when the file was read or is missing; otherwise an error code of settings/SafeFile.h.
    int ReadError() const { return readError_; }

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

    // Which keys of a section WriteSection rewrites.
    using KeyFilter = std::function<bool(std::string_view key)>;

    // Makes section hold exactly entries among its own keys: those that isOwned accepts (every
    // key when isOwned is empty) and those of entries. The first line of such a key takes its
    // value in place, its other lines go, and an own key not in entries goes; new keys follow
    // the section's last key, in the order of entries. Every other key, comment and blank line
    // stays as it is. Time linear in the file's lines and the entries. False, changing
    // nothing, as WriteString.
    bool WriteSection(const std::string& section,
        const std::vector<std::pair<std::string, std::string>>& entries,
        const KeyFilter& isOwned = {});

    // Replaces the file safely (settings/SafeFile.h). Lines that were not changed are written
    // byte for byte as read; changed and new lines end like the file's first line (LF for a
    // new file). False when it cannot be written, the file on disk then being unchanged, or
    // when it could not be read; error (when given) then tells why, as settings/SafeFile.h.
    bool Save(int* error = nullptr) const;

private:
    enum class LineKind : uint8_t {
        Other, // blank lines, comments and other text: a run of them is one Line
        Section, // "[name]"
        Key, // "key=value"
    };
    // A line (or a run of Other lines) as bytes of text_, its line end included. The name of a
    // section or key is a range within those bytes.
    struct Line
    {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::size_t nameOffset = 0; // from offset
        std::size_t nameLength = 0;
        LineKind kind = LineKind::Other;
    };

    // The line of length bytes (its line end included) at offset of text_.
    Line ClassifyLine(std::size_t offset, std::size_t length) const;
    // Adds that line to lines_, joining a run of Other lines.
    void AppendLine(std::size_t offset, std::size_t length);
    // A line made of text and lineEnd, stored at the end of text_.
    Line MakeLine(const std::string& text, std::string_view lineEnd);
    // The line's bytes without the line end, and its line end.
    std::string_view TextOf(const Line& line) const;
    std::string_view LineEndOf(const Line& line) const;
    std::string_view NameOf(const Line& line) const;
    // Index of the header of section, or lines_.size().
    std::size_t FindSection(const std::string& section) const;
    // Index of the first line of key in the section whose header is at header, or lines_.size().
    std::size_t FindKey(std::size_t header, const std::string& key) const;
    // One past the section's last line (the next header or the end).
    std::size_t SectionEnd(std::size_t header) const;
    // Sets key without checking the names.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    std::string path_;
    // The file's content (without a byte order mark), then the text of every line set since.
    std::string text_;
    std::vector<Line> lines_;
    std::string lineEnd_ = "\n";
    bool bom_ = false;
    int readError_ = 0;
};
