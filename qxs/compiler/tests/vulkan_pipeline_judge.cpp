/*
 * Turns compiled shader stages into a real Vulkan pipeline and reports whether the driver and the
 * validation layer accepted it. The constructor opens an instance and a device once, and leaves a
 * reason text when it cannot. CreatePipeline then compiles the stages to SPIR-V, derives the
 * descriptor and pipeline layouts from the resources found there, and builds a compute or a
 * graphics pipeline. Validation messages arrive through a callback into one string of the device
 * state, which is cleared before a pipeline is built and read when the verdict is made. Nothing is
 * drawn or dispatched.
 */
#include "vulkan_pipeline_judge.h"

#include <vulkan/vulkan.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "driver_cache_folder.h"
#include "ngl/ngl_descriptors.h"

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
constexpr const char* kSoftwareIcd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

// The user pointer is the messages string registered in the constructor. Returning VK_FALSE lets
// the Vulkan call that raised the message carry on, so one pipeline can gather several messages.
VKAPI_ATTR VkBool32 VKAPI_CALL CollectMessage(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user)
{
    static_cast<std::string*>(user)->append(std::string(data->pMessage) + "\n");
    return VK_FALSE;
}

// Enumerates twice, first for the count and then for the entries. With no layers installed the
// loop has nothing to compare and the answer is false.
bool HasLayer(const char* name)
{
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const VkLayerProperties& layer : layers) {
        if (std::strcmp(layer.layerName, name) == 0)
            return true;
    }
    return false;
}

// Bit n of the mask stands for stage number n: 1 is stage 0, 2 is stage 1 and 32 is stage 5. A
// mask of 3 gives vertex and fragment flags; other bits are dropped.
VkShaderStageFlags VulkanStages(uint32_t stageMask)
{
    VkShaderStageFlags flags = 0;
    if (stageMask & 1u)
        flags |= VK_SHADER_STAGE_VERTEX_BIT;
    if (stageMask & 2u)
        flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    if (stageMask & 32u)
        flags |= VK_SHADER_STAGE_COMPUTE_BIT;
    return flags;
}

// Any number other than 0 and 1 is taken as compute, so it must be fed only the stages that
// VulkanStages knows too.
VkShaderStageFlagBits VulkanStage(int32_t stage)
{
    switch (stage) {
    case 0: return VK_SHADER_STAGE_VERTEX_BIT;
    case 1: return VK_SHADER_STAGE_FRAGMENT_BIT;
    default: return VK_SHADER_STAGE_COMPUTE_BIT;
    }
}

VkDescriptorType DescriptorType(VulkanResourceKind kind)
{
    switch (kind) {
    case VulkanResourceKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case VulkanResourceKind::CombinedSampler: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case VulkanResourceKind::StorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case VulkanResourceKind::StorageImage: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case VulkanResourceKind::InputAttachment: return VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT;
    }
    // Reached only for a value outside the enumerators above; the result is no real descriptor
    // type.
    return VK_DESCRIPTOR_TYPE_MAX_ENUM;
}

// Vertex attribute formats of the graphics layer, with their size in bytes.
std::pair<VkFormat, uint32_t> AttributeFormat(int32_t format)
{
    switch (format) {
    case NGL_R32_FLOAT: return {VK_FORMAT_R32_SFLOAT, 4};
    case NGL_R32_G32_FLOAT: return {VK_FORMAT_R32G32_SFLOAT, 8};
    case NGL_R32_G32_B32_FLOAT: return {VK_FORMAT_R32G32B32_SFLOAT, 12};
    case NGL_R32_G32_B32_A32_FLOAT: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16};
    // The undefined format makes CreateGraphicsPipeline stop with an error before it builds any
    // attribute from it.
    default: return {VK_FORMAT_UNDEFINED, 0};
    }
}

}  // namespace

// Owns the Vulkan handles of the judge. A null handle means not created, which lets the destructor
// run after a constructor that stopped halfway.
struct VulkanPipelineJudge::Device
{
    ~Device()
    {
        // Children go before their parents: pipeline objects before the device, and the device and
        // messenger before the instance.
        if (device) {
            DropPipelineObjects();
            vkDestroyDevice(device, nullptr);
        }
        if (messenger) {
            // Extension functions have to be looked up through the instance, so this must happen
            // while the instance still exists.
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
            destroy(instance, messenger, nullptr);
        }
        if (instance)
            vkDestroyInstance(instance, nullptr);
    }

