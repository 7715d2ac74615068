#pragma once
// A first-in-first-out queue of tasks with an optional worker thread. The service owns two: the
// command queue, started, whose worker (the command thread) runs every command one at a time; and
// the callback queue, never started, which the user-interface thread empties with drain.
//
// Threads: post from any thread; start, stop and drain from the owner's thread (never stop from
// the worker itself). No lock is held while a task runs, so a task may post to any executor,
// its own included. A task that throws ends the worker thread, or leaves drain to its caller.

#include <cstddef>
#include <functional>
#include <memory>

class Executor {
public:
    using Task = std::function<void()>;
    // Told, on the posting thread and after the task is queued, how many tasks wait then; it must
    // not post to this executor. Tests watch the queue with it.
    using QueueObserver = std::function<void(std::size_t queuedTasks)>;

    explicit Executor(QueueObserver onQueued = {});
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    // Destroys queued tasks unrun. Does not stop the worker: the owner stops a started executor
    // first.
    ~Executor();

    // Appends a copy of the task and wakes the worker; never waits.
    void post(Task task);
    // Starts the worker thread. Raises the thread library's error when it is already running.
    void start();
    // Queues a stop task and waits until the worker has run everything ahead of it and ended.
    // Tasks queued behind the stop task never run. Does nothing when no worker is running, so an
    // owner may call it whatever the executor's state.
    void stop();
    // Runs the pending tasks on the caller's thread, including tasks posted while it drains.
    void drain();
    // The worker thread's body.
    void run();

private:
    struct State;
    std::unique_ptr<State> state_;
};
