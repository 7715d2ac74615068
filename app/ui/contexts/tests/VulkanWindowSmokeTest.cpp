// A Vulkan test's view of its context: the window id and display read from the documented
// places of an X11VulkanGraphicsContext over a native Qt child window, then a Vulkan surface on
// it that is cleared and presented on lavapipe with the validation layer watching.

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <testfw/contexts/VulkanGraphicsContext.h>
#include <ui/testing/WindowCapture.h>

// Last: Xlib's macros (Bool, Status, None) break Qt's headers.
#define VK_USE_PLATFORM_XLIB_KHR
#include <vulkan/vulkan.h>

namespace {

// Validation messages of warning or error severity.
VKAPI_ATTR VkBool32 VKAPI_CALL countMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT,
                                            const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    // The severity bits grow with the severity, warning 0x100 and error 0x1000, so one comparison
    // takes both and drops the information and verbose levels.
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        static_cast<std::vector<std::string>*>(user)->push_back(data->pMessage ? data->pMessage : "");
        ADD_FAILURE() << "validation: " << (data->pMessage ? data->pMessage : "");
    }
    // VK_FALSE lets the Vulkan call that raised the message carry on.
    return VK_FALSE;
}

// Copies the bytes out instead of reading through a cast pointer, which avoids alignment and
// aliasing trouble. T must be trivially copyable, and the bytes from offset to offset + sizeof(T)
// must lie inside the object.
template <class T>
T memberAt(const void* object, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
    return value;
}

