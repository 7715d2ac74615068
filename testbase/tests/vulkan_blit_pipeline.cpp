/*
 * Builds a throwaway Vulkan instance, device and graphics pipeline around two SPIR-V shaders, and
 * returns as text whatever the validation layer or a failed step reports. Nothing is drawn:
 * creating the pipeline is the check, since that is where the shaders meet the render pass,
 * descriptor layout and vertex layout. Collect appends the layer's messages to a string owned by
 * CreateBlitPipeline, while Objects holds the handles and frees them on every return path.
 */
#include "vulkan_blit_pipeline.h"

#include <vulkan/vulkan.h>

namespace {

// The user pointer is the pUserData of the messenger's create info, so it must point to a
// std::string that lives as long as the messenger and the instance.
VKAPI_ATTR VkBool32 VKAPI_CALL Collect(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    *static_cast<std::string*>(user) += std::string(data->pMessage) + "\n";
    // VK_FALSE lets the Vulkan call that triggered the message carry on, so one run can gather
    // several messages.
    return VK_FALSE;
}

VkShaderModule Module(VkDevice device, const std::vector<uint32_t>& spirv) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is in bytes while the vector counts 32-bit words: 300 words give 1200.
    info.codeSize = spirv.size() * sizeof(uint32_t);
    info.pCode = spirv.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device, &info, nullptr, &module);
    return module;
}

// Everything made for one judgement, destroyed in reverse.
struct Objects {
    // Null marks a handle as not yet made, which the destructor relies on after an early return.
    // The struct owns its handles, so it must not be copied: each copy would destroy them again.
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    VkPipeline pipeline = VK_NULL_HANDLE;

    // Children go before their parent: the device's objects before the device, the messenger and
    // the device before the instance. Inside the device block no further null checks are needed,
    // because Vulkan's destroy calls ignore VK_NULL_HANDLE, as when pipeline creation failed.
    ~Objects() {
        if (device) {
            vkDestroyPipeline(device, pipeline, nullptr);
            vkDestroyShaderModule(device, modules[0], nullptr);
            vkDestroyShaderModule(device, modules[1], nullptr);
            vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
            vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
            vkDestroyRenderPass(device, renderPass, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        if (messenger) {
            // An extension function has to be looked up through the instance, so this must happen
            // while the instance still exists.
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
            destroy(instance, messenger, nullptr);
        }
        if (instance) {
            vkDestroyInstance(instance, nullptr);
        }
    }
};

} // namespace

std::string CreateBlitPipeline(const std::vector<uint32_t>& vertexSpirv, const std::vector<uint32_t>& fragmentSpirv) {
    // Declared before the handles so that it is destroyed after them: the layer may still call
    // Collect while the Objects destructor runs.
    std::string messages;
    Objects o;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};

    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    // Info and verbose messages are left out because any text in the result counts as a complaint.
    // Performance messages are left out of the types below for the same reason.
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messengerInfo.pfnUserCallback = &Collect;
    messengerInfo.pUserData = &messages;

