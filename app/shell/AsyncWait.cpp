/*
 * Waits by running nested event loops: sleep() runs one until its timer quits it, and until()
 * alternates such sleeps with reads of the condition. The condition is read before the deadline,
 * so even a zero timeout reads it once.
 */
#include "app/shell/AsyncWait.h"

#include <QEventLoop>
#include <QTimer>

namespace kx57::AsyncWait {

void sleep(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool until(const std::function<bool()>& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        sleep(poll);
    }
    return true;
}

} // namespace kx57::AsyncWait
