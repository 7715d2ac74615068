/*
 * Gives a service an event loop without a window: one thread runs tasks from a first-in, first-out
 * queue. Service callbacks end in record(), which logs and counts them and may post a reaction,
 * while requestProcessEvents() posts a call back into the service. The mutex guards queue, log,
 * counts and reactions; service_ is touched only by tasks on the loop thread, so it needs no lock.
 * Attach a service first, because tasks that find none do nothing.
 */
#include "service/testing/HeadlessDriver.h"

#include <service/BenchmarkService.h>

#include <future>
#include <utility>

// The thread enters loop() at once, so the members loop() uses must be declared before thread_ in
// the class.
HeadlessDriver::HeadlessDriver() : thread_([this] { loop(); }) {}

HeadlessDriver::~HeadlessDriver() { stop(); }

void HeadlessDriver::attach(BenchmarkService* service) {
    call([this, service] { service_ = service; });
}

// Must come from a thread other than the loop's and before stop(): the caller sleeps until the
// loop has run the task, which also keeps the captured references alive.
void HeadlessDriver::call(const std::function<void()>& work) {
    std::promise<void> done;
    post([&work, &done] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

void HeadlessDriver::onEvent(const std::string& name, Reaction reaction) {
    std::lock_guard<std::mutex> guard(mutex_);
    reactions_[name] = std::move(reaction);
}

// Counts run from construction, so an event that came before the wait satisfies it at once. With
// count 2 it returns true at the second such event; on timeout it returns false.
bool HeadlessDriver::waitFor(const std::string& name, std::chrono::milliseconds timeout, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return counts_[name] >= count; });
}

std::vector<std::string> HeadlessDriver::events() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
}

std::size_t HeadlessDriver::count(const std::string& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = counts_.find(name);
    return found == counts_.end() ? 0 : found->second;
}

void HeadlessDriver::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // After an explicit stop() the destructor calls this again; the thread is then no longer
    // joinable and the join is skipped.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HeadlessDriver::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void HeadlessDriver::record(const std::string& name, const std::string& arguments) {
    Reaction reaction;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(arguments.empty() ? name : name + " " + arguments);
        ++counts_[name];
        auto found = reactions_.find(name);
        if (found != reactions_.end()) {
            // Copied under the lock, so a later onEvent() does not change a reaction already on
            // its way.
            reaction = found->second;
        }
    }
    changed_.notify_all();
    if (reaction) {
        // Posted rather than called, so the reaction runs after the task that reported the event
        // and not inside the service's own call.
        post([this, reaction] {
            if (service_) {
                reaction(*service_);
            }
        });
    }
}

void HeadlessDriver::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Reached with an empty queue only when stopping, so tasks queued before stop() still
            // run.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void HeadlessDriver::languageChanged() { record("languageChanged"); }

void HeadlessDriver::showMessage(const char* id, const char* message, bool closeAfter) {
    record("showMessage", std::string(id) + " " + message + (closeAfter ? " close" : ""));
}

void HeadlessDriver::showServerMessage(const char* message) { record("showServerMessage", message); }

void HeadlessDriver::showSplashMessage(const char* key) { record("showSplashMessage", key); }

void HeadlessDriver::askSynchronization(std::int64_t bytes) { record("askSynchronization", std::to_string(bytes)); }

void HeadlessDriver::showSplashProgress(double, std::int64_t bytesTotal, std::int64_t bytesDone) {
    // Done comes before total, the reverse of the parameters: total 200 and done 50 give "50/200".
    record("showSplashProgress", std::to_string(bytesDone) + "/" + std::to_string(bytesTotal));
}

void HeadlessDriver::initializationFinished() { record("initializationFinished"); }

void HeadlessDriver::loggedIn(const char* userName) { record("loggedIn", userName); }

void HeadlessDriver::loggedOut() { record("loggedOut"); }

void HeadlessDriver::signedUp() { record("signedUp"); }

void HeadlessDriver::testStarting(const char* testId, const char*, const tfw::Graphics*, const tfw::Descriptor*) {
    record("testStarting", testId);
}

void HeadlessDriver::testLoaded() { record("testLoaded"); }

void HeadlessDriver::testsFinished() { record("testsFinished"); }

void HeadlessDriver::requestProcessEvents() {
    post([this] {
        if (service_) {
            service_->processEvents();
        }
    });
}
