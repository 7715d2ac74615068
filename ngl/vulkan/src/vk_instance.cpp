/*
 * Brings up Vulkan for an X11 window and keeps the swap chain in step with that window. Init2 runs
 * the steps in a fixed order, each using handles the earlier ones stored in VK_instance: instance,
 * physical device, device, surface, color format, command pool, swap chain, memory pools, command
 * buffers. Later, AcquireImage waits for the current backbuffer's fence and takes an image; a
 * changed or outdated surface sends it through FollowSurface, which calls Resize to replace the
 * swap chain. Vulkan failures are logged through VK_CHECK, and a step that cannot go on returns
 * false.
 */
#include "vk_instance.h"

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "vk_choices.h"
#include "vk_errors.h"
#include "vk_features.h"

namespace VULKAN {

namespace {

const char* const kLegacyValidationLayers[] = {
    "VK_LAYER_LUNARG_core_validation",   "VK_LAYER_LUNARG_image",
    "VK_LAYER_LUNARG_monitor",           "VK_LAYER_LUNARG_object_tracker",
    "VK_LAYER_LUNARG_parameter_validation", "VK_LAYER_LUNARG_swapchain",
    "VK_LAYER_GOOGLE_threading",         "VK_LAYER_GOOGLE_unique_objects",
    "VK_LAYER_LUNARG_standard_validation",
};

// The result points at string literals, so it can be copied and kept without owning anything.
// Without validation it is empty, and no layer is asked for.
std::vector<const char*> WantedLayers(bool enable_validation)
{
    std::vector<const char*> wanted;
    if (enable_validation) {
        wanted.assign(std::begin(kLegacyValidationLayers), std::end(kLegacyValidationLayers));
        wanted.push_back("VK_LAYER_KHRONOS_validation");
    }
    return wanted;
}

// Uses Vulkan's two-call pattern: the first call gives the count, the second fills the array. The
// installed names then go to KeepAvailable with the wanted ones, because vkCreateInstance fails if
// it is given a layer that is not installed.
std::vector<const char*> EnableInstanceLayers(const std::vector<const char*>& wanted)
{
    uint32_t count = 0;
    VK_CHECK(vkEnumerateInstanceLayerProperties(&count, nullptr), "VULKAN::EnableInstanceLayers");
    std::vector<VkLayerProperties> layers(count);
    VK_CHECK(vkEnumerateInstanceLayerProperties(&count, layers.data()), "VULKAN::EnableInstanceLayers");
    // The second call may write fewer entries than the first announced. With 5 announced and 4
    // written, this drops the blank fifth.
    layers.resize(count);
    std::vector<std::string> names;
    for (const VkLayerProperties& layer : layers) {
        NGL_log_callback("Installed Layer: %s", layer.layerName);
        names.push_back(layer.layerName);
    }
    return KeepAvailable(wanted, names);
}

// Adds the extensions of one source to names. A null layer asks for those of the implementation
// itself, a layer name for those that layer brings; a device handle switches from instance
// extensions to device extensions.
void AppendExtensionNames(const char* layer, std::vector<std::string>& names, const char* func,
                          VkPhysicalDevice device = VK_NULL_HANDLE)
{
    uint32_t count = 0;
    std::vector<VkExtensionProperties> extensions;
    if (device) {
        VK_CHECK(vkEnumerateDeviceExtensionProperties(device, layer, &count, nullptr), func);
        extensions.resize(count);
        VK_CHECK(vkEnumerateDeviceExtensionProperties(device, layer, &count, extensions.data()), func);
    } else {
        VK_CHECK(vkEnumerateInstanceExtensionProperties(layer, &count, nullptr), func);
        extensions.resize(count);
        VK_CHECK(vkEnumerateInstanceExtensionProperties(layer, &count, extensions.data()), func);
    }
    extensions.resize(count);
    for (const VkExtensionProperties& extension : extensions) {
        // Several sources can report the same extension, for example a layer and the driver, so a
        // name already in the list is skipped.
        if (std::find(names.begin(), names.end(), std::string(extension.extensionName)) == names.end())
            names.push_back(extension.extensionName);
    }
}

// Expects the layers that EnableInstanceLayers returned, not the wanted ones: asking for the
// extensions of a layer that is not installed gives VK_ERROR_LAYER_NOT_PRESENT.
std::vector<const char*> EnableInstanceExtensions(const std::vector<const char*>& layers,
                                                  const std::vector<const char*>& wanted)
{
    std::vector<std::string> names;
    AppendExtensionNames(nullptr, names, "VULKAN::EnableInstanceExtensions");
    for (const char* layer : layers)
        AppendExtensionNames(layer, names, "VULKAN::EnableInstanceExtensions");
    return KeepAvailable(wanted, names);
}

// Device layers are deprecated in Vulkan and newer implementations ignore the list. CreateDevice
// starts from the same wanted names as the instance, so that both agree where the list still
// counts.
std::vector<const char*> EnableDeviceLayers(VkPhysicalDevice device, const std::vector<const char*>& wanted)
{
    uint32_t count = 0;
    VK_CHECK(vkEnumerateDeviceLayerProperties(device, &count, nullptr), "VULKAN::EnableDeviceLayers");
    std::vector<VkLayerProperties> layers(count);
    VK_CHECK(vkEnumerateDeviceLayerProperties(device, &count, layers.data()), "VULKAN::EnableDeviceLayers");
    layers.resize(count);
    std::vector<std::string> names;
    for (const VkLayerProperties& layer : layers)
        names.push_back(layer.layerName);
    return KeepAvailable(wanted, names);
}

// The device counterpart of EnableInstanceExtensions; the device handle passed on is what makes
// AppendExtensionNames query the device.
std::vector<const char*> EnableDeviceExtensions(VkPhysicalDevice device, const std::vector<const char*>& layers,
                                                const std::vector<const char*>& wanted)
{
    std::vector<std::string> names;
    AppendExtensionNames(nullptr, names, "VULKAN::EnableDeviceExtensions", device);
    for (const char* layer : layers)
        AppendExtensionNames(layer, names, "VULKAN::EnableDeviceExtensions", device);
    return KeepAvailable(wanted, names);
}

// The first handle is the Display pointer and the second the window id. Both accessors index
// without a check and rely on Init2 having seen exactly two handles.
Display* DisplayHandle(const NGL_context_descriptor& descriptor)
{
    return static_cast<Display*>(descriptor.m_handles[0]);
}

// An X11 window id is an integer carried in a pointer-sized slot, not an address. The slot value
// 0x3a00007 means window 0x3a00007 and must not be dereferenced.
Window WindowHandle(const NGL_context_descriptor& descriptor)
{
    return static_cast<Window>(reinterpret_cast<uintptr_t>(descriptor.m_handles[1]));
}

// Xlib's default error handler ends the process; a window id that names no window is reported
// here instead.
bool g_x_error = false;

// Xlib ignores the return value and hands the handler no user pointer, so a global flag carries
// the outcome to WindowAttributes.
int RecordXError(Display*, XErrorEvent*)
{
    g_x_error = true;
    return 0;
}

// Swaps in RecordXError for the length of one query, then puts the previous handler back. Fails if
// Xlib reports failure or if an X error arrived meanwhile.
bool WindowAttributes(Display* display, Window window, XWindowAttributes& attributes)
{
    // Errors from requests sent earlier arrive during this sync and still go to the previous
    // handler, so they are not blamed on this window.
    XSync(display, False);
    g_x_error = false;
    auto* previous = XSetErrorHandler(RecordXError);
    const Status status = XGetWindowAttributes(display, window, &attributes);
    // Brings in outstanding errors while RecordXError is still installed; after the next line they
    // would reach the previous handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    return status && !g_x_error;
}

}  // namespace

// Returns false at the first step that fails and releases nothing itself: whatever was made by
// then stays in the members. A device selection that matches nothing leaves through an exception
// from ChoosePhysicalDevice instead.
bool VK_instance::Init2(bool enable_validation)
{
    if (m_context_descriptor.m_handles.size() != 2) {
        NGL_log_callback("Please provide user data for NGL-Vulkan: HINSTANCE, HWND");
        return false;
    }
    // Texture 0 stands for the swap chain's image and must exist before this runs, since the
    // result of Find is dereferenced at once.
    VK_texture& swapchain_texture = *m_textures.Find(0);
    // Negative sizes become 0 before the cast; without that, -1 would turn into 4294967295.
    swapchain_texture.m_descriptor.m_width = static_cast<uint32_t>(std::max(0, m_context_descriptor.m_system_width));
    swapchain_texture.m_descriptor.m_height = static_cast<uint32_t>(std::max(0, m_context_descriptor.m_system_height));

    const std::vector<const char*> wanted_layers = WantedLayers(enable_validation);
    if (!CreateInstance(enable_validation, wanted_layers))
        return false;
    if (!ChoosePhysicalDevice())
        return false;
    if (!CreateDevice(wanted_layers))
        return false;
    if (!create_surface())
        return false;
    // Needs the surface, and has to come before Resize, which creates the swap chain and its views
    // with the format chosen here.
    ChooseColorFormat();

    VkCommandPoolCreateInfo pool_info{};

    pool_info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Lets command buffers of this pool be reset one by one instead of only together with the
    // whole pool.
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = m_queue_family;
    // The pool has to exist before Resize, which records its layout transitions in a temporary
    // command buffer taken from it.
    if (!VK_CHECK(vkCreateCommandPool(m_device, &pool_info, m_command_memory.Callbacks(), &m_command_pool),
                  "VULKAN::VK_instance::Init2"))
        return false;

    if (!Resize(swapchain_texture.m_descriptor.m_width, swapchain_texture.m_descriptor.m_height))
        return false;
    // Resize has just set the length of m_backbuffers to the real number of images, so the
    // semaphores and fences can only be made now.
    CreateBackbufferSync();

    // The pool records are added first because CreateMemory fills them in place.
    m_vertex_pools.emplace_back();
    m_index_pools.emplace_back();
    if (!CreateMemory(m_vertex_pools.back(), kVertexPoolSize, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ||
        !CreateMemory(m_index_pools.back(), kIndexPoolSize, VK_BUFFER_USAGE_INDEX_BUFFER_BIT))
        return false;
    if (!CreateCommandBuffers())
        return false;

    // Sets aside room for 1000 entries, so the scratch lists do not reallocate until they grow
    // beyond that. It is a starting capacity, not a limit.
    m_scratch_descriptor_writes.reserve(1000);
    m_scratch_buffer_barriers.reserve(1000);
    m_scratch_image_barriers.reserve(1000);
    return true;
}

// Layers are settled before extensions, because an enabled layer can bring extensions of its own.
// The surface extensions are asked for with or without validation, as create_surface depends on
// them.
bool VK_instance::CreateInstance(bool enable_validation, const std::vector<const char*>& wanted_layers)
{
    const std::vector<const char*> layers = EnableInstanceLayers(wanted_layers);
    const std::vector<const char*> extensions =
        EnableInstanceExtensions(layers, {"VK_EXT_debug_report", "VK_KHR_surface", "VK_KHR_xlib_surface"});

    NGL_log_callback("vkCreateInstance\n");
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Morvane's NGL";
    application.applicationVersion = VK_MAKE_VERSION(1, 0, 3);
    application.engineVersion = VK_MAKE_VERSION(1, 0, 3);
    // The macro packs the version as (1 << 22) | (0 << 12) | 3 = 4194307. It names the Vulkan
    // version this code is written for, so core functions added after 1.0 cannot be counted on.
    application.apiVersion = VK_MAKE_VERSION(1, 0, 3);
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = static_cast<uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (!VK_CHECK(vkCreateInstance(&info, nullptr, &m_instance), "VULKAN::VK_instance::Init2")) {
        // Puts the handle back to null so that a failed call leaves nothing that could pass for an
        // instance.
        m_instance = VK_NULL_HANDLE;
        return false;
    }

    NGL_log_callback("validation_layers_is_enabled %d\n", enable_validation ? 1 : 0);
    if (enable_validation)
        CreateDebugReport();
    return true;
}

// Extension functions have to be looked up by name through the instance. Nothing here is fatal:
// without the functions or the callback, start-up goes on and only the validation messages are
// missing.
void VK_instance::CreateDebugReport()
{
    m_create_debug_report = reinterpret_cast<PFN_vkCreateDebugReportCallbackEXT>(
        vkGetInstanceProcAddr(m_instance, "vkCreateDebugReportCallbackEXT"));
    m_destroy_debug_report = reinterpret_cast<PFN_vkDestroyDebugReportCallbackEXT>(
        vkGetInstanceProcAddr(m_instance, "vkDestroyDebugReportCallbackEXT"));
    if (!m_create_debug_report)
        NGL_log_callback("vkGetInstanceProcAddr failed to find vkCreateDebugReportCallbackEXT");
    if (!m_destroy_debug_report)
        NGL_log_callback("vkGetInstanceProcAddr failed to find vkDestroyDebugReportCallbackEXT");
    NGL_log_callback("CreateDebugReportCallbackEXT: %p\n", reinterpret_cast<void*>(m_create_debug_report));
    NGL_log_callback("DestroyDebugReportCallbackEXT: %p\n", reinterpret_cast<void*>(m_destroy_debug_report));
    // Both functions are required, so that no callback is registered that could not be destroyed
    // again.
    if (!m_create_debug_report || !m_destroy_debug_report) {
        NGL_log_callback("%s is not available", "VK_EXT_debug_report");
        return;
    }
    VkDebugReportCallbackCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_REPORT_CALLBACK_CREATE_INFO_EXT;
    // Information and performance-warning reports are not subscribed to, although
    // DebugReportPrefix has names for them.
    info.flags = VK_DEBUG_REPORT_WARNING_BIT_EXT | VK_DEBUG_REPORT_ERROR_BIT_EXT | VK_DEBUG_REPORT_DEBUG_BIT_EXT;
    info.pfnCallback = DebugReportCallback;
    if (!VK_CHECK(m_create_debug_report(m_instance, &info, nullptr, &m_debug_report), "VULKAN::VK_instance::Init2"))
        m_debug_report = VK_NULL_HANDLE;
}

// Picks the first device that matches the selection in m_info, then caches its memory types,
// features and format support for the later steps. Returns false without devices or without a
// suitable queue family.
bool VK_instance::ChoosePhysicalDevice()
{
    NGL_log_callback("vkEnumeratePhysicalDevices\n");
    uint32_t count = 0;
    VK_CHECK(vkEnumeratePhysicalDevices(m_instance, &count, nullptr), "VULKAN::VK_instance::Init2");
    std::vector<VkPhysicalDevice> devices(count);
    VK_CHECK(vkEnumeratePhysicalDevices(m_instance, &count, devices.data()), "VULKAN::VK_instance::Init2");
    devices.resize(count);
    NGL_log_callback("Supported physical devices: %d", static_cast<int>(count));
    if (count == 0) {
        NGL_log_callback("vkCreateInstance failed. Supported physical device count is zero!\n");
        return false;
    }

    const DeviceSelection selection = ParseDeviceSelection(m_context_descriptor.m_info);
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(devices[i], &properties);
        NGL_log_callback("#%d:\n", static_cast<int>(i));
        NGL_log_callback("\tVendor ID: 0x%x - Device ID: 0x%x, Device Name: %s.\n", properties.vendorID,
                         properties.deviceID, properties.deviceName);
        // The null test makes the first match win while the loop still logs every device: if #0
        // and #1 both match, #0 is taken and #1 only listed. It also means that the member must be
        // null on entry.
        if (!m_physical_device && SelectionMatches(selection, properties.deviceName, i)) {
            m_physical_device = devices[i];
            m_properties = properties;
        }
    }
    // No fallback to another device: a selection that matches nothing is raised to the caller with
    // the text that was asked for.
    if (!m_physical_device)
        throw std::runtime_error("No Vulkan device matches \"" + m_context_descriptor.m_info + "\"");

    vkGetPhysicalDeviceMemoryProperties(m_physical_device, &m_memory_properties);
    vkGetPhysicalDeviceFeatures(m_physical_device, &m_features);
    // The table is indexed by the VkFormat value itself, so support for a format is a direct
    // lookup, as in the depth choice below.
    for (uint32_t format = 0; format < kFormatCount; ++format)
        vkGetPhysicalDeviceFormatProperties(m_physical_device, static_cast<VkFormat>(format), &m_format_properties[format]);
    // A feature mask of zero means the format cannot be used with optimal tiling. Vulkan requires
    // depth attachment support for at least one of these two formats, which makes the 32-bit float
    // format a sound second choice.
    m_depth24_format = m_format_properties[VK_FORMAT_X8_D24_UNORM_PACK32].optimalTilingFeatures
                           ? VK_FORMAT_X8_D24_UNORM_PACK32
                           : VK_FORMAT_D32_SFLOAT;
    return ChooseQueueFamily(m_physical_device);
}

// Finds one family that can draw, compute and present, so a single queue does all the work and no
// image or buffer has to change owner between families. The Xlib query needs only display and
// visual, which is why this can run before the surface exists.
bool VK_instance::ChooseQueueFamily(VkPhysicalDevice device)
{
    Display* display = DisplayHandle(m_context_descriptor);
    // Checked before the first Xlib call, which would dereference the pointer.
    if (!display) {
        NGL_log_callback("!!!error: no X11 display among the user data for NGL-Vulkan");
        return false;
    }
    XWindowAttributes attributes;
    if (!WindowAttributes(display, WindowHandle(m_context_descriptor), attributes)) {
        NGL_log_callback("!!!error: the X11 window of the user data for NGL-Vulkan has no attributes");
        return false;
    }
    const VisualID visual = XVisualIDFromVisual(attributes.visual);

    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    const VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    for (uint32_t i = 0; i < count; ++i) {
        // Both bits must be present, not just one. With graphics 1, compute 2 and transfer 4, a
        // family with flags 7 gives 7 & 3 = 3 and passes, while a compute and transfer family
        // gives 6 & 3 = 2 and is skipped.
        if ((families[i].queueFlags & wanted) == wanted &&
            vkGetPhysicalDeviceXlibPresentationSupportKHR(device, i, display, visual)) {
            m_queue_family = i;
            return true;
        }
    }
    NGL_log_callback("!!!error: no queue family has graphics, compute and presentation together");
    return false;
}

// Creates the device with one queue from the chosen family, then loads the command functions and
// opens the pipeline cache, both of which need the live device.
bool VK_instance::CreateDevice(const std::vector<const char*>& wanted_layers)
{
    const std::vector<const char*> layers = EnableDeviceLayers(m_physical_device, wanted_layers);
    const std::vector<const char*> extensions = EnableDeviceExtensions(m_physical_device, layers, {"VK_KHR_swapchain"});

    NGL_log_callback("vkCreateDevice\n");
    // Priorities run from 0 to 1 and rank the queues of a device against each other; with a single
    // queue the value ranks nothing.
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queue{};
    queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue.queueFamilyIndex = m_queue_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    // Starting from the reported features means nothing unsupported is requested, which would fail
    // with VK_ERROR_FEATURE_NOT_PRESENT.
    VkPhysicalDeviceFeatures enabled = m_features;
    // Turns off the driver's bounds checks on buffer access, so shaders must stay inside their
    // buffers. The change is made to the copy: m_features keeps the reported value and may differ
    // from what is enabled.
    enabled.robustBufferAccess = VK_FALSE;
    // Reads each flag from enabled through its member pointer, so the log shows what is requested.
    // alphaToOne is left out of the log only; its value is still passed on.
    for (const FeatureMember& feature : kFeatureMembers) {
        if (feature.member != &VkPhysicalDeviceFeatures::alphaToOne)
            NGL_log_callback("%s %d", feature.name, static_cast<int>(enabled.*feature.member));
    }
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledLayerCount = static_cast<uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.pEnabledFeatures = &enabled;
    if (!VK_CHECK(vkCreateDevice(m_physical_device, &info, nullptr, &m_device), "VULKAN::VK_instance::Init2")) {
        m_device = VK_NULL_HANDLE;
        return false;
    }
    // Index 0 is the only valid one, because queueCount is 1.
    vkGetDeviceQueue(m_device, m_queue_family, 0, &m_queue);
    m_cmd.Load(m_device);
    // Uses m_properties, filled by ChoosePhysicalDevice. A cache that does not open is logged and
    // does not stop the start-up.
    if (!m_saved_pipelines.Open(m_device, m_properties, PipelineDiskCache()))
        NGL_log_callback("!!!error: no pipeline cache: pipelines are built without one.\n");
    return true;
}

// Fetches entry points that belong to this device, which avoids the loader's dispatch on each
// call. They may only be used with command buffers of the same device, so a new device needs a new
// Load.
void VK_device_commands::Load(VkDevice device)
{
// The name serves as member, type suffix and lookup string: VK_LOAD(vkCmdDispatch) assigns member
// vkCmdDispatch, cast to PFN_vkCmdDispatch, from the lookup of "vkCmdDispatch". The members must
// therefore keep the exact Vulkan names.
#define VK_LOAD(name) name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name))
    VK_LOAD(vkCmdBindPipeline);
    VK_LOAD(vkCmdBindDescriptorSets);
    VK_LOAD(vkCmdPushConstants);
    VK_LOAD(vkCmdBindVertexBuffers);
    VK_LOAD(vkCmdBindIndexBuffer);
    VK_LOAD(vkCmdSetViewport);
    VK_LOAD(vkCmdSetScissor);
    VK_LOAD(vkCmdDrawIndexed);
    VK_LOAD(vkCmdDispatch);
#undef VK_LOAD
}

// Ties the X11 window to a VkSurfaceKHR. It needs the instance for the surface and the chosen
// device and queue family for the support query.
bool VK_instance::create_surface()
{
    Display* display = DisplayHandle(m_context_descriptor);
    const Window window = WindowHandle(m_context_descriptor);
    NGL_log_callback("vkCreateXlibSurfaceKHR: %p %p\n", m_context_descriptor.m_handles[0],
                     m_context_descriptor.m_handles[1]);
    VkXlibSurfaceCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = display;
    info.window = window;
    if (!VK_CHECK(vkCreateXlibSurfaceKHR(m_instance, &info, nullptr, &m_surface), "VULKAN::VK_instance::create_surface")) {
        m_surface = VK_NULL_HANDLE;
        return false;
    }
    NGL_log_callback("vkGetPhysicalDeviceSurfaceSupportKHR\n");
    // ChooseQueueFamily already asked for presentation on this window's visual, so the answer for
    // the finished surface is only logged and does not change the result.
    VkBool32 supported = VK_FALSE;
    VK_CHECK(vkGetPhysicalDeviceSurfaceSupportKHR(m_physical_device, m_queue_family, m_surface, &supported),
             "VULKAN::VK_instance::create_surface");
    NGL_log_callback("supportsPresent: %u\n", static_cast<unsigned>(supported));
    return true;
}

// Runs once, from Init2. The format and color space stay in members, so each later Resize builds
// its swap chain with the same pair and the color format does not change under code that depends
// on it.
void VK_instance::ChooseColorFormat()
{
    NGL_log_callback("vkGetPhysicalDeviceSurfaceFormatsKHR\n");
    uint32_t count = 0;
    VK_CHECK(vkGetPhysicalDeviceSurfaceFormatsKHR(m_physical_device, m_surface, &count, nullptr),
             "VULKAN::VK_instance::Init2");
    std::vector<VkSurfaceFormatKHR> formats(count);
    VK_CHECK(vkGetPhysicalDeviceSurfaceFormatsKHR(m_physical_device, m_surface, &count, formats.data()),
             "VULKAN::VK_instance::Init2");
    formats.resize(count);
    NGL_log_callback("surfFormats: %u\n", count);
    for (uint32_t i = 0; i < count; ++i)
        NGL_log_callback("#%u - color_format: %d, color_space: %d\n", i, static_cast<int>(formats[i].format),
                         static_cast<int>(formats[i].colorSpace));
    const SurfaceFormatChoice choice = ChooseSurfaceFormat(formats);
    m_color_format = choice.format;
    m_color_space = choice.color_space;
}

// Builds a swap chain for the surface and replaces the old one. The size is a request that
// ChooseExtent weighs against the surface's limits. If the capabilities query fails, the old swap
// chain stays untouched; if creation fails, none is left. The number of backbuffers can change, so
// their semaphores and fences are the caller's business: Init2 creates them afterwards,
// FollowSurface destroys them before and creates them after.
bool VK_instance::Resize(uint32_t width, uint32_t height)
{
    NGL_log_callback("vkGetPhysicalDeviceSurfaceCapabilitiesKHR\n");
    VkSurfaceCapabilitiesKHR capabilities{};
    if (!VK_CHECK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_physical_device, m_surface, &capabilities),
                  "VULKAN::VK_instance::Resize"))
        return false;
    // Vulkan reports a maximum of 0 when there is no upper limit. Raising it to the minimum keeps
    // the range in order for ChooseImageCount: 2 and 0 become 2 and 2.
    capabilities.maxImageCount = std::max(capabilities.maxImageCount, capabilities.minImageCount);
    NGL_log_callback("VkSurfaceCapabilitiesKHR\n");
    NGL_log_callback("minImageCount: %u\n", capabilities.minImageCount);
    NGL_log_callback("maxImageCount: %u\n", capabilities.maxImageCount);
    NGL_log_callback("currentExtent: %u, %u\n", capabilities.currentExtent.width, capabilities.currentExtent.height);
    NGL_log_callback("minImageExtent: %u, %u\n", capabilities.minImageExtent.width, capabilities.minImageExtent.height);
    NGL_log_callback("maxImageExtent: %u, %u\n", capabilities.maxImageExtent.width, capabilities.maxImageExtent.height);
    NGL_log_callback("supportedTransforms: %x\n", capabilities.supportedTransforms);
    NGL_log_callback("supportedCompositeAlpha: %x\n", capabilities.supportedCompositeAlpha);
    NGL_log_callback("supportedUsageFlags: %x\n", capabilities.supportedUsageFlags);

    const VkExtent2D extent = ChooseExtent(capabilities, width, height);
    const uint32_t image_count = ChooseImageCount(capabilities.minImageCount, capabilities.maxImageCount);

    NGL_log_callback("vkGetPhysicalDeviceSurfacePresentModesKHR\n");
    uint32_t mode_count = 0;
    VK_CHECK(vkGetPhysicalDeviceSurfacePresentModesKHR(m_physical_device, m_surface, &mode_count, nullptr),
             "VULKAN::VK_instance::Resize");
    std::vector<VkPresentModeKHR> modes(mode_count);
    VK_CHECK(vkGetPhysicalDeviceSurfacePresentModesKHR(m_physical_device, m_surface, &mode_count, modes.data()),
             "VULKAN::VK_instance::Resize");
    modes.resize(mode_count);
    const VkPresentModeKHR present_mode = ChoosePresentMode(modes);

    // Identity means the presentation engine does not rotate the image. Where that is not offered,
    // the surface's current transform is used.
    const VkSurfaceTransformFlagBitsKHR transform =
        (capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR) ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                                                                                  : capabilities.currentTransform;
    // Inherit leaves the treatment of alpha to the window system; opaque makes it ignore alpha.
    const VkCompositeAlphaFlagBitsKHR composite_alpha =
        (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) ? VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR
                                                                                   : VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    NGL_log_callback("vkCreateSwapchainKHR\n");
    NGL_log_callback("extent: %u, %u\n", extent.width, extent.height);
    NGL_log_callback("presentMode:%x, preTransform: %x, compositeAlpha:%x\n", static_cast<unsigned>(present_mode),
                     static_cast<unsigned>(transform), static_cast<unsigned>(composite_alpha));

    VkSwapchainCreateInfoKHR info{};

    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_surface;
    info.minImageCount = image_count;
    info.imageFormat = m_color_format;
    info.imageColorSpace = m_color_space;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // Copying out of a swap chain image requires this usage, and it cannot be added after
    // creation, so a readable color buffer has to be asked for in the descriptor.
    if (m_context_descriptor.m_system_color_buffer_readable)
        info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.queueFamilyIndexCount = 1;
    // Vulkan reads the family list only in concurrent sharing mode; with exclusive sharing it has
    // no effect.
    info.pQueueFamilyIndices = &m_queue_family;
    info.preTransform = transform;
    info.compositeAlpha = composite_alpha;
    info.presentMode = present_mode;
    // Pixels hidden behind other windows are still rendered, so the image has defined contents
    // everywhere when it is read.
    info.clipped = VK_FALSE;
    // A surface can have only one active swap chain, so the old one is handed over here. It is
    // null on the first call.
    info.oldSwapchain = m_swapchain;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    const bool created = VK_CHECK(vkCreateSwapchainKHR(m_device, &info, nullptr, &swapchain), "VULKAN::VK_instance::Resize");
    // The old swap chain is retired by the creation call even when that call fails, so it is torn
    // down in both cases. The device must be idle first, and the views go before the swap chain
    // that owns their images.
    if (m_swapchain) {
        WaitIdle();
        for (VkImageView view : m_swapchain_views)
            vkDestroyImageView(m_device, view, nullptr);
        m_swapchain_views.clear();
        vkDestroySwapchainKHR(m_device, m_swapchain, nullptr);
        m_swapchain = VK_NULL_HANDLE;
    }
    if (!created) {
        // The images went with their swap chain. With m_swapchain null, the next AcquireImage goes
        // through FollowSurface and tries again.
        m_swapchain_images.clear();
        return false;
    }
    m_swapchain = swapchain;
    m_swapchain_extent = extent;

    uint32_t count = 0;
    VK_CHECK(vkGetSwapchainImagesKHR(m_device, m_swapchain, &count, nullptr), "VULKAN::VK_instance::Resize");
    // The requested count was a minimum and the driver may create more, so every per-image list
    // takes its length from this answer: 2 requested and 3 returned gives three views and three
    // backbuffers.
    m_swapchain_images.resize(count);
    VK_CHECK(vkGetSwapchainImagesKHR(m_device, m_swapchain, &count, m_swapchain_images.data()),
             "VULKAN::VK_instance::Resize");
    m_swapchain_images.resize(count);
    m_swapchain_views.assign(count, VK_NULL_HANDLE);
    m_backbuffers.resize(count);
    m_swapchain_length = count;
    NGL_log_callback("Effective Swap Chain Length: %u\n", count);

    // The transitions of all images share one temporary command buffer, so the submission and the
    // wait for the queue happen once.
    VkCommandBuffer command_buffer = BeginTemporaryCmdBuffer();
    for (uint32_t i = 0; i < count; ++i) {
        TransitionImageLayout(command_buffer, m_swapchain_images[i], VK_IMAGE_LAYOUT_UNDEFINED,
                              VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = m_swapchain_images[i];
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = m_color_format;
        view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A};
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (!VK_CHECK(vkCreateImageView(m_device, &view, nullptr, &m_swapchain_views[i]), "VULKAN::VK_instance::Resize"))
            m_swapchain_views[i] = VK_NULL_HANDLE;
    }
    EndTemporaryCmdBuffer(command_buffer);

    VK_texture& swapchain_texture = *m_textures.Find(0);
    swapchain_texture.m_format = m_color_format;
    // One layout is recorded for the whole swap chain, which holds because the loop above recorded
    // the same transition for each image.
    swapchain_texture.m_layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    return true;
}

