#pragma once

#include <chrono>
#include <functional>

// Waiting on the main thread without blocking it: the event loop keeps running
// inside, so program slices, Python results and the window go on meanwhile.
namespace kx57::AsyncWait {

// Returns after the given time (or earlier when the application is quitting).
void sleep(std::chrono::milliseconds duration);

// Polls the condition, sleeping `poll` between reads, until it holds or the
// deadline has passed; returns the condition's last value.
bool until(const std::function<bool()>& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds poll);

} // namespace kx57::AsyncWait
