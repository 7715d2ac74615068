// A light's shadow map as the scene object creates and animates it: the light it belongs to,
// the mesh filter its culling uses, its size and depth format. The scene owns every shadow map
// and lights that share a name share one; the light keeps a pointer to it. VTRL::LightShadowMap
// (scene5/light_shadow_map.h) extends it with the map's camera, culling, texture and jobs.
// Used on the test thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ngl/ngl_enums.h"

namespace VTRL {

class Scene5ShadowMeshFilter;

class ShadowMap
{
public:
    // The filter is not owned and may be null; it must outlive the map.
    ShadowMap(const std::string& light_name, Scene5ShadowMeshFilter* filter, int32_t size, NGL_format depth_format)
        : m_light_name(light_name), m_filter(filter), m_size(size), m_depth_format(depth_format)
    {
    }
    virtual ~ShadowMap() = default;
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Every frame, with the animation time.
    virtual void Update(uint32_t time_ms) { m_time_ms = time_ms; }

    const std::string& GetLightName() const { return m_light_name; }
    Scene5ShadowMeshFilter* GetFilter() const { return m_filter; }
    // Side in texels.
    int32_t GetSize() const { return m_size; }
    NGL_format GetDepthFormat() const { return m_depth_format; }
    // The animation time of the last Update.
    uint32_t GetTimeMs() const { return m_time_ms; }

    // Set by the scene for a frame in which a visible light uses the map; cleared by rendering.
    bool force_render = false;

private:
    std::string m_light_name;
    Scene5ShadowMeshFilter* m_filter;
    int32_t m_size;
    NGL_format m_depth_format;
    uint32_t m_time_ms = 0;
};

}  // namespace VTRL