// Brings the swap chain in line with the window and returns whether there is one to draw to.
// out_of_date says that the present one can no longer be used, which forces a rebuild even at an
// unchanged size.
bool VK_instance::FollowSurface(bool out_of_date)
{
    // Cleared up front because the change is being dealt with now; the zero-size case below sets
    // it again.
    m_surface_changed = false;
    VkSurfaceCapabilitiesKHR capabilities{};
    // Without capabilities nothing can be rebuilt, so the present swap chain is kept in use unless
    // it is missing or out of date.
    if (!VK_CHECK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_physical_device, m_surface, &capabilities),
                  "VULKAN::VK_instance::Resize"))
        return m_swapchain && !out_of_date;
    const VkExtent2D extent = ChooseExtent(capabilities, m_swapchain_extent.width, m_swapchain_extent.height);
    // A suboptimal swap chain that already has the right size is kept: at 800 x 600 on both sides
    // nothing is rebuilt.
    if (m_swapchain && !out_of_date && extent.width == m_swapchain_extent.width &&
        extent.height == m_swapchain_extent.height)
        return true;
    // Vulkan allows no swap chain without area, as for a window shrunk to nothing. The flag makes
    // the next AcquireImage look again, so drawing resumes once the window has a size.
    if (extent.width == 0 || extent.height == 0) {
        m_surface_changed = true;
        return false;
    }
    NGL_log_callback("The window is %u x %u: the swap chain follows it\n", extent.width, extent.height);
    // The old swap chain's images, framebuffers and semaphores may still be in use.
    WaitIdle();
    // Has to come before Resize, which may shorten m_backbuffers: going from 3 images to 2 would
    // drop the third record with its fence and semaphores undestroyed.
    DestroyBackbufferSync();
    const bool made = Resize(extent.width, extent.height);
    // Runs even if Resize failed, so that the remaining backbuffers have sync objects again for
    // the next attempt.
    CreateBackbufferSync();
    // The old index may lie past the end of a shorter list: index 2 is invalid once there are only
    // 2 backbuffers.
    m_current_backbuffer = 0;
    RebuildSwapchainJobs();
    return made;
}