    // Objects of one pipeline creation, destroyed before the next.
    void DropPipelineObjects()
    {
        for (VkShaderModule module : modules)
            vkDestroyShaderModule(device, module, nullptr);
        modules.clear();
        if (pipeline)
            vkDestroyPipeline(device, pipeline, nullptr);
        if (render_pass)
            vkDestroyRenderPass(device, render_pass, nullptr);
        if (layout)
            vkDestroyPipelineLayout(device, layout, nullptr);
        for (VkDescriptorSetLayout set : set_layouts)
            vkDestroyDescriptorSetLayout(device, set, nullptr);
        set_layouts.clear();
        // Back to null, so that the next call or the destructor does not destroy the same handle
        // twice.
        pipeline = VK_NULL_HANDLE;
        render_pass = VK_NULL_HANDLE;
        layout = VK_NULL_HANDLE;
    }

    VkResult CreateRenderPass(const VulkanProgram& program);
    VkResult CreateGraphicsPipeline(const VulkanProgram& program, const std::vector<VkPipelineShaderStageCreateInfo>& stages,
                                    const std::vector<int32_t>& vertexInputFormats);

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    std::string name;
    // The messenger holds the address of this string, so the Device must not move; the judge keeps
    // it on the heap for its whole life. Messages from start-up also land here until the first
    // pipeline clears them.
    std::string messages;  // validation output since the last pipeline
    std::vector<VkShaderModule> modules;
    std::vector<VkDescriptorSetLayout> set_layouts;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
};

