// Registration with CreateContext and the instance's life.
#include "ngl/vulkan/vk_backend.h"

#include <cstdio>

#include "ngl/ngl_shared_slots.h"
#include "vk_barriers.h"
#include "vk_choices.h"
#include "vk_commands.h"
#include "vk_errors.h"
#include "vk_instance.h"
#include "vk_jobs.h"
#include "vk_statistics.h"

namespace VULKAN {

namespace {

// Builds the function table for this back end. It starts from the shared set instantiated for
// VK_instance and replaces the entries that need Vulkan-specific work; an entry not assigned here
// keeps its shared function.
ngl::Functions OwnFunctions()
{
    ngl::Functions own = ngl::SharedFunctions<VK_instance>();
    own.BeginCommandBuffer = BeginCommandBuffer;
    own.EndCommandBuffer = EndCommandBuffer;
    own.SubmitCommandBuffer = SubmitCommandBuffer;
    own.GenJob = GenJob;
    own.Begin = Begin;
    own.NextSubpass = NextSubpass;
    own.End = End;
    own.BlendState = BlendState;
    own.DepthState = DepthState;
    own.Draw = Draw;
    own.Dispatch = Dispatch;
    own.DeleteRenderers = DeleteRenderers;
    own.CustomAction = CustomAction;
    own.GenTexture = GenTexture;
    own.GenVertexBuffer = GenVertexBuffer;
    own.GenIndexBuffer = GenIndexBuffer;
    own.GetTextureContent = GetTextureContent;
    own.ResizeTexture = ResizeTexture;
    own.GetVertexBufferContent = GetVertexBufferContent;
    own.Finish = Finish;
    own.Barrier = Barrier;
    own.BeginStatistic = BeginStatistic;
    own.EndStatistic = EndStatistic;
    own.GetStatistic = GetStatistic;
    return own;
}

bool CreateVKContext(const NGL_context_descriptor& descriptor)
{
    // Owned from here on by the current-instance pointer: DestroyContext, or CreateContext on a
    // failure or an exception, deletes it.
    auto* instance = new VK_instance();
    // Stored before Init2 runs, since Init2 itself is passed only the validation flag.
    instance->m_context_descriptor = descriptor;
    if (!instance->Init2(descriptor.m_enable_validation))
        return false;
    // Must follow a successful Init2, because it reads the device limits, features and colour
    // format held by the instance.
    instance->InitProperties(descriptor.m_api, descriptor.m_major_version, descriptor.m_minor_version);
    return true;
}

std::string Hex(uint32_t value)
{
    char text[16];
    // The longest result is "0x" plus eight digits and the terminator, 11 bytes, so it fits. There
    // is no padding: 255 gives "0xff" and 0 gives "0x0".
    std::snprintf(text, sizeof text, "0x%0x", value);
    return text;
}

}  // namespace

VK_instance::VK_instance() : NGL_instance(ngl::Backend::vulkan)
{
    // Installed in the constructor, so the table is already in place when Init2 runs.
    ngl::InstallFunctions(ngl::Backend::vulkan, OwnFunctions());
    // A blank record takes id 0, so real textures start at 1. The destructor relies on this and
    // begins releasing at 1.
    m_textures.Append(std::make_unique<VK_texture>());
}

// Tears down in dependency order: what was made from the device goes before the device, the
// swapchain before its surface, and the surface and debug callback before the instance. The handle
// checks let it run on an instance whose set-up stopped part way.
VK_instance::~VK_instance()
{
    if (m_device) {
        // Vulkan forbids destroying objects that pending work still uses, so the GPU has to be
        // idle before anything below.
        Finish();
        m_jobs.DeleteAll();
        for (auto& [key, sampler] : m_samplers)
            vkDestroySampler(m_device, sampler, nullptr);
        for (uint32_t id = 1; id < m_textures.Size(); ++id)
            m_textures.Find(id)->Release(m_device);
        // Buffers have no placeholder record, so id 0 is a real one and is released too.
        for (uint32_t id = 0; id < m_vertex_buffers.Size(); ++id)
            m_vertex_buffers.Find(id)->Release(m_device);
        for (uint32_t id = 0; id < m_index_buffers.Size(); ++id)
            m_index_buffers.Find(id)->Release(m_device);
        // Memory pools are freed after the buffers have been released, so no live buffer is left
        // bound to them.
        for (const std::vector<VK_memory_pool>* pools : {&m_vertex_pools, &m_index_pools}) {
            for (const VK_memory_pool& pool : *pools)
                vkFreeMemory(m_device, pool.m_memory, nullptr);
        }
        // The views refer to swapchain images and therefore go before the swapchain.
        for (VkImageView view : m_swapchain_views)
            vkDestroyImageView(m_device, view, nullptr);
        for (VK_command_buffer& record : m_command_buffers) {
            vkDestroyFence(m_device, record.m_fence, nullptr);
            for (VK_uniform_ring& ring : record.m_rings) {
                // Unmapping is valid only for mapped memory, while the destroy and free calls
                // below accept a null handle, so only this one needs a check.
                if (ring.m_mapped)
                    vkUnmapMemory(m_device, ring.m_memory);
                vkDestroyBuffer(m_device, ring.m_buffer, nullptr);
                vkFreeMemory(m_device, ring.m_memory, nullptr);
            }
        }
        // Vulkan requires allocation callbacks compatible with those used at creation, so the same
        // ones have to be passed here; the other objects use null.
        vkDestroyCommandPool(m_device, m_command_pool, m_command_memory.Callbacks());
        // Needs a live device, so it cannot move below vkDestroyDevice.
        m_saved_pipelines.Close(m_device, PipelineDiskCache());
        vkDestroySwapchainKHR(m_device, m_swapchain, nullptr);
    }
    // The handles were destroyed above; this drops the stale values.
    m_samplers.clear();
    if (m_instance)
        vkDestroySurfaceKHR(m_instance, m_surface, nullptr);
    if (m_device) {
        DestroyBackbufferSync();
        vkDestroyDevice(m_device, nullptr);
    }
    // The destroy function is held as a pointer, so both it and the callback handle must exist.
    // The instance must still be alive for the call.
    if (m_debug_report && m_destroy_debug_report)
        m_destroy_debug_report(m_instance, m_debug_report, nullptr);
    if (m_instance)
        vkDestroyInstance(m_instance, nullptr);
    // Runs with or without a device. The Vulkan objects are gone by now, so what remains to delete
    // are the records.
    m_jobs.DeleteAll();
    m_textures.DeleteAll();
    m_vertex_buffers.DeleteAll();
    m_index_buffers.DeleteAll();
}

// Fills the integer and string tables and then logs a selection of them. The api, major and minor
// values are stored as passed in; the version reported by the driver goes into the version string
// instead.
void VK_instance::InitProperties(int32_t api, int32_t major, int32_t minor)
{
    const VkPhysicalDeviceLimits& limits = m_properties.limits;
    int32_t* integers = m_integers;
    integers[NGL_API] = api;
    integers[NGL_MAJOR_VERSION] = major;
    integers[NGL_MINOR_VERSION] = minor;
    m_strings[NGL_VENDOR] = Hex(m_properties.vendorID);
    m_strings[NGL_RENDERER] = Hex(m_properties.deviceID) + " - " + m_properties.deviceName;
    m_strings[NGL_VERSION] = Hex(m_properties.apiVersion) + " " + Hex(m_properties.driverVersion);
    integers[NGL_ORIGIN] = NGL_ORIGIN_UPPER_LEFT;
    integers[NGL_DEPTH_RANGE] = NGL_ZERO_TO_ONE;
    // Feature flags are VkBool32, so the cast gives 0 or 1.
    integers[NGL_TESSELLATION] = static_cast<int32_t>(m_features.tessellationShader);
    integers[NGL_PIPELINE_STATISTICS] = 1;
    integers[NGL_TEXTURE_FLOAT] = 0;
    integers[NGL_TEXTURE_COMPRESSION_ASTC] = static_cast<int32_t>(m_features.textureCompressionASTC_LDR);
    // One BC feature flag feeds both this entry and the DXT entry; keep them in step.
    integers[NGL_RESERVED_13] = static_cast<int32_t>(m_features.textureCompressionBC);
    integers[NGL_TEXTURE_COMPRESSION_DXT] = static_cast<int32_t>(m_features.textureCompressionBC);
    integers[NGL_TEXTURE_COMPRESSION_ETC2] = static_cast<int32_t>(m_features.textureCompressionETC2);
    // This limit is a float and the cast drops any fraction: 16.0 becomes 16.
    integers[NGL_MAX_ANISOTROPY] = static_cast<int32_t>(limits.maxSamplerAnisotropy);
    integers[NGL_MAX_TEXTURE_SIZE] = static_cast<int32_t>(limits.maxImageDimension2D);
    integers[NGL_MAX_CUBE_TEXTURE_SIZE] = static_cast<int32_t>(limits.maxImageDimensionCube);
    integers[NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X] = static_cast<int32_t>(limits.maxComputeWorkGroupSize[0]);
    integers[NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y] = static_cast<int32_t>(limits.maxComputeWorkGroupSize[1]);
    integers[NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z] = static_cast<int32_t>(limits.maxComputeWorkGroupSize[2]);
    integers[NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = static_cast<int32_t>(limits.maxComputeWorkGroupInvocations);
    integers[NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE] = static_cast<int32_t>(limits.maxComputeSharedMemorySize);
    integers[NGL_SUBPASS_SUPPORT] = 1;
    integers[NGL_D16_LINEAR_FILTER] = 1;
    integers[NGL_D24_LINEAR_FILTER] = 1;
    integers[NGL_MAX_PUSH_CONSTANT_SIZE] = static_cast<int32_t>(limits.maxPushConstantsSize);
    integers[NGL_SYSTEM_COLOR_FORMAT] = SystemColorFormat(m_color_format, m_strings[NGL_SYSTEM_COLOR_FORMAT]);
    integers[NGL_SYSTEM_DEPTH_FORMAT] = 0;

    NGL_log_callback("NGL_PIPELINE_STATISTICS: %d\n", integers[NGL_PIPELINE_STATISTICS]);
    NGL_log_callback("VK_RENDERER: %s\n", m_strings[NGL_RENDERER].c_str());
    NGL_log_callback("VK_VERSION: %s\n", m_strings[NGL_VERSION].c_str());
    NGL_log_callback("VK max. aniso: %d\n", integers[NGL_MAX_ANISOTROPY]);
    NGL_log_callback("VK max. 2D texture size: %d\n", integers[NGL_MAX_TEXTURE_SIZE]);
    NGL_log_callback("VK max. cube texture size: %d\n", integers[NGL_MAX_CUBE_TEXTURE_SIZE]);
    NGL_log_callback("VK ETC2 support: %d\n", integers[NGL_TEXTURE_COMPRESSION_ETC2]);
    NGL_log_callback("VK DXT support: %d\n", integers[NGL_TEXTURE_COMPRESSION_DXT]);
    NGL_log_callback("VK ASTC support: %d\n", integers[NGL_TEXTURE_COMPRESSION_ASTC]);
    NGL_log_callback("VK maxMemoryAllocationCount: %u\n", limits.maxMemoryAllocationCount);
    NGL_log_callback("VK maxPushConstantsSize: %u\n", limits.maxPushConstantsSize);
    // The limit is a 64-bit VkDeviceSize. Variadic arguments are not converted to match the
    // format, so it is cast to the type %llu expects; the same holds for the storage buffer line.
    NGL_log_callback("VK minUniformBufferOffsetAlignment: %llu\n",
                     static_cast<unsigned long long>(limits.minUniformBufferOffsetAlignment));
    NGL_log_callback("VK minStorageBufferOffsetAlignment: %llu\n",
                     static_cast<unsigned long long>(limits.minStorageBufferOffsetAlignment));
    NGL_log_callback("VK maxComputeWorkGroupSize: %u, %u, %u\n", limits.maxComputeWorkGroupSize[0],
                     limits.maxComputeWorkGroupSize[1], limits.maxComputeWorkGroupSize[2]);
    NGL_log_callback("VK maxComputeWorkGroupInvocations: %u\n", limits.maxComputeWorkGroupInvocations);
    NGL_log_callback("VK maxComputeSharedMemorySize: %u\n", limits.maxComputeSharedMemorySize);
    NGL_log_callback("VK coherent ubo: %u\n", m_coherent_ubo ? 1u : 0u);
    NGL_log_callback("VK D16 linear filter: %u\n", static_cast<unsigned>(integers[NGL_D16_LINEAR_FILTER]));
    NGL_log_callback("VK D24 linear filter: %u\n", static_cast<unsigned>(integers[NGL_D24_LINEAR_FILTER]));
}

void RegisterVulkanBackend()
{
    // Only hands over the factory; no instance is made until CreateVKContext is called.
    ngl::RegisterBackend(ngl::Backend::vulkan, &CreateVKContext);
}

}  // namespace VULKAN
