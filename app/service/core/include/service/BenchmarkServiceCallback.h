#pragma once
// The way back from the service to the user interface, which implements it. The order of the
// operations is fixed.
//
// Threads: every operation runs on the user-interface thread inside BenchmarkService::processEvents,
// except requestProcessEvents (any thread), languageChanged from BenchmarkService::setConfig and
// showSplashMessage from BenchmarkService::start (both on the caller's thread). Texts and records
// handed over are valid only during the call.

#include <cstdint>

namespace tfw {
class Descriptor;
class Graphics;
} // namespace tfw

class BenchmarkServiceCallback {
public:
    virtual ~BenchmarkServiceCallback() = default;
    virtual void languageChanged() = 0;
    // A reported error; with closeAfter the user interface closes once the user has seen it.
    virtual void showMessage(const char* id, const char* message, bool closeAfter) = 0;
    virtual void showServerMessage(const char* message) = 0;
    // A dictionary key.
    virtual void showSplashMessage(const char* key) = 0;
    virtual void askSynchronization(std::int64_t bytes) = 0;
    // A negative fraction means no progress figure yet.
    virtual void showSplashProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone) = 0;
    virtual void initializationFinished() = 0;
    virtual void loggedIn(const char* userName) = 0;
    virtual void loggedOut() = 0;
    virtual void signedUp() = 0;
    // A test is prepared: the user interface builds the surface and context, then calls
    // BenchmarkService::loadTest. testId is the test's id, its name followed by its variant postfix.
    virtual void testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                              const tfw::Descriptor* descriptor) = 0;
    // The user interface shows the surface, then calls BenchmarkService::runTest.
    virtual void testLoaded() = 0;
    virtual void testsFinished() = 0;
    // Called right after a task was posted to the callback queue, on the posting thread. Must not
    // block or call into the service; arranges a later processEvents on the user-interface thread.
    virtual void requestProcessEvents() = 0;
};