// Gets the next swap chain image for the current backbuffer. False means that no image was taken
// and nothing may be rendered to the swap chain; the fence is then left as it was.
bool VK_instance::AcquireImage()
{
    const char* func = "VULKAN::VK_instance::BeginFrame";
    // A missing swap chain is passed on as out of date, so it is rebuilt; a mere change flag
    // leaves the decision to the size comparison in FollowSurface.
    if ((m_surface_changed || !m_swapchain) && !FollowSurface(!m_swapchain))
        return false;
    uint32_t image_index = 0;
    // Looks up the backbuffer on each run, because FollowSurface between two tries sets the index
    // to 0 and replaces the semaphores and fences.
    const auto acquire = [&] {
        VK_backbuffer& backbuffer = m_backbuffers[m_current_backbuffer];
        // Once the fence is signalled, the GPU has finished the work last submitted with it, so
        // this backbuffer's objects can be used again.
        VK_CHECK(vkWaitForFences(m_device, 1, &backbuffer.m_frame_fence, VK_TRUE, UINT64_MAX), func);
        return vkAcquireNextImageKHR(m_device, m_swapchain, UINT64_MAX, backbuffer.m_image_available, VK_NULL_HANDLE,
                                     &image_index);
    };
    VkResult acquired = acquire();
    // Out of date is answered with one rebuild and one more try. If the rebuild fails or the
    // second try is refused too, the result falls through to the check below and is logged.
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR && FollowSurface(true))
        acquired = acquire();
    // The image is had; the swap chain follows the surface before the next one.
    if (acquired == VK_SUBOPTIMAL_KHR)
        m_surface_changed = true;
    else if (!VK_CHECK(acquired, func))
        return false;
    // The fence is reset only once an image is had, so that a failed acquisition leaves nothing
    // waiting for a signal that never comes.
    VK_backbuffer& backbuffer = m_backbuffers[m_current_backbuffer];
    VK_CHECK(vkResetFences(m_device, 1, &backbuffer.m_frame_fence), func);
    // The driver decides which image comes next, so the index can differ from that of the
    // backbuffer: backbuffer 0 may well hold image 2.
    backbuffer.m_image_index = image_index;
    m_image_acquired = true;
    return true;
}

