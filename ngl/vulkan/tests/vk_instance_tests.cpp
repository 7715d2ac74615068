// Creation on lavapipe under Xvfb, with the Khronos validation layer.
//
// What lavapipe (Mesa 22.3, Vulkan 1.3) answers, checked before these expectations were written:
// one device "llvmpipe (LLVM 15.0.6, 256 bits)", one queue family with graphics, compute and
// transfer that can present; textureCompressionBC on, ETC2 and ASTC LDR off; X8_D24_UNORM_PACK32
// has optimal-tiling features; one memory type, device-local, host-visible, coherent and cached;
// surface formats B8G8R8A8_SRGB then B8G8R8A8_UNORM; present modes IMMEDIATE, MAILBOX, FIFO,
// FIFO_RELAXED; minImageCount 3 and no maximum; transfer-source usage among the supported usages;
// the current extent is the window's.
#include "vk_fixture.h"

#include <stdexcept>

namespace {

using VulkanInstanceTest = VulkanBackendTest;
using VulkanCreationTest = VulkanWindowTest;

// Reads through the live instance without a null check, so a context must exist when it is called.
// The result is a std::string copy, which is why the selection test can keep using the name after
// DestroyContext.
std::string DeviceName()
{
    return VULKAN::Instance()->m_properties.deviceName;
}

// Asks twice in the usual Vulkan way: the first call, with a null array, gives the count, the
// second fills a vector of that size. The second call may write the count again, so the loop goes
// by count and not by the vector's size.
std::vector<std::string> DeviceLayers(VkPhysicalDevice device)
{
    // The loader answers the layers enabled on the instance.
    uint32_t count = 0;
    vkEnumerateDeviceLayerProperties(device, &count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateDeviceLayerProperties(device, &count, layers.data());
    std::vector<std::string> names;
    // Copied into strings, because the property array holding the characters is gone once the
    // function returns.
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(layers[i].layerName);
    return names;
}

// Creates nothing itself: the fixture's SetUp has already made the context, and this test examines
// the state and the log that creation left behind.
TEST_F(VulkanInstanceTest, CreatesInstanceDeviceAndSwapChainOnTheWindow)
{
    VULKAN::VK_instance& instance = Instance();
    EXPECT_NE(instance.m_instance, VK_NULL_HANDLE);
    EXPECT_NE(instance.m_device, VK_NULL_HANDLE);
    EXPECT_NE(instance.m_queue, VK_NULL_HANDLE);
    EXPECT_NE(instance.m_surface, VK_NULL_HANDLE);
    EXPECT_NE(instance.m_swapchain, VK_NULL_HANDLE);
    // The surface asks for at least 3 images and sets no maximum, so a longer chain would be legal
    // here. The log check further down pins the length to exactly 3.
    EXPECT_GE(instance.m_swapchain_length, 3u);
    // The image list and the backbuffer list are sized by the length the swap chain really has,
    // which may be more than was asked for.
    EXPECT_EQ(instance.m_swapchain_images.size(), instance.m_swapchain_length);
    EXPECT_EQ(instance.m_backbuffers.size(), instance.m_swapchain_length);
    for (const VULKAN::VK_backbuffer& backbuffer : instance.m_backbuffers) {
        EXPECT_NE(backbuffer.m_frame_fence, VK_NULL_HANDLE);
        // No submission has used these fences yet. If one started unsignalled, a first wait on it
        // would block, as nothing would be pending to signal it.
        EXPECT_EQ(vkGetFenceStatus(instance.m_device, backbuffer.m_frame_fence), VK_SUCCESS);  // signalled
    }
    EXPECT_EQ(instance.m_swapchain_extent.width, static_cast<uint32_t>(kWindowWidth));
    EXPECT_EQ(instance.m_swapchain_extent.height, static_cast<uint32_t>(kWindowHeight));
    // The surface lists the SRGB format first and this one second, so a back end that simply took
    // the first entry would fail here.
    EXPECT_EQ(instance.m_color_format, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(instance.m_depth24_format, VK_FORMAT_X8_D24_UNORM_PACK32);
    // Follows from the device's single memory type being coherent: writes to mapped uniform memory
    // need no explicit flush.
    EXPECT_TRUE(instance.m_coherent_ubo);

    // Texture 0 stands for the screen. Its descriptor has to carry the window's size like any
    // other texture's, since callers look sizes up there.
    const NGL_texture_descriptor& system = instance.m_textures.Find(0)->m_descriptor;
    EXPECT_EQ(system.m_width, static_cast<uint32_t>(kWindowWidth));
    EXPECT_EQ(system.m_height, static_cast<uint32_t>(kWindowHeight));

    // One pool of each kind exists before any buffer is requested. The sizes are lower bounds, so
    // an allocation rounded up still passes; the ASSERT guards the indexing of element 0.
    ASSERT_EQ(instance.m_vertex_pools.size(), 1u);
    EXPECT_GE(instance.m_vertex_pools[0].m_size, VULKAN::kVertexPoolSize);
    ASSERT_EQ(instance.m_index_pools.size(), 1u);
    EXPECT_GE(instance.m_index_pools[0].m_size, VULKAN::kIndexPoolSize);
    // Each command buffer owns its two uniform rings, so recording one does not overwrite uniform
    // data that another still has in flight. RecordDraw in vk_frame.h writes straight through
    // m_mapped, which therefore has to be mapped from creation on.
    for (const VULKAN::VK_command_buffer& record : instance.m_command_buffers) {
        EXPECT_NE(record.m_command_buffer, VK_NULL_HANDLE);
        EXPECT_NE(record.m_rings[0].m_mapped, nullptr);
        EXPECT_EQ(record.m_rings[0].m_size, VULKAN::kUniformRing0Size);
        EXPECT_EQ(record.m_rings[1].m_size, VULKAN::kUniformRing1Size);
    }

    // Validation: the Khronos layer is loaded (the legacy names are not installed) and the
    // debug-report callback exists.
    EXPECT_TRUE(Logged("Installed Layer: VK_LAYER_KHRONOS_validation"));
    EXPECT_TRUE(Logged("validation_layers_is_enabled 1\n"));
    EXPECT_NE(instance.m_debug_report, VK_NULL_HANDLE);
    const std::vector<std::string> layers = DeviceLayers(instance.m_physical_device);
    // The log line above shows that the layer is installed; finding it in this list shows that it
    // was also enabled on the instance.
    EXPECT_NE(std::find(layers.begin(), layers.end(), "VK_LAYER_KHRONOS_validation"), layers.end());
    EXPECT_TRUE(Logged("robustBufferAccess 0"));
    EXPECT_FALSE(LoggedContaining("alphaToOne"));
    EXPECT_TRUE(Logged("Effective Swap Chain Length: 3\n"));
    EXPECT_FALSE(LoggedContaining("glVkError"));
}

// Provokes one layer report on purpose with an invalid sampler, then checks that it arrives
// through the callback with the expected prefix.
TEST_F(VulkanInstanceTest, ValidationMessagesReachTheLog)
{
    // The check every test ends with is only worth something if the layer's reports arrive.
    VkSamplerCreateInfo info{};
    // The remaining fields stay zero from the value initialisation, which leaves anisotropy and
    // comparison off, so the LOD range is the one rule broken.
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.maxAnisotropy = 1.0f;
    info.minLod = 2.0f;
    info.maxLod = 1.0f;  // below minLod: refused by the layer
    // Starts as a null handle, which vkDestroySampler accepts. If the driver makes the sampler in
    // spite of the report, it still has to be destroyed, or it would be left over at
    // vkDestroyDevice.
    VkSampler sampler = VK_NULL_HANDLE;
    vkCreateSampler(Instance().m_device, &info, nullptr, &sampler);
    vkDestroySampler(Instance().m_device, sampler, nullptr);
    const std::vector<std::string> messages = ValidationMessages();
    // An ASSERT, because the next check indexes the first message.
    ASSERT_FALSE(messages.empty());
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test: 0
    // when the line starts with the text, npos otherwise.
    EXPECT_EQ(messages[0].rfind("[ ERROR ] Validation layer: Validation Message: ", 0), 0u) << messages[0];
    // TearDown fails on any validation line still in the log, so the one provoked here has to be
    // dropped.
    LoggedLines().clear();
}

// Leaves a sampler undestroyed on purpose and tears the context down inside the test, so that the
// layer's report can be read before the fixture looks at the log.
TEST_F(VulkanInstanceTest, AnObjectLeftAtDestructionIsReported)
{
    // What makes "no validation message" after DestroyContext mean that nothing was left.
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.maxAnisotropy = 1.0f;
    VkSampler sampler = VK_NULL_HANDLE;
    // An ASSERT, since without a sampler there would be nothing to report and the check below
    // would mean nothing.
    ASSERT_EQ(vkCreateSampler(Instance().m_device, &info, nullptr, &sampler), VK_SUCCESS);
    ::DestroyContext();
    EXPECT_TRUE(LoggedContaining("has not been destroyed")) << "the layer names the sampler left behind";
    // Removes the expected report before TearDown. TearDown calls DestroyContext again, which has
    // to be harmless when no instance is left.
    LoggedLines().clear();
}

// Integer properties are compared with a table, partly fixed values and partly the limits the
// device itself reports; the string properties and the answers to unknown codes follow.
TEST_F(VulkanInstanceTest, PropertiesComeFromTheDevice)
{
    const VULKAN::VK_instance& instance = Instance();
    const VkPhysicalDeviceLimits& limits = instance.m_properties.limits;
    struct Case
    {
        NGL_property code;
        int32_t expected;
    };
    // The compression rows mirror the device's features: BC is on, hence DXT 1, while ETC2 and
    // ASTC are off, hence 0. The limits are unsigned in Vulkan and are cast because GetInteger
    // answers int32_t.
    const Case cases[] = {
        {NGL_API, NGL_VULKAN},
        {NGL_MAJOR_VERSION, 1},
        {NGL_MINOR_VERSION, 0},
        {NGL_ORIGIN, NGL_ORIGIN_UPPER_LEFT},
        {NGL_DEPTH_RANGE, NGL_ZERO_TO_ONE},
        {NGL_RESERVED_8, 0},
        {NGL_TESSELLATION, 1},
        {NGL_PIPELINE_STATISTICS, 1},
        {NGL_TEXTURE_FLOAT, 0},
        {NGL_TEXTURE_COMPRESSION_ASTC, 0},
        {NGL_RESERVED_13, 1},
        {NGL_TEXTURE_COMPRESSION_DXT, 1},
        {NGL_RESERVED_15, 0},
        {NGL_TEXTURE_COMPRESSION_ETC2, 0},
        {NGL_MAX_ANISOTROPY, static_cast<int32_t>(limits.maxSamplerAnisotropy)},
        {NGL_MAX_TEXTURE_SIZE, static_cast<int32_t>(limits.maxImageDimension2D)},
        {NGL_MAX_CUBE_TEXTURE_SIZE, static_cast<int32_t>(limits.maxImageDimensionCube)},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X, static_cast<int32_t>(limits.maxComputeWorkGroupSize[0])},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y, static_cast<int32_t>(limits.maxComputeWorkGroupSize[1])},
        {NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z, static_cast<int32_t>(limits.maxComputeWorkGroupSize[2])},
        {NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, static_cast<int32_t>(limits.maxComputeWorkGroupInvocations)},
        {NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE, static_cast<int32_t>(limits.maxComputeSharedMemorySize)},
        {NGL_SUBPASS_SUPPORT, 1},
        {NGL_D16_LINEAR_FILTER, 1},
        {NGL_D24_LINEAR_FILTER, 1},
        {NGL_MAX_PUSH_CONSTANT_SIZE, static_cast<int32_t>(limits.maxPushConstantsSize)},
        {NGL_SYSTEM_COLOR_FORMAT, 8888},
        {NGL_SYSTEM_DEPTH_FORMAT, 0},
    };
    // EXPECT lets the whole table run, and the message carries the code because the failing line
    // is the same for each row.
    for (const Case& test : cases)
        EXPECT_EQ(::GetInteger(test.code), test.expected) << "property " << test.code;
    // The table takes its expected limits from the same structure, so it would agree with any
    // value. This fixes one of them to a number.
    EXPECT_EQ(limits.maxImageDimension2D, 16384u);

    // Large enough for "0x", eight hex digits and the terminator, 11 characters in all.
    char vendor[16];
    // The 0 flag has no width beside it, so nothing is padded: an id of 0x1a prints as "0x1a", not
    // "0x0000001a".
    std::snprintf(vendor, sizeof vendor, "0x%0x", instance.m_properties.vendorID);
    EXPECT_STREQ(::GetString(NGL_VENDOR), vendor);
    EXPECT_EQ(std::string(::GetString(NGL_RENDERER)), "0x0 - " + DeviceName());
    EXPECT_STREQ(::GetString(NGL_SYSTEM_COLOR_FORMAT), "unorm_bgra");
    // Three different answers for what has no value: a known property without a text gives an
    // empty string, an unknown code gives a null string, and an unknown code asked for as an
    // integer gives 0. Callers must allow for null from GetString.
    EXPECT_STREQ(::GetString(NGL_ORIGIN), "");
    EXPECT_EQ(::GetString(static_cast<NGL_property>(31)), nullptr);
    EXPECT_EQ(::GetInteger(static_cast<NGL_property>(-1)), 0);
    EXPECT_TRUE(Logged("VK_RENDERER: 0x0 - " + DeviceName() + "\n"));
}

// A device is selected by its name, optionally followed by ';' and a position. Each accepted form
// creates a context that has to be destroyed before the next one is tried.
TEST_F(VulkanCreationTest, DeviceChosenByNameAndPosition)
{
    // The first context, with an empty selection, serves to learn the device's name, so the test
    // does not depend on the exact driver string.
    ASSERT_TRUE(::CreateContext(Descriptor()));
    const std::string name = DeviceName();
    ::DestroyContext();

    // Position 0 is the first device of that name. With one device present, ";1" in the loop below
    // is already one too many.
    ASSERT_TRUE(::CreateContext(Descriptor(name + ";0")));
    EXPECT_EQ(DeviceName(), name);
    EXPECT_TRUE(Logged("#0:\n"));
    ::DestroyContext();

    ASSERT_TRUE(::CreateContext(Descriptor(name)));
    ::DestroyContext();

    // No second device, a closing ';' that belongs to the name, another name: creation ends with
    // the exception and leaves no instance behind.
    for (const std::string& text : {name + ";1", name + ";", std::string("no such device")}) {
        // A selection that matches nothing ends in an exception, whereas unusable window handles
        // make CreateContext return false, as WrongUserDataEndsCreation shows. A caller has to
        // handle both.
        EXPECT_THROW(::CreateContext(Descriptor(text)), std::exception) << text;
        EXPECT_EQ(VULKAN::Instance(), nullptr) << text;
        // The back end's own pointer and the graphics layer's current instance are separate, and
        // both must be null after the throw, or the slots would go on calling into a half-made
        // back end.
        EXPECT_EQ(ngl::CurrentInstance(), nullptr) << text;
    }
}

// The counterpart of the checks in the creation test: the same log line with 0, a null callback
// and the layer missing from the device's list.
TEST_F(VulkanCreationTest, WithoutValidationNoLayerAndNoCallback)
{
    ASSERT_TRUE(::CreateContext(Descriptor("", false)));
    const VULKAN::VK_instance& instance = *VULKAN::Instance();
    EXPECT_TRUE(Logged("validation_layers_is_enabled 0\n"));
    EXPECT_EQ(instance.m_debug_report, VK_NULL_HANDLE);
    // The two extension entry points stay null as well, so nothing can be created or destroyed
    // through them.
    EXPECT_EQ(instance.m_create_debug_report, nullptr);
    EXPECT_EQ(instance.m_destroy_debug_report, nullptr);
    const std::vector<std::string> layers = DeviceLayers(instance.m_physical_device);
    EXPECT_EQ(std::find(layers.begin(), layers.end(), "VK_LAYER_KHRONOS_validation"), layers.end());
    EXPECT_FALSE(LoggedContaining("CreateDebugReportCallbackEXT"));
}

// With readable false the fixture requests no screenshot frame, and the swap chain is made without
// transfer-source usage. Reading the screen must then be refused before a copy is recorded, or the
// layer's complaint would fail TearDown.
TEST_F(VulkanCreationTest, SwapChainWithoutTransferSourceWhenNotReadable)
{
    ASSERT_TRUE(::CreateContext(Descriptor("", true, false)));
    // Both start at 1 so that the zeros expected below prove the failing call wrote them.
    uint32_t width = 1;
    uint32_t height = 1;
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_TRUE(Logged("GetTextureContent(): System attachment is not a transfer source"));
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

// Each case replaces the handles of an otherwise valid descriptor. The back end expects exactly
// two, the display first and the window second, and names the first thing wrong with them.
TEST_F(VulkanCreationTest, WrongUserDataEndsCreation)
{
    struct Case
    {
        const char* what;
        std::vector<void*> handles;
        const char* message;
    };
    // Filled in from the real window, so each case can keep the handles that are right and spoil a
    // single one.
    NGL_context_descriptor good = Descriptor();
    const Case cases[] = {
        {"no handles", {}, "Please provide user data for NGL-Vulkan: HINSTANCE, HWND"},
        {"three handles", {good.m_handles[0], good.m_handles[1], nullptr},
         "Please provide user data for NGL-Vulkan: HINSTANCE, HWND"},
        {"no display", {nullptr, good.m_handles[1]}, "!!!error: no X11 display among the user data for NGL-Vulkan"},
        {"no such window", {good.m_handles[0], reinterpret_cast<void*>(uintptr_t{0x7fffff})},
         "!!!error: the X11 window of the user data for NGL-Vulkan has no attributes"},
    };
    for (const Case& test : cases) {
        // All the cases end with the same closing line, so without clearing, a line logged by an
        // earlier case would satisfy the check.
        LoggedLines().clear();
        NGL_context_descriptor descriptor = good;
        descriptor.m_handles = test.handles;
        EXPECT_FALSE(::CreateContext(descriptor)) << test.what;
        EXPECT_TRUE(Logged(test.message)) << test.what;
        EXPECT_TRUE(Logged("!!!error: the Vulkan back end could not be initialised.")) << test.what;
        EXPECT_EQ(VULKAN::Instance(), nullptr) << test.what;
    }
}

// Creates one object of several kinds and deletes none, leaving the release to DestroyContext.
TEST_F(VulkanInstanceTest, DestroyContextReleasesEverything)
{
    // Objects of every kind, so that the validation layer's report at vkDestroyDevice and
    // vkDestroyInstance (checked by the fixture) covers them.
    NGL_texture_descriptor target;
    target.m_name = "target";
    target.m_format = NGL_R8_G8_B8_A8_UNORM;
    target.m_is_renderable = true;
    target.m_width = target.m_height = 32;
    // The call writes the new id back through this variable, so it is set to 0 again before each
    // further creation. The ids themselves are not used afterwards.
    uint32_t id = 0;
    ASSERT_TRUE(::GenTexture(id, target, nullptr));
    // Shares the size and the renderable flag with the colour target; the format alone turns it
    // into a depth image.
    NGL_texture_descriptor depth = target;
    depth.m_format = NGL_D24_UNORM;
    id = 0;
    ASSERT_TRUE(::GenTexture(id, depth, nullptr));
    NGL_vertex_descriptor layout;
    layout.m_stride = 16;
    id = 0;
    ASSERT_TRUE(::GenVertexBuffer(id, layout, 4, nullptr));
    // The same layout with unordered access, so that a vertex buffer shaders can write to is
    // released too.
    layout.m_unordered_access = true;
    id = 0;
    ASSERT_TRUE(::GenVertexBuffer(id, layout, 4, nullptr));
    id = 0;
    ASSERT_TRUE(::GenIndexBuffer(id, NGL_R16_UINT, 6, nullptr));

    ::DestroyContext();
    EXPECT_EQ(VULKAN::Instance(), nullptr);
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    // A live context answers NGL_VULKAN here. After destruction the slot can still be called and
    // answers 0.
    EXPECT_EQ(::GetInteger(NGL_API), 0);  // the stub
    // A second context on the same window after the first is gone.
    ASSERT_TRUE(::CreateContext(Descriptor()));
}

}  // namespace
