#pragma once

#include <chrono>

// How long a test waits for a state that it expects before it fails, saying what it waited for.
// It only turns a hang into a message: under a sanitizer on a loaded machine a state may take
// seconds to come, and no test measures time with it.
constexpr std::chrono::milliseconds kWaitLimit = std::chrono::minutes(1);
constexpr int kWaitLimitMs = static_cast<int>(kWaitLimit.count());