// Colour outputs first, then one attachment per input attachment index, all 32-bit float.
VkResult VulkanPipelineJudge::Device::CreateRenderPass(const VulkanProgram& program)
{
    std::vector<VkAttachmentReference> colours;
    for (uint32_t i = 0; i < program.fragment_outputs; ++i)
        colours.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    std::vector<VkAttachmentReference> inputs;
    for (const VulkanResource& resource : program.resources) {
        if (resource.kind != VulkanResourceKind::InputAttachment)
            continue;
        const size_t index = static_cast<size_t>(resource.input_attachment);
        // Indices may have gaps, and the skipped ones must be marked unused. With 2 colour outputs
        // and a single input attachment of index 1, the list grows to 2 entries: entry 0 is unused
        // and entry 1 refers to attachment 2 + 1 = 3.
        if (inputs.size() <= index)
            inputs.resize(index + 1, {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED});
        inputs[index] = {program.fragment_outputs + static_cast<uint32_t>(index), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    }
    // Sized by the highest index, gaps included, so that the attachment numbers computed above
    // stay in range: 2 + 2 = 4 in that example.
    std::vector<VkAttachmentDescription> attachments(program.fragment_outputs + inputs.size());
    for (size_t i = 0; i < attachments.size(); ++i) {
        const bool isColour = i < program.fragment_outputs;
        VkAttachmentDescription& attachment = attachments[i];
        attachment.format = VK_FORMAT_R32G32B32A32_SFLOAT;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        // Loading keeps earlier contents, which Vulkan forbids from an undefined initial layout;
        // hence input attachments start in the read-only layout, while cleared colours may start
        // undefined.
        attachment.loadOp = isColour ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = isColour ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        attachment.finalLayout = isColour ? VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    }
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(colours.size());
    subpass.pColorAttachments = colours.data();
    subpass.inputAttachmentCount = static_cast<uint32_t>(inputs.size());
    subpass.pInputAttachments = inputs.data();
    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    return vkCreateRenderPass(device, &info, nullptr, &render_pass);
}

VkResult VulkanPipelineJudge::Device::CreateGraphicsPipeline(const VulkanProgram& program,
                                                             const std::vector<VkPipelineShaderStageCreateInfo>& stages,
                                                             const std::vector<int32_t>& vertexInputFormats)
{
    // The pipeline refers to the render pass, so it comes first. A failure is returned as the
    // result of the whole pipeline creation.
    const VkResult passResult = CreateRenderPass(program);
    if (passResult != VK_SUCCESS)
        return passResult;

    // One interleaved vertex buffer; location n is the n-th reflected vertex input.
    std::vector<VkVertexInputAttributeDescription> attributes;
    // Doubles as the offset of the next attribute. Inputs of 3, 2 and 4 floats get offsets 0, 12
    // and 20, and the final stride is 36.
    uint32_t stride = 0;
    for (size_t location = 0; location < vertexInputFormats.size(); ++location) {
        const auto [format, bytes] = AttributeFormat(vertexInputFormats[location]);
        if (format == VK_FORMAT_UNDEFINED)
            return VK_ERROR_FORMAT_NOT_SUPPORTED;
        attributes.push_back({static_cast<uint32_t>(location), 0, format, stride});
        stride += bytes;
    }
    const VkVertexInputBindingDescription vertexBinding{0, stride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    // A vertex stage without inputs needs no buffer; with a count of 0 the binding with stride 0
    // is ignored.
    vertexInput.vertexBindingDescriptionCount = attributes.empty() ? 0 : 1;
    vertexInput.pVertexBindingDescriptions = &vertexBinding;
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{};

    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // No dynamic state is declared, so viewport and scissor must be fixed here. Their size does
    // not matter to the shader interface under test.
    const VkViewport viewport{0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {64, 64}};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    // The count must equal the colour attachments of the subpass, so both come from
    // fragment_outputs. Blending stays off and the four channels are written.
    const std::vector<VkPipelineColorBlendAttachmentState> blends(program.fragment_outputs, blend);
    VkPipelineColorBlendStateCreateInfo blendState{};
    blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blendState.attachmentCount = static_cast<uint32_t>(blends.size());
    blendState.pAttachments = blends.data();

    // Depth-stencil state stays null, which is allowed because the render pass has no depth
    // attachment.
    VkGraphicsPipelineCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &blendState;
    info.layout = layout;
    info.renderPass = render_pass;
    return vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
}

// A step that fails stores its reason in unavailable, which CreatePipeline checks before it
// touches the device.
VulkanPipelineJudge::VulkanPipelineJudge() : device(std::make_unique<Device>())
{
    // This and the driver choice below come before the first Vulkan call, since the loader reads
    // its environment variables when it looks for drivers.
    UsePrivateDriverCache();
    // Without a GPU the software device is the one to find; a caller's choice stays.
    if (!std::getenv("VK_ICD_FILENAMES") && !std::getenv("VK_DRIVER_FILES") && std::filesystem::exists(kSoftwareIcd))
        setenv("VK_DRIVER_FILES", kSoftwareIcd, 0);

    // The layer is optional: without it the instance is still created, and a verdict rests on the
    // driver's result alone.
    const bool validation = HasLayer(kValidationLayer);
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "qxs_generate_driver_tests";
    application.apiVersion = VK_API_VERSION_1_1;
    const char* layers[] = {kValidationLayer};
    const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messengerInfo.pfnUserCallback = CollectMessage;
    messengerInfo.pUserData = &device->messages;
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pApplicationInfo = &application;
    // The debug extension is asked for only together with the layer, because requesting a missing
    // layer or extension makes instance creation fail.
    if (validation) {
        instanceInfo.enabledLayerCount = 1;
        instanceInfo.ppEnabledLayerNames = layers;
        instanceInfo.enabledExtensionCount = 1;
        instanceInfo.ppEnabledExtensionNames = extensions;
        // Chained here as well because the messenger object exists only between instance creation
        // and destruction; this covers messages from those two calls themselves.
        instanceInfo.pNext = &messengerInfo;
    }
    const VkResult instanceResult = vkCreateInstance(&instanceInfo, nullptr, &device->instance);
    if (instanceResult != VK_SUCCESS) {
        unavailable = "no Vulkan instance (VkResult " + std::to_string(instanceResult) + ")";
        // The handle is not to be relied on after a failure; null keeps the destructor from
        // destroying it.
        device->instance = VK_NULL_HANDLE;
        return;
    }
    if (validation) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(device->instance, "vkCreateDebugUtilsMessengerEXT"));
        create(device->instance, &messengerInfo, nullptr, &device->messenger);
    }

    uint32_t count = 0;
    vkEnumeratePhysicalDevices(device->instance, &count, nullptr);
    if (count == 0) {
        unavailable = "no Vulkan device";
        return;
    }
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(device->instance, &count, physicals.data());
    // The first device listed is used, without ranking, so the driver choice above can decide
    // which one that is.
    device->physical = physicals.front();
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device->physical, &properties);
    device->name = properties.deviceName;

    // A device needs at least one queue to be created, though no work is ever submitted to it
    // here. Optional features are not requested, so they stay off.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = 0;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    if (vkCreateDevice(device->physical, &deviceInfo, nullptr, &device->device) != VK_SUCCESS)
        unavailable = "the Vulkan device cannot be opened";
}

// Defined here because the unique_ptr needs the complete Device type to delete it.
VulkanPipelineJudge::~VulkanPipelineJudge() = default;

std::string VulkanPipelineJudge::DeviceName() const
{
    return device->name;
}

// The messenger is created only when the layer was found, so its handle answers the question.
bool VulkanPipelineJudge::HasValidation() const
{
    return device->messenger != VK_NULL_HANDLE;
}

