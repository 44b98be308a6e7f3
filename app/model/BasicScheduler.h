#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kx57 {

// Runs the next slice of a TI-BASIC program later on the main thread. At most one
// slice waits at a time; scheduling another replaces it. The model drives programs
// through this so that tests can step slices by hand.
class BasicScheduler {
public:
    virtual ~BasicScheduler() = default;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> slice) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

// The application's scheduler: a single-shot QTimer of its own, created on the
// calling (main) thread; a slice never runs after the scheduler is gone.
std::unique_ptr<BasicScheduler> makeTimerBasicScheduler();

} // namespace kx57
