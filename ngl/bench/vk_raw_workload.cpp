// The workload on raw Vulkan.
#include "vk_raw_workload.h"

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

namespace {

// Anything but VK_SUCCESS counts as failure here, including positive status codes such as
// VK_INCOMPLETE or VK_SUBOPTIMAL_KHR. Calls that may return those and still go on compare the
// result themselves, as the device listing and the image acquisition do.
bool Check(VkResult result, const char* what)
{
    if (result == VK_SUCCESS)
        return true;
    std::fprintf(stderr, "raw Vulkan: %s failed (%d)\n", what, result);
    return false;
}

// The stage's GLSL as SPIR-V (Vulkan 1.0 rules); empty, after a message, on an error.
std::vector<uint32_t> Spirv(EShLanguage stage, const char* text)
{
    // The limits come as text: the default configuration is copied into a string because the
    // decoder takes a writable character buffer.
    TBuiltInResource resources{};
    std::string config = GetDefaultTBuiltInResourceString();
    DecodeResourceLimits(&resources, config.data());
    const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);
    // Declared before the program on purpose: locals are destroyed in reverse order, and the
    // program holds a pointer to the shader, so the program has to go first.
    glslang::TShader shader(stage);
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    glslang::TProgram program;
    std::vector<uint32_t> words;
    // 110 is only the default GLSL version, used when the text has no version directive of its
    // own.
    if (!shader.parse(&resources, 110, false, messages)) {
        std::fprintf(stderr, "raw Vulkan shader: %s\n", shader.getInfoLog());
        return words;
    }
    program.addShader(&shader);
    if (!program.link(messages)) {
        std::fprintf(stderr, "raw Vulkan link: %s\n", program.getInfoLog());
        return words;
    }
    glslang::GlslangToSpv(*program.getIntermediate(stage), words);
    return words;
}

// Takes an empty word list as the sign that Spirv failed and has already printed why, and returns
// a null module without calling Vulkan. CreatePipelines then needs to test only the handles.
VkShaderModule Module(VkDevice device, const std::vector<uint32_t>& words)
{
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // The size is in bytes, while SPIR-V is held in 32-bit words.
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (words.empty() || !Check(vkCreateShaderModule(device, &info, nullptr, &module), "vkCreateShaderModule"))
        return VK_NULL_HANDLE;
    return module;
}

}  // namespace

// Also cleans up after a Setup that stopped part-way: Vulkan's destroy and free calls ignore null
// handles, so the members not reached must still hold null. Command buffers and descriptor sets
// are not freed one by one, as they go with their pools.
RawVulkan::~RawVulkan()
{
    if (m_device) {
        // Nothing below may be destroyed while the queue still uses it, so the device has to be
        // idle first.
        vkDeviceWaitIdle(m_device);
        for (Frame& frame : m_frames) {
            vkDestroyFence(m_device, frame.fence, nullptr);
            vkDestroySemaphore(m_device, frame.image_available, nullptr);
            vkDestroySemaphore(m_device, frame.render_finished, nullptr);
        }
        vkDestroySampler(m_device, m_sampler, nullptr);
        vkDestroyImageView(m_device, m_image_view, nullptr);
        vkDestroyImage(m_device, m_image, nullptr);
        vkFreeMemory(m_device, m_image_memory, nullptr);
        for (int i = 0; i < 4; ++i) {
            vkDestroyBuffer(m_device, m_buffers[i], nullptr);
            vkFreeMemory(m_device, m_buffer_memory[i], nullptr);
            vkDestroyPipeline(m_device, m_mesh_pipelines[i], nullptr);
        }
        vkDestroyBuffer(m_device, m_ring, nullptr);
        // The ring is still mapped at this point; freeing the memory ends the mapping as well.
        vkFreeMemory(m_device, m_ring_memory, nullptr);
        vkDestroyPipeline(m_device, m_quad_pipeline, nullptr);
        vkDestroyPipelineLayout(m_device, m_quad_pipeline_layout, nullptr);
        vkDestroyPipelineLayout(m_device, m_mesh_pipeline_layout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_quad_layout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_mesh_layout, nullptr);
        vkDestroyDescriptorPool(m_device, m_descriptor_pool, nullptr);
        // The pool must be destroyed with callbacks compatible with those it was created with, so
        // the same pointer is passed. The caller's callbacks therefore have to outlive this
        // object.
        vkDestroyCommandPool(m_device, m_pool, m_pool_memory);
        // Framebuffers refer to the views, and the views to images owned by the swapchain, so they
        // go in that order before the swapchain.
        for (VkFramebuffer framebuffer : m_framebuffers)
            vkDestroyFramebuffer(m_device, framebuffer, nullptr);
        for (VkImageView view : m_views)
            vkDestroyImageView(m_device, view, nullptr);
        vkDestroyRenderPass(m_device, m_render_pass, nullptr);
        vkDestroySwapchainKHR(m_device, m_swapchain, nullptr);
        vkDestroyDevice(m_device, nullptr);
    }
    // Tested apart from the device, since CreateDevice can fail after making the instance. The
    // surface belongs to the instance and must outlast the swapchain built on it.
    if (m_instance) {
        vkDestroySurfaceKHR(m_instance, m_surface, nullptr);
        vkDestroyInstance(m_instance, nullptr);
    }
}

