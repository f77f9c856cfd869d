#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// The file-based readers take paths: each run writes its input into a folder of its own, on
// /dev/shm when there is one, as a save's fsync there costs nothing. The folder is removed at
// exit.
class ScratchFiles
{
public:
    ScratchFiles()
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ravelin-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
    }
    ~ScratchFiles() { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    std::string Path(const char* name) const { return folder_ + "/" + name; }

    static void Write(const std::string& path, const uint8_t* data, size_t size)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
            std::abort();
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string folder_;
};

// A broken property: says which, then aborts so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