// Gives each backbuffer two semaphores and a fence. The handles are overwritten without a look at
// the old ones, so after the first time DestroyBackbufferSync has to run before it.
void VK_instance::CreateBackbufferSync()
{
    for (VK_backbuffer& backbuffer : m_backbuffers) {
        VkSemaphoreCreateInfo semaphore{};
        semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        VK_CHECK(vkCreateSemaphore(m_device, &semaphore, nullptr, &backbuffer.m_image_available), "VULKAN::VK_instance::Init2");
        VK_CHECK(vkCreateSemaphore(m_device, &semaphore, nullptr, &backbuffer.m_render_finished), "VULKAN::VK_instance::Init2");
        VkFenceCreateInfo fence{};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Created signalled, because AcquireImage waits on the fence before anything was submitted
        // with it; an unsignalled one would block forever.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        VK_CHECK(vkCreateFence(m_device, &fence, nullptr, &backbuffer.m_frame_fence), "VULKAN::VK_instance::Init2");
    }
    if (m_backbuffers.empty())
        NGL_log_callback("Error: no backbuffers were created!");
}

// None of these objects may still be in use by the GPU, which is why FollowSurface waits for the
// device first. Null handles are accepted by the destroy calls.
void VK_instance::DestroyBackbufferSync()
{
    for (VK_backbuffer& backbuffer : m_backbuffers) {
        vkDestroyFence(m_device, backbuffer.m_frame_fence, nullptr);
        vkDestroySemaphore(m_device, backbuffer.m_image_available, nullptr);
        vkDestroySemaphore(m_device, backbuffer.m_render_finished, nullptr);
        // Resets the record so that no destroyed handle remains in it.
        backbuffer = VK_backbuffer{};
    }
}

