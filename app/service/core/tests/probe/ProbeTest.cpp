// A test library without graphics, for driving the test runner and the service end to end. Its
// test does what the description's raw_config "behaviour" names:
//   "succeed"              init and run succeed; the run reports an OK result
//   "fail_init"            init fails and the test reports FAILED "SHADER_ERROR"
//   "fail_init_silent"     init fails and the result text is empty
//   "fail_init_claim_ok"   init fails yet the result says OK
//   "fail_init_current"    init makes the host's context current and fails without releasing it
//   "cancel_in_init"       init is cancelled while it runs and fails
//   "throw_in_init"        init raises a runtime error
//   "throw_in_run"         run raises the runtime error "probe exploded"
//   "run_until_cancelled"  run renders 1 ms frames until cancelled, presenting each on the host's
//                          context
//   "unreadable_result"    run succeeds but the result text is not JSON
//   "throw_in_terminate"   run succeeds; terminate raises the runtime error "probe end exploded"
// The OK result carries, in its group's flags, "library=<the file name it was loaded under, less
// ".so">" and
// "priority=<Poco priority of the thread during run>"; "run_until_cancelled" adds
// "frames_after_cancel=<frames begun after cancel>". Like a graphics test, run makes the host's
// context current first and releases it last, and so does terminate, which raises an error when
// the context cannot be made current again (a graphics test would free its objects without one).
// Exports create_test_probe, create_test_gl_5 (the same test, for the shipped descriptions) and
// create_test_null (a factory that builds no test).

#include <testfw/GraphicsContext.h>
#include <testfw/TestFactory.h>
#include <testfw/descriptor.h>
#include <testfw/result.h>

#include <Poco/Thread.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// The name this library was loaded under: tests install the one probe under the names they need.
std::string libraryName() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&libraryName), &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    return std::filesystem::path(info.dli_fname).stem().string();
}

class ProbeTest : public tfw::TestBase {
public:
    bool init() override {
        descriptor_.fromJSONString(config());
        behaviour_ = descriptor_.getString("behaviour", "succeed");
        if (behaviour_ == "throw_in_init") {
            throw std::runtime_error("probe init exploded");
        }
        if (behaviour_ == "cancel_in_init") {
            cancel();
        }
        if (behaviour_ == "fail_init_current" && ctx_) {
            ctx_->makeCurrent();
        }
        return behaviour_ == "succeed" || behaviour_ == "throw_in_run" ||
               behaviour_ == "run_until_cancelled" || behaviour_ == "unreadable_result" ||
               behaviour_ == "throw_in_terminate";
    }

    void run() override {
        if (ctx_) {
            ctx_->makeCurrent();
        }
        runFrames();
        if (ctx_) {
            ctx_->doneCurrent();
        }
    }

    void runFrames() {
        Poco::Thread* thread = Poco::Thread::current();
        priorityDuringRun_ = thread ? thread->getPriority() : -1;
        if (behaviour_ == "throw_in_run") {
            throw std::runtime_error("probe exploded");
        }
        if (behaviour_ == "run_until_cancelled") {
            while (!isCancelled()) {
                if (cancelSeen_) {
                    ++framesAfterCancel_;
                }
                Poco::Thread::sleep(1);  // the probe's frame pace
                if (ctx_) {
                    ctx_->swapBuffers();
                }
            }
        }
        ran_ = true;
    }

    std::string result() override {
        if (behaviour_ == "fail_init_silent") {
            return {};
        }
        if (behaviour_ == "unreadable_result") {
            return "not a result";
        }
        tfw::Result result;
        result.test_id = descriptor_.test_id;
        result.result_id = descriptor_.test_id;
        tfw::ResultGroup group;
        if (behaviour_ == "fail_init") {
            result.status = tfw::Result::FAILED;
            result.error_string = "SHADER_ERROR";
        } else if (ran_ || behaviour_ == "fail_init_claim_ok") {
            result.status = isCancelled() ? tfw::Result::CANCELLED : tfw::Result::OK;
            result.score = 100.0;
            result.unit = "frames";
            group.flags.push_back("library=" + libraryName());
            group.flags.push_back("priority=" + std::to_string(priorityDuringRun_));
            if (behaviour_ == "run_until_cancelled") {
                group.flags.push_back("frames_after_cancel=" + std::to_string(framesAfterCancel_));
            }
        }
        group.results.push_back(result);
        return group.toJSONString(false);
    }

    bool terminate() override {
        if (ctx_) {
            if (!ctx_->makeCurrent()) {
                throw std::runtime_error("probe has no current context at its end");
            }
            if (behaviour_ == "throw_in_terminate") {
                throw std::runtime_error("probe end exploded");
            }
            ctx_->doneCurrent();
        }
        return true;
    }

    void onCancel() override { cancelSeen_ = true; }

private:
    tfw::Descriptor descriptor_;
    std::string behaviour_;
    int priorityDuringRun_ = -1;
    bool ran_ = false;
    std::atomic<bool> cancelSeen_{false};
    int framesAfterCancel_ = 0;
};

} // namespace

TFW_TEST_FACTORY create_test_probe() {
    TestFactoryResult made;
    made.test = new ProbeTest;
    made.test->setName("probe");
    made.code = kFactoryBuilt;
    return made;
}

TFW_TEST_FACTORY create_test_gl_5() { return create_test_probe(); }

TFW_TEST_FACTORY create_test_null() { return TestFactoryResult(); }