// Returns the lowest memory type that the resource allows and that has all the wanted properties.
// Bit i of bits stands for type i: with bits 0b0110, types 1 and 2 are candidates and type 0 is
// passed over whatever its properties.
uint32_t RawVulkan::MemoryType(uint32_t bits, VkMemoryPropertyFlags properties) const
{
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(m_physical, &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & properties) == properties)
            return i;
    }
    return 0;
}

// Makes a buffer with a memory allocation of its own, bound at offset 0. The handles are written
// straight into the caller's members, so when a later step fails the destructor still finds what
// was made.
bool RawVulkan::CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                             VkBuffer& buffer, VkDeviceMemory& memory)
{
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    if (!Check(vkCreateBuffer(m_device, &info, nullptr, &buffer), "vkCreateBuffer"))
        return false;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, buffer, &requirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may need more than the size asked for, so the allocation follows the reported
    // requirement.
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, properties);
    return Check(vkAllocateMemory(m_device, &allocate, nullptr, &memory), "vkAllocateMemory") &&
           Check(vkBindBufferMemory(m_device, buffer, memory, 0), "vkBindBufferMemory");
}

// Goes from instance to surface to device and queue, then loads the per-draw commands and works
// out the uniform block sizes. The later steps need all of these, so Setup calls it first.
bool RawVulkan::CreateDevice(Display* display, unsigned long window)
{
    const char* extensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME};
    VkApplicationInfo application = {};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo instance = {};
    instance.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instance.pApplicationInfo = &application;
    instance.enabledExtensionCount = 2;
    instance.ppEnabledExtensionNames = extensions;
    if (!Check(vkCreateInstance(&instance, nullptr, &m_instance), "vkCreateInstance"))
        return false;
    // Room for one device means the first one listed is taken. When there are more, the call
    // returns VK_INCOMPLETE with that first device filled in, which is why Check is not used here.
    uint32_t count = 1;
    VkResult listed = vkEnumeratePhysicalDevices(m_instance, &count, &m_physical);
    if ((listed != VK_SUCCESS && listed != VK_INCOMPLETE) || count == 0) {
        std::fprintf(stderr, "raw Vulkan: no device\n");
        return false;
    }
    VkXlibSurfaceCreateInfoKHR surface = {};
    surface.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    surface.dpy = display;
    surface.window = window;
    if (!Check(vkCreateXlibSurfaceKHR(m_instance, &surface, nullptr, &m_surface), "vkCreateXlibSurfaceKHR"))
        return false;
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queue = {};
    queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue.queueFamilyIndex = m_family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    const char* swapchain = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    VkDeviceCreateInfo device = {};
    device.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    device.queueCreateInfoCount = 1;
    device.pQueueCreateInfos = &queue;
    device.enabledExtensionCount = 1;
    device.ppEnabledExtensionNames = &swapchain;
    if (!Check(vkCreateDevice(m_physical, &device, nullptr, &m_device), "vkCreateDevice"))
        return false;
    vkGetDeviceQueue(m_device, m_family, 0, &m_queue);
// Pointers fetched from the device go to its own functions without the loader's dispatch step in
// between. Only the commands recorded for the draws and their state are loaded this way; the
// once-per-frame calls use the linked functions.
#define RAW_LOAD(name) m_cmd.name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(m_device, #name))
    RAW_LOAD(vkCmdBindPipeline);
    RAW_LOAD(vkCmdBindDescriptorSets);
    RAW_LOAD(vkCmdBindVertexBuffers);
    RAW_LOAD(vkCmdBindIndexBuffer);
    RAW_LOAD(vkCmdSetViewport);
    RAW_LOAD(vkCmdSetScissor);
    RAW_LOAD(vkCmdDrawIndexed);