    const char* layer = "VK_LAYER_KHRONOS_validation";
    const char* extension = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    // The layer judges against this version, and core Vulkan 1.0 takes SPIR-V 1.0, so shaders
    // built for a later SPIR-V version draw a message.
    application.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // Chaining the messenger info here covers vkCreateInstance and vkDestroyInstance themselves,
    // when the separate messenger does not exist yet or is already gone.
    instanceInfo.pNext = &messengerInfo;
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledLayerCount = 1;
    instanceInfo.ppEnabledLayerNames = &layer;
    instanceInfo.enabledExtensionCount = 1;
    instanceInfo.ppEnabledExtensionNames = &extension;
    // Creation fails when the layer or the extension is not installed, so a missing validation
    // layer cannot pass for an empty, successful result.
    if (vkCreateInstance(&instanceInfo, nullptr, &o.instance) != VK_SUCCESS) {
        return "no Vulkan instance with the validation layer\n";
    }
    auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(o.instance, "vkCreateDebugUtilsMessengerEXT"));
    createMessenger(o.instance, &messengerInfo, nullptr, &o.messenger);

    // A count of 1 asks for the first listed device only. With none present, the handle stays null
    // and the check below returns.
    uint32_t count = 1;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    vkEnumeratePhysicalDevices(o.instance, &count, &physical);
    if (!physical) {
        return "no Vulkan device\n";
    }
    const float priority = 1.0f;
    // A device must be created with at least one queue, though no work is submitted to it here.
    VkDeviceQueueCreateInfo queue{};
    queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue.queueFamilyIndex = 0;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queue;
    if (vkCreateDevice(physical, &deviceInfo, nullptr, &o.device) != VK_SUCCESS) {
        return "no Vulkan logical device\n";
    }

    // The pipeline needs a render pass to be checked against: its format and sample count matter,
    // while the load and store operations never run.
    VkAttachmentDescription colour{};
    colour.format = VK_FORMAT_R8G8B8A8_UNORM;
    colour.samples = VK_SAMPLE_COUNT_1_BIT;
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    colour.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    colour.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // The 0 is an index into pAttachments. As the first colour reference, it receives the fragment
    // shader's output at location 0.
    VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    VkRenderPassCreateInfo passInfo{};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    passInfo.attachmentCount = 1;
    passInfo.pAttachments = &colour;
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    vkCreateRenderPass(o.device, &passInfo, nullptr, &o.renderPass);

    VkDescriptorSetLayoutBinding sampler{};
    sampler.binding = 0;
    sampler.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    sampler.descriptorCount = 1;
    // Only the fragment stage may use the sampler; a vertex shader that reads it would draw a
    // message.
    sampler.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = 1;
    setInfo.pBindings = &sampler;
    vkCreateDescriptorSetLayout(o.device, &setInfo, nullptr, &o.setLayout);
    // The layout's position in pSetLayouts is its set number, here 0. No push constant ranges are
    // given, so a shader that uses push constants does not fit this layout.
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &o.setLayout;
    vkCreatePipelineLayout(o.device, &layoutInfo, nullptr, &o.pipelineLayout);

    o.modules[0] = Module(o.device, vertexSpirv);
    o.modules[1] = Module(o.device, fragmentSpirv);
    // Both shaders must name their entry point "main", and their modules must stay alive until the
    // pipeline has been created.
    VkPipelineShaderStageCreateInfo stages[2] = {};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = o.modules[0];
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = o.modules[1];
    stages[1].pName = "main";

    // Each attribute is two 4-byte floats, 8 bytes, so the second starts at offset 8 and a vertex
    // takes 16. The attribute fields are location, binding, format and offset.
    const VkVertexInputBindingDescription binding{0, 16, VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attributes[2] = {{0, 0, VK_FORMAT_R32G32_SFLOAT, 0},
                                                             {1, 0, VK_FORMAT_R32G32_SFLOAT, 8}};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = 2;
    vertexInput.pVertexAttributeDescriptions = attributes;
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // The viewport and scissor pointers stay null, which is allowed only because both are listed
    // as dynamic state below; the counts are still required.
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Without culling, the winding of the triangles does not matter.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Zero-initialisation would leave a width of 0, but 1.0 is required unless the wideLines
    // feature is enabled.
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // Must match the sample count of the render pass's colour attachment.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    // Blending stays off through zero-initialisation, but a zero mask would write no channel, so
    // all four are named.
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                           VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blendState{};
    blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    // Must equal the subpass's colorAttachmentCount, which is 1.
    blendState.attachmentCount = 1;
    blendState.pAttachments = &blend;
    const VkDynamicState dynamic[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamicState{};
    dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicState.dynamicStateCount = 2;
    dynamicState.pDynamicStates = dynamic;

    // Fields left at zero have meaning too: subpass 0 is used, and no depth-stencil state is
    // needed because the subpass has no such attachment.
    VkGraphicsPipelineCreateInfo pipelineInfo{};

    pipelineInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    pipelineInfo.stageCount = 2;
    pipelineInfo.pStages = stages;
    pipelineInfo.pVertexInputState = &vertexInput;
    pipelineInfo.pInputAssemblyState = &assembly;
    pipelineInfo.pViewportState = &viewport;
    pipelineInfo.pRasterizationState = &raster;
    pipelineInfo.pMultisampleState = &multisample;
    pipelineInfo.pColorBlendState = &blendState;
    pipelineInfo.pDynamicState = &dynamicState;
    pipelineInfo.layout = o.pipelineLayout;
    pipelineInfo.renderPass = o.renderPass;
    // The added line keeps the result non-empty when creation fails without any message from the
    // layer.
    if (vkCreateGraphicsPipelines(o.device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &o.pipeline) != VK_SUCCESS) {
        messages += "pipeline creation failed\n";
    }
    return messages;
}