// The objects made here stay alive after the return, until the next call gets past compilation or
// the judge is destroyed.
VulkanPipelineVerdict VulkanPipelineJudge::CreatePipeline(const std::vector<std::pair<int32_t, std::string>>& stages,
                                                          const std::vector<int32_t>& vertexInputFormats)
{
    VulkanPipelineVerdict verdict;
    if (!unavailable.empty()) {
        verdict.log = unavailable;
        return verdict;
    }
    verdict.program = CompileVulkanProgram(stages);
    const VulkanProgram& program = verdict.program;
    // Rejected sources return before the device state is touched, so objects and messages of the
    // previous pipeline remain.
    if (!program.accepted) {
        verdict.log = program.log;
        return verdict;
    }
    Device& d = *device;
    // Drop first, then clear: messages raised while destroying the old objects must not count
    // against the new pipeline.
    d.DropPipelineObjects();
    d.messages.clear();

    // One layout per set number from 0 to the highest used; a binding used by several stages
    // must have one kind.
    std::map<uint32_t, std::map<uint32_t, VkDescriptorSetLayoutBinding>> sets;
    for (const VulkanResource& resource : program.resources) {
        // A new map entry is zero-initialised, so a descriptorCount of 0 marks a binding not seen
        // before and the kind check is skipped for it.
        VkDescriptorSetLayoutBinding& binding = sets[resource.set][resource.binding];
        const VkDescriptorType type = DescriptorType(resource.kind);
        if (binding.descriptorCount && binding.descriptorType != type) {
            verdict.log = "set " + std::to_string(resource.set) + " binding " + std::to_string(resource.binding) +
                          " has two kinds (" + resource.name + ")";
            return verdict;
        }
        binding.binding = resource.binding;
        binding.descriptorType = type;
        binding.descriptorCount = 1;
        // Merges the stages of a shared binding. A uniform buffer at set 0, binding 1 listed once
        // with mask 1 and once with mask 2 becomes one binding visible to vertex and fragment.
        binding.stageFlags |= VulkanStages(resource.stage_mask);
    }
    // The position in the layout array is the set number, so gaps need an empty layout. Sets 0 and
    // 2 give a count of 3, and looking up set 1 below adds an empty entry with no bindings.
    const uint32_t setCount = sets.empty() ? 0 : sets.rbegin()->first + 1;
    for (uint32_t set = 0; set < setCount; ++set) {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (const auto& entry : sets[set])
            bindings.push_back(entry.second);
        VkDescriptorSetLayoutCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = static_cast<uint32_t>(bindings.size());
        info.pBindings = bindings.data();
        // The slot is added before the call, so the new handle is written straight into the list
        // that DropPipelineObjects walks.
        d.set_layouts.push_back(VK_NULL_HANDLE);
        vkCreateDescriptorSetLayout(d.device, &info, nullptr, &d.set_layouts.back());
    }
    // One range from offset 0 is shared by the stages that use push constants. Vulkan does not
    // allow a range of size 0, so the count below is 0 when there are no bytes.
    VkPushConstantRange pushRange{VulkanStages(program.push_constant_stage_mask), 0, program.push_constant_bytes};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = static_cast<uint32_t>(d.set_layouts.size());
    layoutInfo.pSetLayouts = d.set_layouts.data();
    layoutInfo.pushConstantRangeCount = program.push_constant_bytes ? 1 : 0;
    layoutInfo.pPushConstantRanges = &pushRange;
    vkCreatePipelineLayout(d.device, &layoutInfo, nullptr, &d.layout);

    std::vector<VkPipelineShaderStageCreateInfo> shaderStages;
    for (const auto& [stage, words] : program.spirv) {
        VkShaderModuleCreateInfo moduleInfo{};
        moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        // Vulkan wants the size in bytes while SPIR-V is held as 32-bit words: 100 words give 400.
        moduleInfo.codeSize = words.size() * sizeof(uint32_t);
        moduleInfo.pCode = words.data();
        d.modules.push_back(VK_NULL_HANDLE);
        vkCreateShaderModule(d.device, &moduleInfo, nullptr, &d.modules.back());
        VkPipelineShaderStageCreateInfo stageInfo{};
        stageInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stageInfo.stage = VulkanStage(stage);
        stageInfo.module = d.modules.back();
        stageInfo.pName = "main";
        shaderStages.push_back(stageInfo);
    }

    VkResult result = VK_ERROR_UNKNOWN;
    // Only a compute stage on its own takes this path; any other combination goes to the graphics
    // pipeline, where the driver and the layer judge it.
    if (shaderStages.size() == 1 && shaderStages.front().stage == VK_SHADER_STAGE_COMPUTE_BIT) {
        VkComputePipelineCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        info.stage = shaderStages.front();
        info.layout = d.layout;
        result = vkCreateComputePipelines(d.device, VK_NULL_HANDLE, 1, &info, nullptr, &d.pipeline);
    } else {
        result = d.CreateGraphicsPipeline(program, shaderStages, vertexInputFormats);
    }
    // Stricter than the driver: a warning is enough to refuse a pipeline that was created.
    // Messages from making the layouts and shader modules count too, since they came after the
    // clear.
    verdict.created = result == VK_SUCCESS && d.messages.empty();
    // Filled on success as well, where the result code printed is 0.
    verdict.log = "vkCreate*Pipelines: " + std::to_string(result) + "\n" + d.messages;
    return verdict;
}