// Allocates the command buffers in one call and gives each its own fence and two uniform rings, so
// that one can be filled while the GPU still reads the rings of another.
bool VK_instance::CreateCommandBuffers()
{
    VkCommandBuffer command_buffers[kCommandBufferCount] = {};
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = m_command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = kCommandBufferCount;
    if (!VK_CHECK(vkAllocateCommandBuffers(m_device, &allocate, command_buffers), "VULKAN::VK_instance::Init2"))
        return false;
    bool created = true;
    for (uint32_t i = 0; i < kCommandBufferCount; ++i) {
        VK_command_buffer& record = m_command_buffers[i];
        record.m_command_buffer = command_buffers[i];
        VkFenceCreateInfo fence{};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Starts signalled, so that a wait on a command buffer that was never submitted returns at
        // once.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        VK_CHECK(vkCreateFence(m_device, &fence, nullptr, &record.m_fence), "VULKAN::VK_instance::Init2");
        // The sizes have to be set first, as CreateUBO reads m_size from the ring.
        record.m_rings[0].m_size = kUniformRing0Size;
        record.m_rings[1].m_size = kUniformRing1Size;
        for (int ring = 0; ring < 2; ++ring) {
            // CreateUBO stands on the left of && so that it still runs after an earlier failure;
            // the other way round, the remaining rings would be skipped.
            created = CreateUBO(record.m_rings[ring]) && created;
            // Covers the ring's whole memory, in the form vkFlushMappedMemoryRanges takes. It
            // copies the memory handle and so has to follow CreateUBO.
            record.m_ranges[ring] = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, record.m_rings[ring].m_memory, 0,
                                     VK_WHOLE_SIZE};
        }
    }
    return created;
}

