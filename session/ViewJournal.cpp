/*
 * Appends runs to the newest block and, when the total passes the bound, releases whole blocks
 * from the front, never the newest one.
 */
#include "session/ViewJournal.h"

#include <algorithm>

ViewJournal::ViewJournal(std::size_t maxBytes)
    : maxBytes_(maxBytes)
    , blockBytes_(std::min(kBlockBytes, maxBytes / 16 + 1))
{ }

void ViewJournal::Add(Kind kind, COLORREF color, const char* data, std::size_t size)
{
    if (size == 0)
        return;
    // Other kinds always store colour 0, so their runs join whatever colour the caller passed.
    if (kind != Kind::ColoredText)
        color = 0;
    if (blocks_.empty() || blocks_.back().bytes.size() + size > blockBytes_) {
        blocks_.emplace_back();
        blocks_.back().bytes.reserve(std::max(size, blockBytes_));
    }
    Block& block = blocks_.back();
    if (!block.runs.empty() && block.runs.back().kind == kind && block.runs.back().color == color)
        block.runs.back().size += size;
    else
        block.runs.push_back(Run {kind, color, size});
    block.bytes.append(data, size);
    size_ += size;
    // The newest block stays whole, however large one run made it.
    while (size_ > maxBytes_ && blocks_.size() > 1) {
        size_ -= blocks_.front().bytes.size();
        blocks_.pop_front();
        dropped_ = true;
    }
}

void ViewJournal::Clear()
{
    blocks_.clear();
    size_ = 0;
    dropped_ = false;
}
