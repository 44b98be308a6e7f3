#pragma once

#include <QThreadPool>

#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace kx57 {

// The raster painter shares out every fill about a hundred lines tall over
// the global thread pool and waits for it, unless it already runs on one of
// that pool's threads: there it fills in place. Drawing handed to a pool
// thread as one job therefore costs one hand-off instead of one per fill.
//
// Runs `work` on a free thread of the global pool. The future is not valid
// when no thread is free: the caller then does the work itself.
template <typename Work>
auto onPoolThread(Work work) -> std::future<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    const bool started = QThreadPool::globalInstance()->tryStart([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (!started)
        return {};
    return result;
}

} // namespace kx57
