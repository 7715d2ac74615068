#pragma once
// How the background tasks, running on the command thread, report to the service. The service
// implements it: each operation copies its arguments into a task for the callback queue and asks
// the user interface to process events. The order of the operations is fixed.
//
// Threads: the command thread (and, for postCursorUpdate, whichever thread refreshes a cursor
// cache). Arguments are copied before the call returns.

#include <cstdint>
#include <memory>
#include <string>

#include <cursors/CursorUpdateCallback.h>

class BenchmarkException;
class Dictionary;
class TestItem;

namespace tfw {
class Descriptor;
class Graphics;
} // namespace tfw

class BackgroundTaskCallback : public CursorUpdateCallback {
public:
    ~BackgroundTaskCallback() override = default;
    // Shows the error; a fatal one then stops the service. The error is cloned, keeping its class.
    virtual void reportError(const BenchmarkException& error) = 0;
    // Zero or fewer bytes: the engine is ready; otherwise the user is asked to download them.
    virtual void finishInitialization(std::int64_t bytesToDownload) = 0;
    virtual void finishSynchronization() = 0;
    // A dictionary key for the splash screen.
    virtual void showProgressMessage(const std::string& key) = 0;
    // In the order the network gateway reads them: fraction, bytes to transfer, bytes transferred.
    virtual void showProgress(float fraction, std::int64_t bytesTotal, std::int64_t bytesDone) = 0;
    virtual void loggedIn(const std::string& userName) = 0;
    virtual void loggedOut() = 0;
    virtual void signedUp() = 0;
    virtual void showServerMessage(const std::string& message) = 0;
    virtual void finishTests() = 0;
    virtual void finishSession() = 0;
    // A test is prepared; the user interface builds its surface and context.
    virtual void startTest(const TestItem& item, const tfw::Graphics& graphics,
                           const tfw::Descriptor& descriptor) = 0;
    virtual void testLoaded() = 0;
    virtual void setDictionary(std::shared_ptr<Dictionary> dictionary) = 0;
};
