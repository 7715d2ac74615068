#pragma once
// The one place where the application meets a test library: loads the libraries a test
// description names from the plug-in folder, creates the test through its factory export, hands
// it the host's graphics context and the description as JSON text, initialises and runs it, keeps
// the result group it returns, and terminates and destroys it.
//
// Threads: load, run and getResult on the command thread, one at a time; cancel from any thread
// at any time. The test is installed, cancelled and destroyed under one lock.

#include <memory>
#include <string>

#include <testfw/result.h>

class GraphicsContext;

namespace tfw {
class Descriptor;
} // namespace tfw

// The file a test library named `name` is loaded from.
std::string testLibraryPath(const std::string& pluginDir, const std::string& name);

class TestRunner {
public:
    TestRunner();
    TestRunner(const TestRunner&) = delete;
    TestRunner& operator=(const TestRunner&) = delete;
    virtual ~TestRunner();

    // Loads and initialises the test; the outcome is read with getResult. Its first result is OK
    // exactly when the test is loaded and ready to run; any other load leaves nothing loaded.
    // The context is only lent to the test. An error raised by the test itself propagates, after
    // the test was terminated and destroyed.
    virtual void load(const std::string& pluginDir, const tfw::Descriptor& descriptor,
                      GraphicsContext* context);
    // Runs the loaded test to its end at raised thread priority, reads its result and unloads it.
    // Raises BenchmarkException "STATUS_CANNOT_CREATE_TEST" when no test is loaded.
    virtual void run();
    // Asks the loaded test to stop; returns at once.
    virtual void cancel();
    virtual tfw::ResultGroup getResult();
    // Terminates and destroys a loaded test without running it, then releases the lent context
    // from this thread; does nothing when none is loaded. A test whose terminate throws is failed.
    virtual void unload();

private:
    struct Private;

    void endFailedLoad(bool cancelled);
    void terminateTest();

    std::unique_ptr<Private> d_;
};