#undef RAW_LOAD
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(m_physical, &properties);
    // Dynamic offsets into a uniform buffer must be multiples of this limit. The maximum with 1
    // keeps the division below from dividing by zero.
    const VkDeviceSize alignment = std::max<VkDeviceSize>(properties.limits.minUniformBufferOffsetAlignment, 1);
    // Rounds up to the next multiple: with an alignment of 64, 80 becomes (80 + 63) / 64 * 64 =
    // 128, and 16 becomes 64.
    const auto aligned = [alignment](VkDeviceSize size) { return (size + alignment - 1) / alignment * alignment; };
    // 80 bytes are the 4x4 transform (64) followed by the shift (16).
    m_vertex_block = aligned(80);
    // 16 bytes are the tint, four floats.
    m_fragment_block = aligned(16);
    return true;
}

// Makes the swapchain, the render pass that clears and presents its images, and one view and
// framebuffer for each image. The render pass has to exist before CreatePipelines, which builds
// every pipeline against it.
bool RawVulkan::CreateSwapchain()
{
    VkSurfaceCapabilitiesKHR capabilities;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_physical, m_surface, &capabilities);
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_physical, m_surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_physical, m_surface, &count, formats.data());
    if (formats.empty())
        return false;
    // Falls back to the first listed format when neither 8-bit UNORM format is offered. A UNORM
    // format stores the shader's values without the sRGB encoding an SRGB format would apply.
    m_format = formats[0].format;
    for (const VkSurfaceFormatKHR& format : formats) {
        if (format.format == VK_FORMAT_R8G8B8A8_UNORM || format.format == VK_FORMAT_B8G8R8A8_UNORM) {
            m_format = format.format;
            break;
        }
    }
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_physical, m_surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_physical, m_surface, &count, modes.data());
    // Immediate mode does not wait for the vertical blank, so the frame rate is not held to the
    // display's. FIFO, which every Vulkan surface supports, is the fallback.
    const bool immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    // A width of 0xFFFFFFFF means the surface takes its size from the swapchain, so the
    // benchmark's size is used; otherwise the swapchain has to follow the surface's current size.
    m_extent = capabilities.currentExtent.width == 0xFFFFFFFFu ? VkExtent2D{uint32_t(kWidth), uint32_t(kHeight)}
                                                               : capabilities.currentExtent;
    VkSwapchainCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_surface;
    // A minimum only: the driver may create more images, so their number is asked for again below
    // and the views and framebuffers follow that count.
    info.minImageCount = std::max(capabilities.minImageCount, 2u);
    info.imageFormat = m_format;
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = m_extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = immediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
    // Presentation support depends on queue family and surface together, and has to be confirmed
    // before a swapchain is made for the surface.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_physical, m_family, m_surface, &supported);
    if (!supported || !Check(vkCreateSwapchainKHR(m_device, &info, nullptr, &m_swapchain), "vkCreateSwapchainKHR"))
        return false;
    vkGetSwapchainImagesKHR(m_device, m_swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(m_device, m_swapchain, &count, images.data());

    VkAttachmentDescription colour = {};
    colour.format = m_format;
    colour.samples = VK_SAMPLE_COUNT_1_BIT;
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The old contents are dropped, which is fine because each pass clears the image. It also lets
    // the same pass take an image on its first use and after it has been presented.
    colour.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    colour.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    const VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    // The acquire semaphore is waited on at the colour output stage. Without this dependency the
    // automatic layout change at the start of the pass could run before that wait, while the image
    // is still being presented.
    VkSubpassDependency dependency = {};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkRenderPassCreateInfo pass = {};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    pass.attachmentCount = 1;
    pass.pAttachments = &colour;
    pass.subpassCount = 1;
    pass.pSubpasses = &subpass;
    pass.dependencyCount = 1;
    pass.pDependencies = &dependency;
    if (!Check(vkCreateRenderPass(m_device, &pass, nullptr, &m_render_pass), "vkCreateRenderPass"))
        return false;
    for (VkImage image : images) {
        VkImageViewCreateInfo view = {};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = m_format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // The empty slot is added first so that the new handle is written directly into the
        // vector, where the destructor finds it even if a later step fails. The address from
        // back() is used at once, before another push_back can move the elements.
        m_views.push_back(VK_NULL_HANDLE);
        if (!Check(vkCreateImageView(m_device, &view, nullptr, &m_views.back()), "vkCreateImageView"))
            return false;
        VkFramebufferCreateInfo framebuffer = {};
        framebuffer.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebuffer.renderPass = m_render_pass;
        framebuffer.attachmentCount = 1;
        framebuffer.pAttachments = &m_views.back();
        framebuffer.width = m_extent.width;
        framebuffer.height = m_extent.height;
        framebuffer.layers = 1;
        m_framebuffers.push_back(VK_NULL_HANDLE);
        if (!Check(vkCreateFramebuffer(m_device, &framebuffer, nullptr, &m_framebuffers.back()), "vkCreateFramebuffer"))
            return false;
    }
    return true;
}

