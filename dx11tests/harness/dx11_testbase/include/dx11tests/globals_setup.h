#pragma once
// The record the test adapter creates and owns and hands to every test constructor: the host
// context (lent), the adapter's test descriptor and the test id.

#include <string>

#include <testfw/GraphicsContext.h>

#include "dx11tests/test_descriptor.h"

namespace ORQ {

class GlobalsSetup {
public:
    GlobalsSetup(GraphicsContext* context, TestDescriptor* descriptor, std::string testId)
        : context_(context), descriptor_(descriptor), testId_(std::move(testId)) {}

    GraphicsContext* GetGraphicsContext() const { return context_; }
    TestDescriptor* GetDescriptor() const { return descriptor_; }
    const std::string& GetTestId() const { return testId_; }
    void SetDescriptor(TestDescriptor* descriptor) { descriptor_ = descriptor; }
    void SetTestId(const std::string& testId) { testId_ = testId; }
    // Whether the descriptor's engine text is exactly `name`; false without a descriptor.
    bool IsEngineName(const std::string& name) const { return descriptor_ != nullptr && descriptor_->engine == name; }

private:
    GraphicsContext* context_;
    TestDescriptor* descriptor_;
    std::string testId_;
};

} // namespace ORQ
