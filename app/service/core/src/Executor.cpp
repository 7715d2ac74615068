#include "service/Executor.h"

#include <Poco/Condition.h>
#include <Poco/Mutex.h>
#include <Poco/RunnableAdapter.h>
#include <Poco/Thread.h>

#include <deque>
#include <utility>

struct Executor::State {
    State(Executor& owner, QueueObserver observer) : runnable(owner, &Executor::run), onQueued(std::move(observer)) {}

    std::deque<Task> tasks;  // guarded by mutex
    // Set by the worker as it begins and cleared by the stop task, which runs on it: no other
    // thread touches it, so a start that fails because a worker runs cannot race with it.
    bool running = false;
    Poco::Thread thread;
    Poco::RunnableAdapter<Executor> runnable;
    Poco::Condition condition;
    Poco::Mutex mutex;
    const QueueObserver onQueued;
};

Executor::Executor(QueueObserver onQueued) : state_(std::make_unique<State>(*this, std::move(onQueued))) {}

Executor::~Executor() = default;

void Executor::post(Task task) {
    std::size_t queued = 0;
    {
        Poco::Mutex::ScopedLock lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
        queued = state_->tasks.size();
        state_->condition.signal();
    }
    if (state_->onQueued) {
        state_->onQueued(queued);
    }
}

void Executor::start() {
    state_->thread.start(state_->runnable);
}

void Executor::stop() {
    if (!state_->thread.isRunning()) {
        return;
    }
    post([state = state_.get()] { state->running = false; });
    state_->thread.join();
}

void Executor::drain() {
    Poco::Mutex::ScopedLock lock(state_->mutex);
    while (!state_->tasks.empty()) {
        Task task = std::move(state_->tasks.front());
        state_->tasks.pop_front();
        Poco::ScopedUnlock<Poco::Mutex> unlock(state_->mutex);
        task();
    }
}

void Executor::run() {
    state_->running = true;
    while (state_->running) {
        Task task;
        {
            Poco::Mutex::ScopedLock lock(state_->mutex);
            while (state_->tasks.empty()) {
                state_->condition.wait(state_->mutex);
            }
            task = std::move(state_->tasks.front());
            state_->tasks.pop_front();
        }
        task();
    }
}