// A native child window that Qt never paints.
class NativeSurface : public QWidget {
public:
    explicit NativeSurface(QWidget* parent) : QWidget(parent) {
        // Gives the child an X window of its own, whose id the Vulkan surface is built on.
        setAttribute(Qt::WA_NativeWindow);
        // Works together with the null paintEngine: Qt then leaves the drawing to others and does
        // not put its backing store over the presented image.
        setAttribute(Qt::WA_PaintOnScreen);
        // With the next attribute, keeps Qt from filling a background before a paint event, which
        // would wipe the frame.
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Everything the frame needs, destroyed in reverse order.
struct Vulkan {
    // The debug callback appends here, also during teardown. That works because members are
    // destroyed only after the destructor's body has run.
    std::vector<std::string> messages;
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkSemaphore acquired = VK_NULL_HANDLE;
    VkSemaphore rendered = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;

    ~Vulkan() {
        // A failed ASSERT returns early and leaves the later handles null. The vkDestroy functions
        // ignore a null handle, so only the device and the instance need a test.
        if (device) {
            // A submit may still be running after an early return, and objects in use must not be
            // destroyed.
            vkDeviceWaitIdle(device);
            vkDestroyFence(device, fence, nullptr);
            vkDestroySemaphore(device, rendered, nullptr);
            vkDestroySemaphore(device, acquired, nullptr);
            // Frees the command buffer allocated from it as well.
            vkDestroyCommandPool(device, pool, nullptr);
            vkDestroySwapchainKHR(device, swapchain, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        if (instance) {
            // Comes after the swapchain built on it and before the messenger, which can still
            // report on this call.
            vkDestroySurfaceKHR(instance, surface, nullptr);
            if (messenger) {
                auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                    vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
                destroy(instance, messenger, nullptr);
            }
            vkDestroyInstance(instance, nullptr);
        }
    }
};

TEST(VulkanWindowSmoke, ClearsAndPresentsIntoTheWindowOfTheContext) {
    if (!ui_testing::onXcb())
        GTEST_SKIP() << "needs the xcb platform";
    QWidget page;
    page.resize(320, 240);
    auto* child = new NativeSurface(&page);
    child->setGeometry(0, 0, 320, 240);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The offsets below count from this base pointer, so they rely on the GraphicsContext part
    // lying at the start of the object.
    std::unique_ptr<GraphicsContext> context =
        std::make_unique<X11VulkanGraphicsContext>(static_cast<unsigned long>(child->winId()), QX11Info::display());
    ASSERT_EQ(context->type(), GraphicsContext::CONTEXT_VULKAN);
    // What the test library reads: the window id behind the table pointer, the display after it.
    const auto window = memberAt<unsigned long>(context.get(), sizeof(void*));
    // With 8-byte pointers and longs the window id is at offset 8 and the display at 16.
    Display* display = memberAt<Display*>(context.get(), sizeof(void*) + sizeof(unsigned long));
    ASSERT_EQ(window, child->winId());
    ASSERT_EQ(display, QX11Info::display());

    // Declared after the page, so it is destroyed first and the surface goes before the X window
    // it presents to.
    Vulkan vk;
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = countMessage;
    messengerInfo.pUserData = &vk.messages;

    const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
    const char* instanceExtensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME,
                                        VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "vulkan window smoke";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // The messenger created below exists only between vkCreateInstance and vkDestroyInstance.
    // Chaining the same settings here covers those two calls.
    instanceInfo.pNext = &messengerInfo;
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledLayerCount = 1;
    // If the layer is not installed, vkCreateInstance fails and so does the test, instead of
    // running unwatched.
    instanceInfo.ppEnabledLayerNames = layers;
    instanceInfo.enabledExtensionCount = 3;
    instanceInfo.ppEnabledExtensionNames = instanceExtensions;
    ASSERT_EQ(vkCreateInstance(&instanceInfo, nullptr, &vk.instance), VK_SUCCESS);
    // The loader does not export this extension's functions directly, so the address is asked of
    // the instance, which must have been created with the extension enabled.
    auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(vk.instance, "vkCreateDebugUtilsMessengerEXT"));
    ASSERT_EQ(createMessenger(vk.instance, &messengerInfo, nullptr, &vk.messenger), VK_SUCCESS);

    VkXlibSurfaceCreateInfoKHR surfaceInfo{};

    surfaceInfo.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    // The values read out of the context object are used, so the surface also proves that they
    // work.
    surfaceInfo.dpy = display;
    surfaceInfo.window = window;
    ASSERT_EQ(vkCreateXlibSurfaceKHR(vk.instance, &surfaceInfo, nullptr, &vk.surface), VK_SUCCESS);

    uint32_t count = 0;
    // Called once for the number and again for the entries, the usual Vulkan pattern. The variable
    // count is reused for the formats and images below.
    vkEnumeratePhysicalDevices(vk.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(vk.instance, &count, physicals.data());
    for (VkPhysicalDevice candidate : physicals) {
        uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, nullptr);
        std::vector<VkQueueFamilyProperties> properties(families);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, properties.data());
        // The test of vk.physical stops at the first match; for the remaining devices this loop
        // then ends at once.
        for (uint32_t family = 0; family < families && !vk.physical; ++family) {
            VkBool32 present = VK_FALSE;
            vkGetPhysicalDeviceSurfaceSupportKHR(candidate, family, vk.surface, &present);
            // One family has to do both, so that a single queue clears and presents and the image
            // needs no transfer between families.
            if (present && (properties[family].queueFlags & VK_QUEUE_GRAPHICS_BIT)) {
                vk.physical = candidate;
                vk.queueFamily = family;
            }
        }
    }
    ASSERT_NE(vk.physical, VK_NULL_HANDLE) << "no device presents to the window";

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = vk.queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    const char* deviceExtensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = deviceExtensions;
    ASSERT_EQ(vkCreateDevice(vk.physical, &deviceInfo, nullptr, &vk.device), VK_SUCCESS);
    vkGetDeviceQueue(vk.device, vk.queueFamily, 0, &vk.queue);

    VkSurfaceCapabilitiesKHR caps{};
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.physical, vk.surface, &caps), VK_SUCCESS);
    // The frame is drawn by a clear command outside a render pass, which counts as a transfer into
    // the swapchain image.
    ASSERT_TRUE(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    // An Xlib surface reports the size of its window, so this also checks that the id names the
    // 320 by 240 child.
    EXPECT_EQ(caps.currentExtent.width, 320u);
    EXPECT_EQ(caps.currentExtent.height, 240u);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physical, vk.surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physical, vk.surface, &count, formats.data());
    ASSERT_FALSE(formats.empty());
    // The first format is the fallback. A UNORM format is preferred because it stores 32/255 as
    // the byte 32, while an sRGB format would encode the value and change the pixels compared at
    // the end.
    VkSurfaceFormatKHR format = formats.front();
    for (const VkSurfaceFormatKHR& candidate : formats)
        if (candidate.format == VK_FORMAT_B8G8R8A8_UNORM)
            format = candidate;

    VkSwapchainCreateInfoKHR chainInfo{};

