/*
 * Turns SIGTERM and SIGINT into a normal callback on the Qt event loop. The handler writes the
 * signal number as one byte into a pipe, the notifier wakes the loop, and readSignals passes each
 * byte to onSignal. The pipe and the saved handlers are shared by the whole process, so keep one
 * object at a time.
 */
#include "ui/QuitOnSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

void writeSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // Async-signal-safe; a full pipe drops the signal, one pending byte is enough to quit.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

} // namespace

QuitOnSignals::QuitOnSignals(std::function<void(int)> onSignalCall, QObject* parent)
    : QObject(parent), onSignal(std::move(onSignalCall)) {
    // Non-blocking on both ends: the handler cannot stall on a full pipe, and the read loop ends
    // once the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
}

QuitOnSignals::~QuitOnSignals() {
    if (signalPipe[0] == -1) {
        return;
    }
    // Restore the old handlers before closing the pipe, or a late signal would write to a closed
    // descriptor.
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitOnSignals::readSignals() {
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        onSignal(number);
    }
}