// Builds one pipeline for the swapchain's render pass, with viewport and scissor left dynamic.
// Blending and depth comparison are fixed inside a pipeline, so each combination in use needs its
// own. Returns null on failure.
VkPipeline RawVulkan::CreatePipeline(VkShaderModule vertex, VkShaderModule fragment, VkPipelineLayout layout,
                                     bool blend, bool depth_less)
{
    VkPipelineShaderStageCreateInfo stages[2] = {};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[1].pName = "main";
    // One tightly packed stream of four floats per vertex, 16 bytes, shared by the quad and the
    // mesh.
    const VkVertexInputBindingDescription binding = {0, 16, VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attribute = {0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 0};
    VkPipelineVertexInputStateCreateInfo input = {};
    input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    input.vertexBindingDescriptionCount = 1;
    input.pVertexBindingDescriptions = &binding;
    input.vertexAttributeDescriptionCount = 1;
    input.pVertexAttributeDescriptions = &attribute;
    VkPipelineInputAssemblyStateCreateInfo assembly = {};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport = {};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // Only the counts are given; the rectangles are dynamic and Run must set them in every command
    // buffer before the first draw.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster = {};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth = {};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // The render pass has no depth attachment, so the test passes for every fragment. The
    // comparison still makes the pipelines distinct, so a depth change costs a pipeline bind
    // without altering the picture.
    depth.depthTestEnable = VK_TRUE;
    depth.depthCompareOp = depth_less ? VK_COMPARE_OP_LESS : VK_COMPARE_OP_ALWAYS;
    VkPipelineColorBlendAttachmentState attachment = {};
    attachment.blendEnable = blend;
    // Colour is mixed by source alpha: a source of 0.8 with alpha 0.25 over 0.4 gives 0.2 + 0.3 =
    // 0.5. Alpha itself is replaced by the source's.
    attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    // All four channel bits, red, green, blue and alpha.
    attachment.colorWriteMask = 15;
    VkPipelineColorBlendStateCreateInfo colour = {};
    colour.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colour.attachmentCount = 1;
    colour.pAttachments = &attachment;
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic = {};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;
    VkGraphicsPipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &colour;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = m_render_pass;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (!Check(vkCreateGraphicsPipelines(m_device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), "pipeline"))
        return VK_NULL_HANDLE;
    return pipeline;
}

// Compiles the three shaders, makes a set layout and pipeline layout for each kind of draw, then
// the quad pipeline and the four mesh pipelines. The ok flag stops further creation after a
// failure but lets control reach the end, where the shader modules are released in either case.
bool RawVulkan::CreatePipelines(const char* vertex_text, const char* quad_text, const char* mesh_text)
{
    // The compiler's process-wide state must be set up before the first Spirv call and may be torn
    // down only after the last.
    glslang::InitializeProcess();
    const VkShaderModule vertex = Module(m_device, Spirv(EShLangVertex, vertex_text));
    const VkShaderModule quad = Module(m_device, Spirv(EShLangFragment, quad_text));
    const VkShaderModule mesh = Module(m_device, Spirv(EShLangFragment, mesh_text));
    glslang::FinalizeProcess();
    bool ok = vertex && quad && mesh;
    // Quad and mesh agree on binding 0, the vertex block, and differ at binding 1: a texture for
    // the quad, the tint block for the mesh. Each dynamic buffer binding takes one offset at bind
    // time, so Run passes one for the quad and two for the mesh.
    const VkDescriptorSetLayoutBinding quad_bindings[] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    const VkDescriptorSetLayoutBinding mesh_bindings[] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    VkDescriptorSetLayoutCreateInfo set = {};
    set.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    set.bindingCount = 2;
    set.pBindings = quad_bindings;
    ok = ok && Check(vkCreateDescriptorSetLayout(m_device, &set, nullptr, &m_quad_layout), "set layout");
    // The same create info is used again with only the bindings swapped, as both layouts have two.
    set.pBindings = mesh_bindings;
    ok = ok && Check(vkCreateDescriptorSetLayout(m_device, &set, nullptr, &m_mesh_layout), "set layout");
    VkPipelineLayoutCreateInfo layout = {};
    layout.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layout.setLayoutCount = 1;
    layout.pSetLayouts = &m_quad_layout;
    ok = ok && Check(vkCreatePipelineLayout(m_device, &layout, nullptr, &m_quad_pipeline_layout), "pipeline layout");
    layout.pSetLayouts = &m_mesh_layout;
    ok = ok && Check(vkCreatePipelineLayout(m_device, &layout, nullptr, &m_mesh_pipeline_layout), "pipeline layout");
    if (ok) {
        m_quad_pipeline = CreatePipeline(vertex, quad, m_quad_pipeline_layout, false, false);
        // Bit 1 of the index is blending and bit 0 the LESS comparison: index 2 blends with
        // ALWAYS, index 3 blends with LESS. Run builds its index by the same rule, so the two must
        // change together.
        for (int i = 0; i < 4; ++i)
            m_mesh_pipelines[i] = CreatePipeline(vertex, mesh, m_mesh_pipeline_layout, i & 2, i & 1);
        ok = m_quad_pipeline && std::all_of(m_mesh_pipelines, m_mesh_pipelines + 4, [](VkPipeline p) { return p; });
    }
    // Finished pipelines no longer need the modules. Destroying a null module does nothing, so
    // this also holds when a shader failed to compile.
    vkDestroyShaderModule(m_device, vertex, nullptr);
    vkDestroyShaderModule(m_device, quad, nullptr);
    vkDestroyShaderModule(m_device, mesh, nullptr);
    return ok;
}

// Makes the command pool, the static buffers, the uniform ring, the texture and the objects of
// each frame in flight, then moves the texture to the layout the shader reads. It relies on the
// block sizes from CreateDevice and the set layouts from CreatePipelines.
bool RawVulkan::CreateResources()
{
    VkCommandPoolCreateInfo pool = {};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Run resets each frame's command buffer on its own, which a pool permits only with this flag.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = m_family;
    if (!Check(vkCreateCommandPool(m_device, &pool, m_pool_memory, &m_pool), "vkCreateCommandPool"))
        return false;
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Even entries are vertex data and odd ones index data, which picks the usage below. Run binds
    // by the same numbers: 0 and 1 for the quad, 2 and 3 for the mesh.
    const void* data[4] = {kQuadVertices, kQuadIndices, kMeshVertices, kMeshIndices};
    const VkDeviceSize sizes[4] = {sizeof kQuadVertices, sizeof kQuadIndices, sizeof kMeshVertices, sizeof kMeshIndices};
    for (int i = 0; i < 4; ++i) {
        void* mapped = nullptr;
        if (!CreateBuffer(sizes[i], i % 2 ? VK_BUFFER_USAGE_INDEX_BUFFER_BIT : VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, host,
                          m_buffers[i], m_buffer_memory[i]) ||
            !Check(vkMapMemory(m_device, m_buffer_memory[i], 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory"))
            return false;
        // The memory is host-coherent, so the copy needs no flush before the device reads it.
        std::memcpy(mapped, data[i], size_t(sizes[i]));
        vkUnmapMemory(m_device, m_buffer_memory[i]);
    }
    // One slice per frame in flight, each with room for a vertex and a fragment block per draw.
    // The CPU can then write one frame's uniforms while the device still reads another's.
    const VkDeviceSize ring_size = kFramesInFlight * kDrawsPerFrame * (m_vertex_block + m_fragment_block);
    void* ring = nullptr;
    if (!CreateBuffer(ring_size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, host, m_ring, m_ring_memory) ||
        !Check(vkMapMemory(m_device, m_ring_memory, 0, VK_WHOLE_SIZE, 0, &ring), "vkMapMemory"))
        return false;
    // Stays mapped for the object's lifetime, so Run writes uniforms with plain copies and makes
    // no map calls in its loop.
    m_ring_mapped = static_cast<uint8_t*>(ring);

    // The checkerboard: a linear host-visible image, moved to shader-read layout once.
    VkImageCreateInfo image = {};
    image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = VK_FORMAT_R8G8B8A8_UNORM;
    image.extent = {8, 8, 1};
    image.mipLevels = 1;
    image.arrayLayers = 1;
    image.samples = VK_SAMPLE_COUNT_1_BIT;
    image.tiling = VK_IMAGE_TILING_LINEAR;
    image.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
    // Keeps the texels written below through the first layout change; starting from UNDEFINED
    // would allow the driver to discard them.
    image.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    if (!Check(vkCreateImage(m_device, &image, nullptr, &m_image), "vkCreateImage"))
        return false;
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(m_device, m_image, &requirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits, host);
    void* texels = nullptr;
    if (!Check(vkAllocateMemory(m_device, &allocate, nullptr, &m_image_memory), "vkAllocateMemory") ||
        !Check(vkBindImageMemory(m_device, m_image, m_image_memory, 0), "vkBindImageMemory") ||
        !Check(vkMapMemory(m_device, m_image_memory, 0, VK_WHOLE_SIZE, 0, &texels), "vkMapMemory"))
        return false;
    const VkImageSubresource subresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout row_layout;
    // The driver chooses where the rows of a linear image lie, and its row pitch may be larger
    // than the 32 bytes of 8 RGBA texels.
    vkGetImageSubresourceLayout(m_device, m_image, &subresource, &row_layout);
    uint8_t pixels[8 * 8 * 4];
    Checkerboard(pixels);
    // Row by row for that reason: with a pitch of 64, row 3 is read from byte 96 of pixels and
    // written 192 bytes past the image's offset.
    for (int row = 0; row < 8; ++row)
        std::memcpy(static_cast<uint8_t*>(texels) + row_layout.offset + row * row_layout.rowPitch, pixels + row * 32, 32);
    vkUnmapMemory(m_device, m_image_memory);
    VkImageViewCreateInfo view = {};
    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = m_image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = VK_FORMAT_R8G8B8A8_UNORM;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // The zeroed fields already mean nearest filtering and repeat addressing.
    VkSamplerCreateInfo sampler = {};
    sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    if (!Check(vkCreateImageView(m_device, &view, nullptr, &m_image_view), "vkCreateImageView") ||
        !Check(vkCreateSampler(m_device, &sampler, nullptr, &m_sampler), "vkCreateSampler"))
        return false;

    // Per frame in flight, the quad's set takes one dynamic buffer and one sampler, and the mesh's
    // set two dynamic buffers, hence three, one and two sets in all.
    const VkDescriptorPoolSize pool_sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 3 * kFramesInFlight},
                                               {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kFramesInFlight}};
    VkDescriptorPoolCreateInfo descriptor_pool = {};
    descriptor_pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    descriptor_pool.maxSets = 2 * kFramesInFlight;
    descriptor_pool.poolSizeCount = 2;
    descriptor_pool.pPoolSizes = pool_sizes;
    if (!Check(vkCreateDescriptorPool(m_device, &descriptor_pool, nullptr, &m_descriptor_pool), "descriptor pool"))
        return false;

    VkCommandBuffer setup = VK_NULL_HANDLE;
    VkCommandBufferAllocateInfo command = {};
    command.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    command.commandPool = m_pool;
    command.commandBufferCount = 1;
    for (uint32_t f = 0; f < kFramesInFlight; ++f) {
        Frame& frame = m_frames[f];
        // Start of this frame's slice of the ring. With blocks of 128 and 64 bytes, a draw takes
        // 192, so slice 1 begins at kDrawsPerFrame * 192.
        frame.ring_base = VkDeviceSize(f) * kDrawsPerFrame * (m_vertex_block + m_fragment_block);
        VkFenceCreateInfo fence = {};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Run waits on the fence before the frame's first submission, so it has to start out
        // signalled or that wait would never end.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        VkSemaphoreCreateInfo semaphore = {};
        semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        const VkDescriptorSetLayout layouts[2] = {m_quad_layout, m_mesh_layout};
        VkDescriptorSet sets[2];
        VkDescriptorSetAllocateInfo allocate_sets = {};
        allocate_sets.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocate_sets.descriptorPool = m_descriptor_pool;
        allocate_sets.descriptorSetCount = 2;
        allocate_sets.pSetLayouts = layouts;
        if (!Check(vkAllocateCommandBuffers(m_device, &command, &frame.command_buffer), "command buffer") ||
            !Check(vkCreateFence(m_device, &fence, nullptr, &frame.fence), "fence") ||
            !Check(vkCreateSemaphore(m_device, &semaphore, nullptr, &frame.image_available), "semaphore") ||
            !Check(vkCreateSemaphore(m_device, &semaphore, nullptr, &frame.render_finished), "semaphore") ||
            !Check(vkAllocateDescriptorSets(m_device, &allocate_sets, sets), "descriptor sets"))
            return false;
        frame.quad_set = sets[0];
        frame.mesh_set = sets[1];
        // The range covers a single block at offset 0; the dynamic offset given at bind time moves
        // it to the draw's own place in the ring. The sets are thus written once here and never
        // updated per draw.
        const VkDescriptorBufferInfo blocks[2] = {{m_ring, 0, m_vertex_block}, {m_ring, 0, m_fragment_block}};
        const VkDescriptorImageInfo texture = {m_sampler, m_image_view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet writes[4] = {};
        // Writes 0 and 1 fill bindings 0 and 1 of the quad's set, 2 and 3 those of the mesh's. All
        // four start as uniform blocks, and write 1 is then turned into the texture.
        for (int i = 0; i < 4; ++i) {
            writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            writes[i].dstSet = i < 2 ? frame.quad_set : frame.mesh_set;
            writes[i].dstBinding = uint32_t(i % 2);
            writes[i].descriptorCount = 1;
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            writes[i].pBufferInfo = &blocks[i % 2];
        }
        writes[1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        writes[1].pBufferInfo = nullptr;
        writes[1].pImageInfo = &texture;
        vkUpdateDescriptorSets(m_device, 4, writes, 0, nullptr);
    }
    if (!Check(vkAllocateCommandBuffers(m_device, &command, &setup), "command buffer"))
        return false;
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(setup, &begin);
    // Makes the texels written by the host visible to the fragment shader and changes the layout
    // to the one named in the descriptor. No queue family changes hands.
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    barrier.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = m_image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(setup, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
    vkEndCommandBuffer(setup);
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &setup;
    // Waiting for the queue here, without a fence, lets the one-time command buffer be freed right
    // after.
    const bool ok = Check(vkQueueSubmit(m_queue, 1, &submit, VK_NULL_HANDLE), "vkQueueSubmit") &&
                    Check(vkQueueWaitIdle(m_queue), "vkQueueWaitIdle");
    vkFreeCommandBuffers(m_device, m_pool, 1, &setup);
    return ok;
}

// Each step uses what the earlier ones made, and the first failure skips the rest, leaving the
// destructor to release what exists. pool_memory may be null, which leaves the command pool to the
// driver's own allocator.
bool RawVulkan::Setup(Display* display, unsigned long window, const char* vertex, const char* quad_fragment,
                      const char* mesh_fragment, const VkAllocationCallbacks* pool_memory)
{
    // Set before CreateResources makes the pool, and kept for the destructor.
    m_pool_memory = pool_memory;
    return CreateDevice(display, window) && CreateSwapchain() && CreatePipelines(vertex, quad_fragment, mesh_fragment) &&
           CreateResources();
}

// Records, submits and presents the frames, timing the mesh draws apart from the rest of each
// frame. It needs a Setup that returned true, and may be called again: the frame slot carries on
// from the previous run.
RunFigures RawVulkan::Run(uint32_t frames)
{
    RunFigures figures;
    float shift[4] = {0, 0, 0, 0};
    float tint[4];
    const double wall_start = WallSeconds();
    FrameClock clock;
    for (uint32_t f = 0; f < frames; ++f) {
        clock.Start();
        Frame& frame = m_frames[m_frame];
        // With three slots, for example, the order is 0, 1, 2, 0, also across calls.
        m_frame = (m_frame + 1) % kFramesInFlight;
        // Until this slot's last submission has finished, its command buffer and its slice of the
        // ring may still be in use by the device.
        vkWaitForFences(m_device, 1, &frame.fence, VK_TRUE, UINT64_MAX);
        uint32_t image = 0;
        // Only negative results are errors; a suboptimal swapchain gives a positive code and still
        // delivers an image. On an error the loop ends early, and the figures cover the frames
        // completed so far.
        if (vkAcquireNextImageKHR(m_device, m_swapchain, UINT64_MAX, frame.image_available, VK_NULL_HANDLE, &image) < 0)
            break;
        // Reset only once an image is in hand. If the acquisition fails and the loop ends, the
        // fence stays signalled, so a later wait on this slot still returns.
        vkResetFences(m_device, 1, &frame.fence);
        const VkCommandBuffer cb = frame.command_buffer;
        vkResetCommandBuffer(cb, 0);
        VkCommandBufferBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb, &begin);
        VkClearValue clear = {};
        // Opaque black: the colour channels stay zero and only alpha is set.
        clear.color.float32[3] = 1.0f;
        VkRenderPassBeginInfo pass = {};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = m_render_pass;
        pass.framebuffer = m_framebuffers[image];
        pass.renderArea = {{0, 0}, m_extent};
        pass.clearValueCount = 1;
        pass.pClearValues = &clear;
        vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
        const VkViewport viewport = {0, 0, float(m_extent.width), float(m_extent.height), 0, 1};
        m_cmd.vkCmdSetViewport(cb, 0, 1, &viewport);
        m_cmd.vkCmdSetScissor(cb, 0, 1, &pass.renderArea);

        // Runs through this frame's slice, moving past each draw's blocks, so no draw overwrites
        // uniforms that an earlier draw of the frame still needs.
        VkDeviceSize offset = frame.ring_base;
        const VkDeviceSize zero = 0;
        shift[0] = shift[1] = 0;
        std::memcpy(m_ring_mapped + offset, kIdentity, 64);
        std::memcpy(m_ring_mapped + offset + 64, shift, 16);
        // Holds the dynamic offsets in binding order: vertex block, then fragment block. The quad
        // passes only the first. Vulkan takes them as 32-bit values, so the whole ring has to stay
        // below 4 GiB.
        uint32_t dynamic[2] = {uint32_t(offset), 0};
        // The quad reads a texture instead of a tint, so it takes a vertex block alone.
        offset += m_vertex_block;
        m_cmd.vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_quad_pipeline);
        m_cmd.vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_quad_pipeline_layout, 0, 1,
                                      &frame.quad_set, 1, dynamic);
        m_cmd.vkCmdBindVertexBuffers(cb, 0, 1, &m_buffers[0], &zero);
        m_cmd.vkCmdBindIndexBuffer(cb, m_buffers[1], 0, VK_INDEX_TYPE_UINT16);
        m_cmd.vkCmdDrawIndexed(cb, 6, 1, 0, 0, 0);

        // The state starts afresh each frame, whatever the last frame ended with, so every frame
        // records the same binds.
        bool blend = false, depth_less = false;
        // Matches no pipeline index, so the first mesh draw always binds one in place of the
        // quad's.
        int bound = -1;
        clock.DrawsBegin();
        // The mesh's buffers among the counted draws, as the layer binds them at the first.
        m_cmd.vkCmdBindVertexBuffers(cb, 0, 1, &m_buffers[2], &zero);
        m_cmd.vkCmdBindIndexBuffer(cb, m_buffers[3], 0, VK_INDEX_TYPE_UINT16);
        for (uint32_t i = 0; i < kMeshDraws; ++i) {
            switch (ChangeOf(i)) {
            case 0: blend = BlendOn(i); break;
            case 1: depth_less = DepthLess(i); break;
            default: break;
            }
            // Index into m_mesh_pipelines as CreatePipelines filled it: blending with LESS gives 2
            // | 1 = 3.
            const int pipeline = (blend ? 2 : 0) | (depth_less ? 1 : 0);
            // Binds only on a real change, as some draws alter no state and others may set the
            // value already in force.
            if (pipeline != bound) {
                m_cmd.vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_mesh_pipelines[pipeline]);
                bound = pipeline;
            }
            TintOf(i, tint);
            ShiftOf(i, shift);
            std::memcpy(m_ring_mapped + offset, kIdentity, 64);
            std::memcpy(m_ring_mapped + offset + 64, shift, 16);
            // The tint lies one aligned vertex block further on, not at byte 80, because its own
            // offset must meet the alignment limit too.
            std::memcpy(m_ring_mapped + offset + m_vertex_block, tint, 16);
            dynamic[0] = uint32_t(offset);
            dynamic[1] = uint32_t(offset + m_vertex_block);
            offset += m_vertex_block + m_fragment_block;
            // The set stays the same for all mesh draws; it is bound again because that is how the
            // new offsets are passed.
            m_cmd.vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_mesh_pipeline_layout, 0, 1,
                                          &frame.mesh_set, 2, dynamic);
            m_cmd.vkCmdDrawIndexed(cb, 12, 1, 0, 0, 0);
        }
        clock.DrawsEnd();
        vkCmdEndRenderPass(cb);
        vkEndCommandBuffer(cb);
        // Only colour output waits for the acquired image, so earlier stages such as vertex work
        // may start before it is ready.
        const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &frame.image_available;
        submit.pWaitDstStageMask = &wait_stage;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &frame.render_finished;
        // Signals the semaphore that presentation waits on and the fence that the next use of this
        // slot waits on.
        vkQueueSubmit(m_queue, 1, &submit, frame.fence);
        VkPresentInfoKHR present = {};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &frame.render_finished;
        present.swapchainCount = 1;
        present.pSwapchains = &m_swapchain;
        present.pImageIndices = &image;
        vkQueuePresentKHR(m_queue, &present);
        clock.End(figures);
        // Counted one at a time, since a failed acquisition can end the loop before the requested
        // number.
        ++figures.frames;
    }
    // The wall time includes the device finishing its last frames, and the next run starts with no
    // work of this one pending. The per-frame clock has already stopped, so this wait is not in
    // the CPU figures.
    vkDeviceWaitIdle(m_device);
    figures.wall_seconds = WallSeconds() - wall_start;
    return figures;
}

}  // namespace bench
