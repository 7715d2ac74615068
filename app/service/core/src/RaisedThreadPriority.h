#pragma once
// Runs the calling Poco thread at the highest normal priority for the guard's lifetime. A thread
// not made by Poco keeps its priority.

#include <Poco/Thread.h>

class RaisedThreadPriority {
public:
    // Raises the priority; a failure to change it raises the thread library's error.
    RaisedThreadPriority() : thread_(Poco::Thread::current()) {
        if (thread_) {
            thread_->setPriority(Poco::Thread::PRIO_HIGHEST);
        }
    }
    RaisedThreadPriority(const RaisedThreadPriority&) = delete;
    RaisedThreadPriority& operator=(const RaisedThreadPriority&) = delete;
    // Restores normal priority unless restore did; never raises.
    ~RaisedThreadPriority() {
        try {
            restore();
        } catch (...) {
        }
    }

    // Restores normal priority now; a failure raises the thread library's error.
    void restore() {
        if (thread_) {
            Poco::Thread* thread = thread_;
            thread_ = nullptr;
            thread->setPriority(Poco::Thread::PRIO_NORMAL);
        }
    }

private:
    Poco::Thread* thread_;
};