// Returns the first memory type that the resource allows and that has all the wanted properties.
// Bit i of type_bits stands for type i: with type_bits 10 (binary 1010), types 1 and 3 are
// allowed, and if only 3 has the properties the result is 3.
uint32_t VK_instance::MemoryType(uint32_t type_bits, VkMemoryPropertyFlags properties, const char* func) const
{
    for (uint32_t i = 0; i < 32 && i < m_memory_properties.memoryTypeCount; ++i) {
        if ((type_bits & (1u << i)) && (m_memory_properties.memoryTypes[i].propertyFlags & properties) == properties)
            return i;
    }
    // Called directly with a fixed error code to log a failed search in the usual format, under
    // the caller's name; index 0 is then returned.
    VkCheck(VK_ERROR_FORMAT_NOT_SUPPORTED, __LINE__, func);
    return 0;
}

// Reserves device-local memory for a pool without keeping a buffer. A probe buffer is made just to
// ask for size and allowed memory types; Vulkan gives the same types to buffers with equal usage
// and flags, so the answer also holds for later buffers of that kind.
bool VK_instance::CreateMemory(VK_memory_pool& pool, VkDeviceSize size, VkBufferUsageFlags usage)
{
    const char* func = "VULKAN::VK_instance::CreateMemory";
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer probe = VK_NULL_HANDLE;
    if (!VK_CHECK(vkCreateBuffer(m_device, &info, nullptr, &probe), func))
        return false;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, probe, &requirements);
    vkDestroyBuffer(m_device, probe, nullptr);

    // The driver may round the size up, so the pool records what is really allocated: 1000 bytes
    // asked for can become 1024.
    pool.m_size = requirements.size;
    pool.m_used = 0;
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, func);
    if (!VK_CHECK(vkAllocateMemory(m_device, &allocate, nullptr, &pool.m_memory), func)) {
        pool.m_memory = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Creates a uniform buffer with its own memory and leaves it mapped, so that the CPU can write
// through m_mapped without mapping it again. On failure, what was already created stays in the
// ring.
bool VK_instance::CreateUBO(VK_uniform_ring& ring)
{
    const char* func = "VULKAN::VK_instance::CreateUBO";
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = ring.m_size;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (!VK_CHECK(vkCreateBuffer(m_device, &info, nullptr, &ring.m_buffer), func)) {
        ring.m_buffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, ring.m_buffer, &requirements);
    const VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // UINT32_MAX marks "not found", since 0 is a valid type. The search is written out here
    // because MemoryType would log an error, and a lack of coherent memory is not one.
    uint32_t type = UINT32_MAX;
    for (uint32_t i = 0; i < m_memory_properties.memoryTypeCount; ++i) {
        if ((requirements.memoryTypeBits & (1u << i)) && (m_memory_properties.memoryTypes[i].propertyFlags & coherent) == coherent) {
            type = i;
            break;
        }
    }
    // One flag serves all rings: they share the same usage, so each call gets the same memory
    // types to choose from. When it is false, CPU writes must be flushed before the GPU is sure to
    // see them.
    m_coherent_ubo = type != UINT32_MAX;
    if (!m_coherent_ubo)
        type = MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, func);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = type;
    if (!VK_CHECK(vkAllocateMemory(m_device, &allocate, nullptr, &ring.m_memory), func)) {
        ring.m_memory = VK_NULL_HANDLE;
        return false;
    }
    if (!VK_CHECK(vkBindBufferMemory(m_device, ring.m_buffer, ring.m_memory, 0), func))
        return false;
    void* mapped = nullptr;
    if (!VK_CHECK(vkMapMemory(m_device, ring.m_memory, 0, VK_WHOLE_SIZE, 0, &mapped), func))
        return false;
    ring.m_mapped = static_cast<uint8_t*>(mapped);
    return true;
}

