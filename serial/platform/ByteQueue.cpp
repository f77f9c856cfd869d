/*
 * A growable ring buffer: the contents run from head_ for size_ bytes and wrap at the end of
 * ring_.
 */
#include "serial/platform/ByteQueue.h"

#include <algorithm>
#include <cstring>

void ByteQueue::Reserve(size_t capacity)
{
    if (capacity <= ring_.size())
        return;
    std::vector<uint8_t> bigger(capacity);
    // Unwraps the contents into the new buffer: first the part from head_ to the ring's end, then
    // the wrapped part from its start.
    const size_t first = std::min(size_, ring_.size() - head_);
    if (size_ > 0) {
        std::memcpy(bigger.data(), ring_.data() + head_, first);
        std::memcpy(bigger.data() + first, ring_.data(), size_ - first);
    }
    ring_.swap(bigger);
    head_ = 0;
}

void ByteQueue::Append(const uint8_t* data, size_t length)
{
    if (size_ + length > ring_.size())
        Reserve(std::max({size_ + length, ring_.size() * 2, size_t {4096}}));
    size_t tail = (head_ + size_) % ring_.size();
    const size_t first = std::min(length, ring_.size() - tail);
    std::memcpy(ring_.data() + tail, data, first);
    // This second copy is zero bytes when the data fits before the ring's end.
    std::memcpy(ring_.data(), data + first, length - first);
    size_ += length;
}

size_t ByteQueue::Take(uint8_t* out, size_t length)
{
    const size_t n = std::min(length, size_);
    if (n == 0)
        return 0;
    const size_t first = std::min(n, ring_.size() - head_);
    std::memcpy(out, ring_.data() + head_, first);
    std::memcpy(out + first, ring_.data(), n - first);
    head_ = (head_ + n) % ring_.size();
    size_ -= n;
    // An empty queue restarts at index 0, so the next append begins without a wrap.
    if (size_ == 0)
        head_ = 0;
    return n;
}
