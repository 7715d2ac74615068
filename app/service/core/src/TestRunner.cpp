#include "service/TestRunner.h"

#include "service/BenchmarkException.h"
#include "RaisedThreadPriority.h"

#include <testfw/GraphicsContext.h>
#include <testfw/TestFactory.h>
#include <testfw/descriptor.h>

#include <hexrt/log.h>
#include <systeminfo/message_ids.h>

#include <Poco/SharedLibrary.h>

#include <mutex>
#include <vector>

namespace {

using hexrt::log::Logger;
namespace msg = sysinf::messages;

const std::string kInitFailed = "INIT_FAILED";
// A run whose result text does not read as a group with results.
const std::string kUnreadableResult = "UNDEFINED_ERROR";
const std::string kRunThrew = "Test has thrown exception.";
const std::string kTerminateThrew = "Test has thrown exception at its end.";

// Loads one library with its symbols kept local to it. A name must stay one file of the plug-in
// folder: a separator or ".." is refused.
std::unique_ptr<Poco::SharedLibrary> loadLibrary(const std::string& name, const std::string& path,
                                                 std::string& error) {
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        error = "the name leaves the plug-in folder";
        return nullptr;
    }
    auto library = std::make_unique<Poco::SharedLibrary>();
    try {
        library->load(path, Poco::SharedLibrary::SHLIB_LOCAL);
    } catch (const Poco::Exception& failure) {
        error = failure.message();
        return nullptr;
    }
    return library;
}

// The group a test reported, when the text reads as one with results.
bool readGroup(const std::string& text, tfw::ResultGroup& group) {
    tfw::ResultGroup read;
    if (!read.fromJSONString(text) || read.results.empty()) {
        return false;
    }
    group = std::move(read);
    return true;
}

} // namespace

std::string testLibraryPath(const std::string& pluginDir, const std::string& name) {
    return pluginDir + "/" + name + ".so";
}

struct TestRunner::Private {
    std::unique_ptr<tfw::TestBase> test;  // installed and destroyed under lock
    tfw::ResultGroup result;
    std::mutex lock;
    std::vector<std::unique_ptr<Poco::SharedLibrary>> libraries;
    GraphicsContext* lent = nullptr;

    tfw::Result& first() { return result.results.front(); }
    void fail(const std::string& error) {
        first().status = tfw::Result::FAILED;
        first().error_string = error;
    }
};

TestRunner::TestRunner() : d_(std::make_unique<Private>()) {}

TestRunner::~TestRunner() { unload(); }

void TestRunner::load(const std::string& pluginDir, const tfw::Descriptor& descriptor,
                      GraphicsContext* context) {
    unload();

    tfw::Result placeholder;
    placeholder.test_id = descriptor.test_id;
    placeholder.result_id = descriptor.test_id;
    placeholder.status = tfw::Result::OK;
    d_->result = tfw::ResultGroup();
    d_->result.results.push_back(std::move(placeholder));

    const std::string symbol = "create_test_" + descriptor.factory_method;
    TestFactoryFunction factory = nullptr;
    for (const std::string& name : descriptor.preload_libs) {
        const std::string path = testLibraryPath(pluginDir, name);
        std::string error;
        auto library = loadLibrary(name, path, error);
        if (!library) {
            Logger::log(hexrt::log::Warning, "Cannot load library: %s (%s)", path, error);
            d_->fail(msg::kCannotCreateTest);
            unload();
            return;
        }
        if (library->hasSymbol(symbol)) {
            factory = reinterpret_cast<TestFactoryFunction>(library->getSymbol(symbol));
        }
        d_->libraries.push_back(std::move(library));
    }
    if (!factory) {
        Logger::log(hexrt::log::Warning, "Cannot create test factory.");
        d_->fail(msg::kCannotCreateTest);
        unload();
        return;
    }

    TestFactoryResult made = factory();
    {
        std::lock_guard<std::mutex> guard(d_->lock);
        d_->test.reset(made.test);
    }
    if (!made.test) {
        d_->fail(msg::kCannotCreateTest);
        unload();
        return;
    }

    tfw::TestBase* test = made.test;
    bool ready = false;
    bool cancelled = false;
    d_->lent = context;
    try {
        test->setContext(context);
        test->setConfig(descriptor.toJSONString(false));
        ready = test->init();
        cancelled = test->isCancelled();
        tfw::ResultGroup own;
        // A group that says OK after a failed init would pass for a loaded test.
        if (!ready && !cancelled && readGroup(test->result(), own) &&
            own.results.front().status != tfw::Result::OK) {
            d_->result = std::move(own);
        }
    } catch (...) {
        unload();
        throw;
    }
    if (!ready || cancelled) {
        endFailedLoad(cancelled);
    }
}

// A test that did not end its load ready is never run: it is terminated and destroyed at once,
// while the context it was given still exists, and the group tells why.
void TestRunner::endFailedLoad(bool cancelled) {
    tfw::Result& first = d_->first();
    if (cancelled) {
        first.status = tfw::Result::CANCELLED;
    } else if (first.status == tfw::Result::OK) {
        d_->fail(kInitFailed);
    }
    unload();
}

void TestRunner::run() {
    tfw::TestBase* test = d_->test.get();
    if (!test) {
        throw BenchmarkException(msg::kCannotCreateTest, "No test is loaded.");
    }
    try {
        RaisedThreadPriority raised;
        test->run();
        raised.restore();
        if (!readGroup(test->result(), d_->result)) {
            d_->fail(kUnreadableResult);
        }
    } catch (const std::exception& error) {
        Logger::log(hexrt::log::Error, "Test has thrown exception: %s", std::string(error.what()));
        d_->fail(kRunThrew);
    }
    unload();
}

void TestRunner::cancel() {
    std::lock_guard<std::mutex> guard(d_->lock);
    if (d_->test) {
        d_->test->cancel();
    }
}

tfw::ResultGroup TestRunner::getResult() { return d_->result; }

void TestRunner::unload() {
    {
        std::lock_guard<std::mutex> guard(d_->lock);
        if (d_->test) {
            terminateTest();
            d_->test.reset();
        }
    }
    // A test may leave the lent context current on this thread; the host deletes it on another
    // thread once the command ends.
    if (d_->lent) {
        d_->lent->doneCurrent();
        d_->lent = nullptr;
    }
    // Releasing a library object leaves the module mapped: a test library stays loaded until the
    // process ends.
    d_->libraries.clear();
}

// A test whose end throws is failed; the session goes on with the next one.
void TestRunner::terminateTest() {
    try {
        d_->test->terminate();
    } catch (const std::exception& error) {
        Logger::log(hexrt::log::Error, "Test has thrown exception at its end: %s", std::string(error.what()));
        d_->fail(kTerminateThrew);
    } catch (...) {
        Logger::log(hexrt::log::Error, "Test has thrown exception at its end.");
        d_->fail(kTerminateThrew);
    }
}