// Starts a command buffer for one-off work. Each one has to be handed to EndTemporaryCmdBuffer,
// which submits and frees it.
VkCommandBuffer VK_instance::BeginTemporaryCmdBuffer()
{
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = m_command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    VK_CHECK(vkAllocateCommandBuffers(m_device, &allocate, &command_buffer), "VULKAN::VK_instance::BeginTemporaryCmdBuffer");
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VK_CHECK(vkBeginCommandBuffer(command_buffer, &begin), "VULKAN::VK_instance::BeginTemporaryCmdBuffer");
    return command_buffer;
}

void VK_instance::EndTemporaryCmdBuffer(VkCommandBuffer command_buffer)
{
    const char* func = "VULKAN::VK_instance::EndTemporaryCmdBuffer";
    VK_CHECK(vkEndCommandBuffer(command_buffer), func);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &command_buffer;
    VK_CHECK(vkQueueSubmit(m_queue, 1, &submit, VK_NULL_HANDLE), func);
    // Blocks until the queue has finished everything, not just this submission, because a command
    // buffer must not be freed while pending. That suits set-up work rather than the frame loop.
    VK_CHECK(vkQueueWaitIdle(m_queue), func);
    vkFreeCommandBuffers(m_device, m_command_pool, 1, &command_buffer);
}

