/*
 * Holds one waiting slice and runs it from a single-shot timer; scheduling again replaces the
 * slice and restarts the delay, and cancelling drops both.
 */
#include "app/model/BasicScheduler.h"

#include <QObject>
#include <QTimer>

namespace kx57 {

namespace {

class TimerBasicScheduler final : public BasicScheduler {
public:
    TimerBasicScheduler()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            // The slice is moved out before it runs so that it can call schedule() itself;
            // replacing slice_ during its own call would destroy the function being executed.
            auto slice = std::move(slice_);
            slice_ = nullptr;
            if (slice)
                slice();
        });
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> slice) override
    {
        slice_ = std::move(slice);
        timer_.start(delay);
    }

    void cancel() override
    {
        timer_.stop();
        slice_ = nullptr;
    }

    bool pending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> slice_;
};

} // namespace

std::unique_ptr<BasicScheduler> makeTimerBasicScheduler()
{
    return std::make_unique<TimerBasicScheduler>();
}

} // namespace kx57
