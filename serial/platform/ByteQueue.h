#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A first-in first-out byte queue on a ring that grows as needed and never drops a byte.
// Not synchronised: its owner locks around it.
class ByteQueue
{
public:
    void Append(const uint8_t* data, size_t length);
    // Moves up to length bytes into out; returns how many.
    size_t Take(uint8_t* out, size_t length);
    size_t Size() const { return size_; }
    void Clear() { head_ = size_ = 0; }
    void Reserve(size_t capacity);

private:
    std::vector<uint8_t> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
};
