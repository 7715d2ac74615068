#pragma once
// Turns SIGTERM and SIGINT into a call on the user-interface thread: the signal handler only
// writes the signal number into a pipe, whose reading end a socket notifier watches.
//
// One object at a time; it restores the previous handlers when destroyed.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class QuitOnSignals : public QObject {
public:
    explicit QuitOnSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    void readSignals();

    std::function<void(int)> onSignal;
    std::unique_ptr<QSocketNotifier> notifier;
};
