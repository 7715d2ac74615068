/*
 * Default behaviour that a concrete test inherits. Setters store a value for the getters to hand
 * back, while init, step and terminate only return a fixed answer until overridden.
 */
#include "testfw/TestBase.h"

namespace tfw {

TestBase::~TestBase() = default;

const std::string& TestBase::config() { return config_; }

void TestBase::setConfig(const std::string& config) { config_ = config; }

bool TestBase::init() { return true; }

GraphicsContext* TestBase::context() { return ctx_; }

void TestBase::setContext(GraphicsContext* context) { ctx_ = context; }

bool TestBase::step() { return false; }

std::string TestBase::auxText() { return {}; }

bool TestBase::terminate() { return true; }

void TestBase::cancel() {
    // Set before the hook, so an onCancel override already sees isCancelled() return true.
    cancelled_ = true;
    onCancel();
}

bool TestBase::isCancelled() { return cancelled_; }

void TestBase::setActive(bool active) { active_ = active; }

bool TestBase::isActive() { return active_; }

// Copies the characters; name must not be null, since std::string cannot be assigned from a null
// pointer.
void TestBase::setName(const char* name) { name_ = name; }

const std::string& TestBase::name() { return name_; }

float TestBase::progress() { return 0.0f; }

void TestBase::setInputSource(InputSource* source) { inputSource_ = source; }

void TestBase::setUserData(std::int32_t key, void* data) {
    if (data) {
        userData_[key] = data;
    } else {
        userData_.erase(key);
    }
}

void TestBase::setUserData(void* data) { setUserData(0, data); }

void* TestBase::userData(std::int32_t key) {
    // Uses find because operator[] would insert a null entry for an absent key and raise
    // userDataCount.
    auto found = userData_.find(key);
    return found == userData_.end() ? nullptr : found->second;
}

std::int32_t TestBase::userDataCount() { return static_cast<std::int32_t>(userData_.size()); }

void TestBase::setHostPointer(void* host) { hostPointer_ = host; }

void TestBase::onCancel() {}

} // namespace tfw
