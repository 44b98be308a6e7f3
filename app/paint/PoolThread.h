#pragma once

#include <QThreadPool>

#include <functional>

#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

class QPainter;
class QRectF;
class QWidget;

namespace kx57 {

// The raster painter shares out every fill about a hundred lines tall over
// the global thread pool and waits for it, unless it already runs on one of
// that pool's threads: there it fills in place. Drawing handed to a pool
// thread as one job therefore costs one hand-off instead of one per fill.
//
// Threads the global pool keeps at most. A window's fills are small jobs,
// done as soon by a few threads as by one per processor, and every thread
// more is one more to start and wake.
constexpr int paintingThreads = 3;
// The fewest rows of a fill that the painter shares out over the pool.
constexpr int sharedOutRows = 96;
// Limits the global pool to `paintingThreads` (fewer on fewer processors);
// called once, before anything is painted.
void limitPaintingThreads();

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

// Paints what `draw` paints through `painter` (a painter that has just begun
// on `widget`, in the widget's coordinates) from the pool: its threads draw
// into the very image under `painter`, with its transform and within the
// region it paints, while this thread waits; the pixels are those that
// drawing through `painter` gives. With `bands` above one, the region is cut
// into that many bands of rows, each drawn whole by a thread of its own
// within its rows, so that drawing heavy with fills runs side by side. Where
// there is no image under `painter` (a printer, a picture), `draw` paints
// through `painter`. `draw` must touch nothing that the GUI thread owns but
// what it is handed, and sets up its own fonts.
void paintOnPoolThread(QPainter& painter, const QWidget& widget, const std::function<void(QPainter&)>& draw,
                       int bands = 1);
// The same for what `draw` paints within `bounds` (in the painter's
// coordinates), under the painter's own clip too.
void paintOnPoolThread(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw,
                       int bands = 1);

} // namespace kx57
