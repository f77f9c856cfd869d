// The settings (INI) reader against arbitrary files, and the load-save-load property: a file
// saved unchanged reads the same in every section, saves to the same bytes again, and a value
// written reads back while every other section keeps its entries.
#include "fuzz/ScratchFiles.h"
#include "settings/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const ScratchFiles& Files()
{
    static const ScratchFiles files;
    return files;
}

// Every name that a "[...]" line of the text may give a section, and two the program uses.
std::set<std::string> SectionNames(const std::string& text)
{
    std::set<std::string> names = {"Config", "Ports"};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find('[');
        const size_t close = line.find(']', open);
        if (open != std::string::npos && close != std::string::npos) {
            std::string name = line.substr(open + 1, close - open - 1);
            names.insert(name);
            const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
            name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
            name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
            names.insert(name);
        }
    }
    return names;
}

using Sections = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

Sections ReadAll(const IniFile& ini, const std::set<std::string>& names)
{
    Sections sections;
    for (const std::string& name : names)
        sections[name] = ini.ReadSection(name);
    return sections;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(std::string value)
{
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    value.erase(value.begin(), std::find_if_not(value.begin(), value.end(), blank));
    value.erase(std::find_if_not(value.rbegin(), value.rend(), blank).base(), value.end());
    return value.substr(0, IniFile::kMaxValueLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::string path = Files().Path("ravelin.INI");
    ScratchFiles::Write(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());

    const std::set<std::string> names = SectionNames(text);
    const IniFile first = IniFile::Load(path);
    const Sections before = ReadAll(first, names);
    FUZZ_CHECK(first.Save());
    const std::string saved = ScratchFiles::Read(path);

    IniFile second = IniFile::Load(path);
    FUZZ_CHECK(ReadAll(second, names) == before);
    FUZZ_CHECK(second.Save());
    FUZZ_CHECK(ScratchFiles::Read(path) == saved);

    // A value written reads back, and no other section changes.
    if (!second.WriteString(section, key, value))
        return 0;
    FUZZ_CHECK(second.Save());
    const IniFile third = IniFile::Load(path);
    FUZZ_CHECK(third.ReadString(section, key, "\x01missing") == Trimmed(value));
    for (const auto& [name, entries] : before) {
        if (Lower(name) != Lower(section))
            FUZZ_CHECK(third.ReadSection(name) == entries);
    }
    return 0;
}