// Records a barrier that moves the given levels and layers to a new layout. It takes effect only
// when the command buffer is submitted, and old_layout must be the current layout or
// VK_IMAGE_LAYOUT_UNDEFINED, which allows the contents to be dropped.
void VK_instance::TransitionImageLayout(VkCommandBuffer command_buffer, VkImage image, VkImageLayout old_layout,
                                        VkImageLayout new_layout, VkImageAspectFlags aspect, uint32_t first_level,
                                        uint32_t level_count, uint32_t first_layer, uint32_t layer_count) const
{
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    // Equal families on both sides mean that no queue ownership is transferred.
    barrier.srcQueueFamilyIndex = m_queue_family;
    barrier.dstQueueFamilyIndex = m_queue_family;
    barrier.image = image;
    barrier.subresourceRange = {aspect, first_level, level_count, first_layer, layer_count};
    VkPipelineStageFlags source_stages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    VkPipelineStageFlags destination_stages = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    // Handed the stages and the barrier together, and placed before the barrier is recorded, since
    // vkCmdPipelineBarrier reads all three.
    SetImageBarrierMasks(source_stages, destination_stages, barrier);
    vkCmdPipelineBarrier(command_buffer, source_stages, destination_stages, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Blocks until the GPU has finished all work on the device. The null test makes the call harmless
// before CreateDevice has succeeded; a failure is logged but not returned.
void VK_instance::WaitIdle() const
{
    if (m_device)
        VK_CHECK(vkDeviceWaitIdle(m_device), "VULKAN::Finish");
}

}  // namespace VULKAN
