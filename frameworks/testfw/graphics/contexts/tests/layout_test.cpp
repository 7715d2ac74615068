// The parts of the contexts that code built separately relies on: the order of the virtual
// operations and the place of the window handle.

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include <testfw/contexts/DxBareGraphicsContext.h>
#include <testfw/contexts/DxWin32GraphicsContext.h>
#include <testfw/contexts/VulkanGraphicsContext.h>

namespace {

// The virtual-table index of a virtual member function (Itanium ABI: the pointer holds
// 1 + the byte offset of the entry).
template <class Method>
size_t slotOf(Method method) {
    // A member function pointer in this ABI is two words, the entry and an adjustment of the
    // object pointer. The copy below takes the first word, so another layout must stop the build.
    static_assert(sizeof(Method) == 2 * sizeof(uintptr_t));
    uintptr_t entry = 0;
    std::memcpy(&entry, &method, sizeof entry);
    // Table offsets are multiples of the pointer size, so the added 1 leaves remainder 1. It is a
    // non-fatal check because a fatal one cannot be used in a function that returns a value.
    EXPECT_EQ(entry % sizeof(void*), 1u) << "not a virtual member function";
    // With 8-byte pointers, an entry of 73 gives (73 - 1) / 8 = slot 9.
    return (entry - 1) / sizeof(void*);
}

// Reads a value at a byte offset inside an object, whatever its access level. T must be trivially
// copyable, and the offset must lie within the object.
template <class T>
T memberAt(const void* object, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
    return value;
}

TEST(ContextLayout, VirtualOperationsKeepTheirSlots) {
    // Slot 0 of the contract is the destructor, which takes two entries of the table.
    struct Row {
        const char* name;
        size_t slot;
        // Place in the contract, counting the destructor as 0. The destructor's second table entry
        // shifts the rest by one: isValid has position 1 and slot 2.
        size_t position;
    };
    const Row rows[] = {
        {"isValid", slotOf(&GraphicsContext::isValid), 1},
        {"makeCurrent", slotOf(&GraphicsContext::makeCurrent), 2},
        {"doneCurrent", slotOf(&GraphicsContext::doneCurrent), 3},
        {"swapBuffers", slotOf(&GraphicsContext::swapBuffers), 4},
        {"type", slotOf(&GraphicsContext::type), 5},
        {"majorVersion", slotOf(&GraphicsContext::majorVersion), 6},
        {"minorVersion", slotOf(&GraphicsContext::minorVersion), 7},
        {"hasFlag", slotOf(&GraphicsContext::hasFlag), 8},
        {"device", slotOf(&DXGraphicsContext::device), 9},
        {"deviceContext", slotOf(&DXGraphicsContext::deviceContext), 10},
        {"renderTargetView", slotOf(&DXGraphicsContext::renderTargetView), 11},
        {"depthStencilView", slotOf(&DXGraphicsContext::depthStencilView), 12},
        {"viewport", slotOf(&DXGraphicsContext::viewport), 13},
        {"resize", slotOf(&DXGraphicsContext::resize), 14},
        {"setFormat", slotOf(&DXGraphicsContext::setFormat), 15},
        {"createRenderTargets", slotOf(&DXGraphicsContext::createRenderTargets), 16},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.slot, row.position + 1) << row.name;
    // The contexts add nothing in front of the contract.
    EXPECT_EQ(slotOf(&DxWin32GraphicsContext::createRenderTargets), 17u);
    // Position 8 plus 1, the same slot as in the base class.
    EXPECT_EQ(slotOf(&X11VulkanGraphicsContext::hasFlag), 9u);
    EXPECT_EQ(slotOf(&DxBareGraphicsContext::hasFlag), 9u);
}

TEST(ContextLayout, WindowIdIsTheFirstMemberBehindTheTablePointer) {
    const unsigned long window = 0x2a00005;
    // An arbitrary recognisable address; the test compares it and does not follow it.
    auto* display = reinterpret_cast<_XDisplay*>(uintptr_t{0x1234560});

    DxBareGraphicsContext dx12(window, 11, 0);
    X11VulkanGraphicsContext vulkan(window, display);
    // No init is called: the handle must be in place from construction on.
    DxWin32GraphicsContext dx11(window);
    EXPECT_EQ(memberAt<unsigned long>(&dx12, sizeof(void*)), window);
    EXPECT_EQ(memberAt<unsigned long>(&vulkan, sizeof(void*)), window);
    EXPECT_EQ(memberAt<unsigned long>(&dx11, sizeof(void*)), window);
    // The display follows in the slot of the module handle.
    EXPECT_EQ(memberAt<_XDisplay*>(&vulkan, sizeof(void*) + sizeof(unsigned long)), display);
}

TEST(BareContexts, AnswerTheirTypeVersionAndEveryFlag) {
    DxBareGraphicsContext dx12(7, 11, 0);
    X11VulkanGraphicsContext vulkan(7, nullptr);
    VulkanGraphicsContext plainVulkan;
    struct Row {
        const char* name;
        // A reference, so that calls reach the derived class; the contexts above must outlive the
        // table.
        GraphicsContext& context;
        int type, major, minor;
    };
    const Row rows[] = {
        {"Direct3D 12", dx12, GraphicsContext::CONTEXT_DX12, 11, 0},
        {"Vulkan on X11", vulkan, GraphicsContext::CONTEXT_VULKAN, 1, 0},
        {"Vulkan", plainVulkan, GraphicsContext::CONTEXT_VULKAN, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.context.type(), row.type);
        EXPECT_EQ(row.context.majorVersion(), row.major);
        EXPECT_EQ(row.context.minorVersion(), row.minor);
        // There is no init step for these contexts: they are valid as constructed, and binding and
        // swapping simply succeed.
        EXPECT_TRUE(row.context.isValid());
        EXPECT_TRUE(row.context.makeCurrent());
        EXPECT_TRUE(row.context.swapBuffers());
        EXPECT_TRUE(row.context.doneCurrent());
        // Combined masks such as 3 and 31 must be affirmed as well as single bits.
        for (int flag : {1, 2, 4, 8, 16, 3, 31})
            EXPECT_TRUE(row.context.hasFlag(flag)) << flag;
    }
}

} // namespace
