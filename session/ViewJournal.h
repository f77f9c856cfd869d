#pragma once

#include "session/ColorRef.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// What the hidden one of the window's two views (the data view and the console view) has missed
// while the other was shown, kept in arrival order so that the view is brought up to date when
// it is shown again: the received bytes and status lines for the console, the texts the receive
// path made and the status lines for the data view. It holds at most about a bound (kMaxBytes
// unless a test asks for less); the oldest runs go first, and it remembers that some went. Used
// on the user-interface thread only.
class ViewJournal
{
public:
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    // Keeps at most about maxBytes.
    explicit ViewJournal(std::size_t maxBytes = kMaxBytes);

    enum class Kind : std::uint8_t {
        Bytes, // received bytes as they came
        Text, // a text without colour
        ColoredText, // a text in its colour
        Status, // a status line
    };

    // Keeps size bytes of data as a run of kind (color counts for ColoredText only); a run right
    // after one of the same kind and colour joins it.
    void Add(Kind kind, COLORREF color, const char* data, std::size_t size);
    // Calls visit(kind, color, data, size) for each run kept, oldest first.
    template <typename Visit> void ForEach(Visit&& visit) const;
    // Empties the journal and forgets that runs were dropped.
    void Clear();

    bool IsEmpty() const { return blocks_.empty(); }
    // True when runs were dropped to stay within kMaxBytes since the journal was last emptied.
    bool Dropped() const { return dropped_; }
    std::size_t Size() const { return size_; }

private:
    // Runs are kept in blocks of about kBlockBytes (less for a small bound), so that dropping
    // the oldest is one block's release and adding a 100-byte chunk is a copy, not an
    // allocation.
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    struct Run
    {
        Kind kind;
        COLORREF color;
        std::size_t size;
    };
    struct Block
    {
        std::string bytes;
        std::vector<Run> runs;
    };

    std::size_t maxBytes_;
    std::size_t blockBytes_;
    std::deque<Block> blocks_;
    std::size_t size_ = 0; // bytes in all blocks
    bool dropped_ = false;
};

template <typename Visit> void ViewJournal::ForEach(Visit&& visit) const
{
    for (const Block& block : blocks_) {
        const char* data = block.bytes.data();
        for (const Run& run : block.runs) {
            visit(run.kind, run.color, data, run.size);
            data += run.size;
        }
    }
}
