// The stored host context and its readers, before, while and after a context is stored.

#include <d3dref/system.h>

#include <gtest/gtest.h>

#include <testfw/contexts/DxWin32GraphicsContext.h>

#include "dx11tests/device_access.h"

namespace {

// Just a number that ties the client size set in SetUp to the context below.
constexpr HWND kWindow = 7;

class DeviceAccessTest : public ::testing::Test {
protected:
    // The adapter and the window size are in place before init, because the context takes both
    // from the simulated system; the tests expect this 640 by 360.
    void SetUp() override {
        d3dref::resetSystem();
        d3dref::SystemDesc system;
        system.adapters = {d3dref::AdapterDesc{}};
        d3dref::setSystem(system);
        d3dref::setWindowClientSize(kWindow, 640, 360);
        ASSERT_TRUE(context_.init("", false));
    }
    void TearDown() override {
        // The stored pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed and cannot dangle into the next test.
        ORQ::StoreGraphicsContext(nullptr);
        d3dref::resetSystem();
    }

    DxWin32GraphicsContext context_{kWindow};
};

TEST_F(DeviceAccessTest, ReadersAnswerNullAndZeroWithoutAContext) {
    ORQ::StoreGraphicsContext(nullptr);
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 0.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 0.0f);
}

TEST_F(DeviceAccessTest, ReadersForwardToTheStoredContextUntilItIsCleared) {
    ORQ::StoreGraphicsContext(&context_);
    EXPECT_EQ(ORQ::GetGraphicsContext(), &context_);
    EXPECT_EQ(ORQ::GetD3DDevice(), context_.device());
    EXPECT_EQ(ORQ::GetD3DContext(), context_.deviceContext());
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 640.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 360.0f);

    // Resized after it was stored: the readers must ask the context each time instead of keeping
    // the first size.
    context_.resize(320, 200);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 320.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 200.0f);

    ORQ::StoreGraphicsContext(nullptr);
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 0.0f);
}

} // namespace