    chainInfo.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    chainInfo.surface = vk.surface;
    // Asks for two images, or more if the surface needs them, capped by its maximum, where 0 means
    // no limit. A minimum of 3 with a maximum of 0 gives 3; 1 and 1 gives 1.
    chainInfo.minImageCount = std::max(2u, caps.minImageCount);
    if (caps.maxImageCount > 0)
        chainInfo.minImageCount = std::min(chainInfo.minImageCount, caps.maxImageCount);
    chainInfo.imageFormat = format.format;
    chainInfo.imageColorSpace = format.colorSpace;
    chainInfo.imageExtent = caps.currentExtent;
    chainInfo.imageArrayLayers = 1;
    chainInfo.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    chainInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    chainInfo.preTransform = caps.currentTransform;
    chainInfo.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // FIFO is the one mode each surface must support, so the available modes need no query.
    chainInfo.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    chainInfo.clipped = VK_TRUE;
    ASSERT_EQ(vkCreateSwapchainKHR(vk.device, &chainInfo, nullptr, &vk.swapchain), VK_SUCCESS);
    // The swapchain may hold more images than were asked for, so their number is read back.
    vkGetSwapchainImagesKHR(vk.device, vk.swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(vk.device, vk.swapchain, &count, images.data());

    VkCommandPoolCreateInfo poolInfo{};

    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.queueFamilyIndex = vk.queueFamily;
    ASSERT_EQ(vkCreateCommandPool(vk.device, &poolInfo, nullptr, &vk.pool), VK_SUCCESS);
    VkCommandBufferAllocateInfo allocInfo{};
    allocInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocInfo.commandPool = vk.pool;
    allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateCommandBuffers(vk.device, &allocInfo, &commands), VK_SUCCESS);
    VkSemaphoreCreateInfo semaphoreInfo{};
    semaphoreInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    // The first semaphore holds the clear back until the image is acquired, the second holds the
    // presentation back until the clear is done, and the fence tells the CPU that the submit has
    // finished.
    vkCreateSemaphore(vk.device, &semaphoreInfo, nullptr, &vk.acquired);
    vkCreateSemaphore(vk.device, &semaphoreInfo, nullptr, &vk.rendered);
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    vkCreateFence(vk.device, &fenceInfo, nullptr, &vk.fence);

    uint32_t imageIndex = 0;
    // The index can be returned before the image is ready for use, so the submit has to wait on
    // the semaphore.
    ASSERT_EQ(vkAcquireNextImageKHR(vk.device, vk.swapchain, UINT64_MAX, vk.acquired, VK_NULL_HANDLE, &imageIndex), VK_SUCCESS);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    const VkImageSubresourceRange whole{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageMemoryBarrier toClear{};
    toClear.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    toClear.srcAccessMask = 0;
    toClear.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // UNDEFINED allows the old contents to be dropped, which costs nothing here as the clear
    // overwrites the whole image.
    toClear.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toClear.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toClear.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toClear.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toClear.image = images[imageIndex];
    toClear.subresourceRange = whole;
    // The source stage is the stage at which the submit waits for the semaphore. This places the
    // layout change after the acquisition; an earlier stage would not be held back by that wait.
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toClear);
    const VkClearColorValue colour{{32 / 255.0f, 160 / 255.0f, 96 / 255.0f, 1.0f}};
    vkCmdClearColorImage(commands, images[imageIndex], VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &whole);
    // The copy keeps the image, the range and the ignored queue families; only the accesses and
    // layouts change.
    VkImageMemoryBarrier toPresent = toClear;
    toPresent.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    // No access is named because the semaphore that vkQueuePresentKHR waits on makes the image
    // visible to the presentation.
    toPresent.dstAccessMask = 0;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &toPresent);
    ASSERT_EQ(vkEndCommandBuffer(commands), VK_SUCCESS);

    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &vk.acquired;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &vk.rendered;
    ASSERT_EQ(vkQueueSubmit(vk.queue, 1, &submit, vk.fence), VK_SUCCESS);
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &vk.rendered;
    present.swapchainCount = 1;
    present.pSwapchains = &vk.swapchain;
    present.pImageIndices = &imageIndex;
    // VK_SUBOPTIMAL_KHR fails here too; the window keeps its size throughout, so the swapchain
    // should match it.
    ASSERT_EQ(vkQueuePresentKHR(vk.queue, &present), VK_SUCCESS);
    // The fence covers the clear, not the arrival of the image on screen, which is why a pause
    // follows.
    ASSERT_EQ(vkWaitForFences(vk.device, 1, &vk.fence, VK_TRUE, UINT64_MAX), VK_SUCCESS);
    vkQueueWaitIdle(vk.queue);

    QTest::qWait(100);  // the X server's time to put the presented frame on screen
    const QPoint origin = child->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 320, 240).toImage();
    shot.save(QStringLiteral("vulkan_window_smoke.png"));
    // The centre and two opposite corners, each 2 pixels in from the edge (319 - 2 = 317, 239 - 2
    // = 237), show that the image fills the child. The colours must match exactly, with no
    // tolerance.
    EXPECT_EQ(shot.pixelColor(160, 120), QColor(32, 160, 96));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(32, 160, 96));
    EXPECT_EQ(shot.pixelColor(317, 237), QColor(32, 160, 96));
    EXPECT_TRUE(vk.messages.empty());
}

} // namespace
