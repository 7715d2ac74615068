// Volumetric light shafts: the shaft volume of a light (the unit cube placed by the light's shaft
// matrix) drawn with a ray-marching fragment shader whose samples a 4 x 4 ordered dither shifts
// per pixel. When the camera's near plane cuts the box, its front faces are clipped away, so the
// cut face (the cap) is drawn as well, from a uniform vertex list through a fixed index buffer.
//
// Created by the scene each time it collects its shaders (the new object replaces the previous
// one) and owned by it; the graphics layer owns the index buffer. Used on the test thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"
#include "scene5/shader_uniforms.h"

namespace QXC {
class Camera;
}

namespace VTRL {

class Light;
class Shapes;

class LightShaftRenderer
{
public:
    // The cap draw's vertex list and index buffer size ("LIGHTSHAFT_MAX_VERTICES").
    static constexpr uint32_t kMaxVertices = 240;
    // The cap is cut this many near distances inside the camera's near plane: a cap on or just
    // past the plane is clipped away by the rasterisers on some frames. The march starts at the
    // eye wherever the cap lies, so only box closer than that goes without a shaft.
    static constexpr float kCapInsetNearDistances = 2.0f;
    // The 4 x 4 ordered-dither thresholds k / 16, row by row.
    static const float kBayerMatrix[16];

    LightShaftRenderer();

    // The Bayer offset for the viewport height, the Bayer text for the back end's origin, the
    // four shaders in the process-wide factory and the cap's index buffer. Whether the index
    // buffer was created.
    bool Init(int32_t width, int32_t height);
    // One light's shaft into the begun job: the cap when the camera's near plane cuts the box
    // (the single dummy vertex while warming up), then the box. The values carry what the scene
    // set for the light ("shadow_map", "lightshaft_parameters", ...); "model" and "vertex_array"
    // are set here.
    void Render(uint32_t job, const QXC::Camera& camera, const Shapes& shapes, const Light& light,
                UniformValues& values);

    // The matrix that places the unit cube of the light's shaft: its volume matrix.
    static const QXC::Matrix4x4& ShaftMatrix(const Light& light);
    // The points where the near plane (inside where plane · (p, 1) >= 0) cuts the edges of the
    // unit cube under the matrix, in edge order, each with w = 1; none when the whole box lies in
    // front of the plane.
    static std::vector<QXC::Vector4> ClipToNearPlane(const QXC::Matrix4x4& shaft_matrix, const QXC::Vector4& plane);
    // The fan of the points sorted by angle around their centroid in the plane: three vertices
    // per point, each with w = 1.
    static std::vector<QXC::Vector4> TriangulateCap(const std::vector<QXC::Vector4>& points, const QXC::Vector3& normal);
    // (4 - ((height / 2) mod 4)) mod 4, times 16.
    static int32_t BayerOffset(int32_t height);
    // The 16 thresholds for the origin (the flipped variant at the offset for origin 2), in
    // fixed notation with ten decimals, separated by ", ".
    static std::string BayerText(int32_t origin, int32_t offset);

    void SetWarmUp(bool warm_up) { m_warm_up = warm_up; }
    bool IsWarmUp() const { return m_warm_up; }

    uint32_t GetSliceShader() const { return m_slice_shader; }
    uint32_t GetSliceBoxShader() const { return m_slice_box_shader; }
    uint32_t GetConeShader() const { return m_cone_shader; }
    uint32_t GetBoxShader() const { return m_box_shader; }
    uint32_t GetIndexBuffer() const { return m_index_buffer; }
    int32_t GetBayerOffset() const { return m_bayer_offset; }
    const std::string& GetBayerText() const { return m_bayer_text; }
    // The last Render's cap list with its terminator; empty when no cap was drawn.
    const std::vector<QXC::Vector4>& GetCapVertices() const { return m_cap; }

private:
    uint32_t m_slice_shader = 0;
    uint32_t m_slice_box_shader = 0;
    uint32_t m_cone_shader = 0;
    uint32_t m_box_shader = 0;
    uint32_t m_index_buffer = 0;
    int32_t m_bayer_offset = 0;
    std::string m_bayer_text;
    std::vector<QXC::Vector4> m_cap;
    // What "vertex_array" reads: always the whole declared array, zero past the terminator.
    std::array<float, kMaxVertices * 4> m_vertex_array{};
    QXC::Matrix4x4 m_identity;
    QXC::Matrix4x4 m_model;
    bool m_warm_up = false;
};

}  // namespace VTRL
