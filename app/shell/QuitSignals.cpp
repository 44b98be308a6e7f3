#include "app/shell/QuitSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kx57::QuitSignals {

namespace {

constexpr std::array quitSignals = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};

void noteSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

void install()
{
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for a quit; the next one of its kind has the
    // default effect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : quitSignals) {
        // A signal the starter chose to ignore (nohup) stays ignored.
        struct sigaction previous = {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
}

void quitOnSignal(QCoreApplication& application)
{
    static QPointer<QSocketNotifier> notifier;
    if (pipeEnds[0] < 0 || notifier)
        return;
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char bytes[64];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
}

} // namespace kx57::QuitSignals
