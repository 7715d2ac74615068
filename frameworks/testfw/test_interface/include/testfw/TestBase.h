#pragma once
// The test object's interface: the application talks to a test library's test only through these
// virtual operations, with JSON text both ways (the test description in, the result group out).
// The order of the operations is the virtual table that every test library and the application
// share: never reorder them.
//
// Threads: every operation runs on the host's worker thread, except cancel, which may come from
// any thread at any time (also while init or run executes) and only sets atomic flags.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class GraphicsContext;

namespace tfw {

class InputSource;

class TestBase {
public:
    TestBase() = default;
    TestBase(const TestBase&) = delete;
    TestBase& operator=(const TestBase&) = delete;
    virtual ~TestBase();

    // The JSON text of the test description.
    virtual const std::string& config();
    virtual void setConfig(const std::string& config);
    // True when the test is ready to run.
    virtual bool init();
    virtual GraphicsContext* context();
    // The context is borrowed from the host and never freed by the test.
    virtual void setContext(GraphicsContext* context);
    // Runs the whole measured part of the test; returns when it is over or cancelled.
    virtual void run() = 0;
    // One frame; true while the test goes on.
    virtual bool step();
    // The result group as JSON text.
    virtual std::string result() = 0;
    virtual std::string auxText();
    // Releases what init acquired.
    virtual bool terminate();
    // Asks a running or loading test to stop: sets the cancelled flag, then calls onCancel.
    virtual void cancel();
    virtual bool isCancelled();
    virtual void setActive(bool active);
    virtual bool isActive();
    virtual void setName(const char* name);
    virtual const std::string& name();
    virtual float progress();
    // The source is borrowed from the host.
    virtual void setInputSource(InputSource* source);
    // A non-null pointer is stored under the key, replacing an earlier one; null removes the key.
    // The test never dereferences or frees the pointers.
    virtual void setUserData(std::int32_t key, void* data);
    virtual void setUserData(void* data);
    // Null when the key is absent.
    virtual void* userData(std::int32_t key);
    virtual std::int32_t userDataCount();
    // Opaque; borrowed and never read.
    virtual void setHostPointer(void* host);
    // Hook of cancel, called after the flag is set; may run on any thread.
    virtual void onCancel();

protected:
    GraphicsContext* ctx_ = nullptr;
    InputSource* inputSource_ = nullptr;
    void* hostPointer_ = nullptr;
    std::atomic<bool> cancelled_{false};
    bool active_ = true;
    std::string name_;
    std::string config_;
    std::map<std::int32_t, void*> userData_;
};

} // namespace tfw
