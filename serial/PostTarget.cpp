/*
 * Holds the process-wide default notification message id in an atomic, so any thread may read it
 * while another stores it.
 */
#include "serial/PostTarget.h"

#include <atomic>

namespace {

std::atomic<uint32_t> defaultComMessage {0};

} // namespace

void SetDefaultComMessage(uint32_t id)
{
    defaultComMessage.store(id);
}

uint32_t DefaultComMessage()
{
    return defaultComMessage.load();
}
