/*
 * Draws a light's shaft volume as a box, plus a cap that closes the hole where the camera's near
 * plane cuts into it. Init must run first: it bakes the dither pattern into the shader defines and
 * builds the index buffer for the cap. Render then cuts the box's edges with a shifted near plane,
 * sorts the crossing points into a triangle fan and hands the fan to the shader as a uniform
 * array, not a vertex buffer. The caller's value list is filled with pointers to this object's
 * members, so they must stay alive while that list is used.
 */
#include "scene5/light_shaft_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/shapes.h"
#include "scene5/light.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"

namespace VTRL {

namespace {

// Below this distance from the centroid a cap point has no usable direction, so its offset is not
// divided by its length.
constexpr float kAxisEpsilon = 1e-7f;
constexpr int kNearPlane = 5;

float Dot(const QXC::Vector3& a, const QXC::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

QXC::Vector3 Cross(const QXC::Vector3& a, const QXC::Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged instead of being divided by zero.
QXC::Vector3 Normalized(const QXC::Vector3& v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? v / length : v;
}

float Component(const QXC::Vector3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void SetComponent(QXC::Vector3& v, int i, float value)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

struct CapPoint
{
    QXC::Vector3 position;
    float angle = 0.0f;
};

bool CompareCapAngle(const CapPoint& a, const CapPoint& b)
{
    return a.angle < b.angle;
}

// Yields 0 when there is no shader factory; Init does not check for this.
uint32_t Register(const ShaderDescriptor& descriptor)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    return factory ? factory->AddDescriptor(descriptor) : 0;
}

}  // namespace

const float LightShaftRenderer::kBayerMatrix[16] = {
    0.0f,    0.5f,    0.125f,  0.625f,  0.75f,   0.25f,   0.875f,  0.375f,
    0.1875f, 0.6875f, 0.0625f, 0.5625f, 0.9375f, 0.4375f, 0.8125f, 0.3125f,
};

LightShaftRenderer::LightShaftRenderer()
{
    m_cap.reserve(kMaxVertices);
}

// Gives 0, 16, 32 or 48, one step of 16 per pattern variant. Height 1080 gives 540 % 4 = 0 and so
// 0; height 1050 gives 525 % 4 = 1 and so 48.
int32_t LightShaftRenderer::BayerOffset(int32_t height)
{
    return ((4 - ((height / 2) % 4)) % 4) * 16;
}

std::string LightShaftRenderer::BayerText(int32_t origin, int32_t offset)
{
    // Origin 2 flips the image vertically: variant k mirrors the columns and rotates them left
    // by k, so that the pattern stays on the same pixels whatever the height's remainder.
    const int variant = std::clamp(offset / 16, 0, 3);
    std::string text;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // With variant 3 the source columns run 0, 3, 2, 1; with variant 0 they run 3, 2, 1,
            // 0. For another origin the offset has no effect.
            const float value = origin == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP
                                    ? kBayerMatrix[r * 4 + (3 - ((c + variant) % 4))]
                                    : kBayerMatrix[r * 4 + c];
            char number[32];
            // The fixed format always writes a decimal point, so 0 becomes 0.0000000000 and the
            // define's text reads as floating-point values.
            std::snprintf(number, sizeof number, "%.10f", static_cast<double>(value));
            if (!text.empty())
                text += ", ";
            text += number;
        }
    }
    return text;
}

bool LightShaftRenderer::Init(int32_t /*width*/, int32_t height)
{
    // The offset comes before the text, and the text before the descriptors that embed it. The
    // pattern is therefore fixed for the height given here.
    m_bayer_offset = BayerOffset(height);
    m_bayer_text = BayerText(::GetInteger(NGL_ORIGIN), m_bayer_offset);

    const int max_vertices = static_cast<int>(kMaxVertices);
    m_slice_shader = Register(ShaderDescriptor("slice.vert", "lightshaft.frag")
                                  .AddDefine("BAYER_ARRAY", m_bayer_text)
                                  .AddDefine("LIGHTSHAFT_MAX_VERTICES", max_vertices));
    m_slice_box_shader = Register(ShaderDescriptor("slice.vert", "lightshaft.frag")
                                      .AddDefine("BAYER_ARRAY", m_bayer_text)
                                      .AddDefine("LIGHTSHAFT_MAX_VERTICES", max_vertices)
                                      .AddDefine("IS_BOX"));
    m_cone_shader = Register(ShaderDescriptor("cone.vert", "lightshaft.frag").AddDefine("BAYER_ARRAY", m_bayer_text));
    m_box_shader = Register(
        ShaderDescriptor("box.vert", "lightshaft.frag").AddDefine("BAYER_ARRAY", m_bayer_text).AddDefine("IS_BOX"));

    // Reversed winding: the fan is built counter-clockwise as seen from inside the box.
    std::vector<uint32_t> indices;
    indices.reserve(kMaxVertices);
    for (uint32_t t = 0; t < kMaxVertices / 3; ++t) {
        // Triangle 0 becomes 0, 2, 1 and triangle 1 becomes 3, 5, 4.
        indices.push_back(3 * t);
        indices.push_back(3 * t + 2);
        indices.push_back(3 * t + 1);
    }
    // The result reports the index buffer alone, not the shader registrations.
    return ::GenIndexBuffer(m_index_buffer, NGL_R32_UINT, kMaxVertices, indices.data());
}

const QXC::Matrix4x4& LightShaftRenderer::ShaftMatrix(const Light& light)
{
    return light.volume_matrix;
}

// Returns the points where the transformed cube's edges cross the plane, in edge order rather than
// around the outline; TriangulateCap does the sorting. The result is empty when the box lies
// wholly on either side.
std::vector<QXC::Vector4> LightShaftRenderer::ClipToNearPlane(const QXC::Matrix4x4& shaft_matrix,
                                                              const QXC::Vector4& plane)
{
    std::vector<QXC::Vector3> positions;
    std::vector<QXC::Vector2> unused;
    std::vector<uint16_t> triangles;
    std::vector<uint16_t> edges;
    QXC::CreateCube(positions, unused, triangles, &edges);

    std::vector<QXC::Vector3> corners;
    std::vector<float> distances;
    for (const QXC::Vector3& position : positions) {
        const QXC::Vector4 p = shaft_matrix * QXC::Vector4(position, 1.0f);
        // The divide allows for a projective shaft matrix; a w of 0 leaves the point undivided.
        const QXC::Vector3 corner = p.w != 0.0f ? QXC::Vector3(p.x / p.w, p.y / p.w, p.z / p.w)
                                                : QXC::Vector3(p.x, p.y, p.z);
        corners.push_back(corner);
        distances.push_back(plane.x * corner.x + plane.y * corner.y + plane.z * corner.z + plane.w);
    }
    std::vector<QXC::Vector4> points;
    // Skips a box wholly on the positive side. One wholly on the other side passes this test but
    // finds no crossing below.
    if (distances.empty() || *std::min_element(distances.begin(), distances.end()) > 0.0f)
        return points;
    // The edge list is flat, two corner indices per edge.
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        const float da = distances[edges[e]];
        const float db = distances[edges[e + 1]];
        // A corner exactly on the plane counts as not positive. Its edges towards the positive
        // side then each yield that same corner, so duplicates can occur.
        if ((da > 0.0f) == (db > 0.0f))
            continue;
        // The signs differ, so the divisor cannot be 0. Distances 1 and -3 give t = 0.25, a
        // quarter of the way from the first corner.
        const float t = da / (da - db);
        const QXC::Vector3 p = corners[edges[e]] + (corners[edges[e + 1]] - corners[edges[e]]) * t;
        points.emplace_back(p, 1.0f);
    }
    return points;
}

// Turns n points into 3n vertices by ordering them by angle around their centroid, which lies
// inside the outline because a plane cuts a box in a convex polygon.
std::vector<QXC::Vector4> LightShaftRenderer::TriangulateCap(const std::vector<QXC::Vector4>& points,
                                                             const QXC::Vector3& normal)
{
    std::vector<QXC::Vector4> fan;
    if (points.empty())
        return fan;
    QXC::Vector3 centroid;
    for (const QXC::Vector4& p : points)
        centroid += QXC::Vector3(p.x, p.y, p.z);
    centroid = centroid / static_cast<float>(points.size());

    // Two axes in the plane from the normal's largest component.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Starting from the largest component keeps u from being zero for any non-zero normal. Ties
    // still pick an axis: equal x and y above z choose y.
    const int i = (ax > ay && ax > az) ? 0 : ((ay >= ax && ay > az) ? 1 : 2);
    QXC::Vector3 u;
    // Swapping two components and negating one makes u perpendicular to the normal. For the normal
    // (0, 0, 1), u is (-1, 0, 0) and v is (0, 1, 0).
    SetComponent(u, i, Component(normal, (i + 1) % 3));
    SetComponent(u, (i + 1) % 3, -Component(normal, i));
    SetComponent(u, (i + 2) % 3, 0.0f);
    u = Normalized(u);
    const QXC::Vector3 v = Normalized(Cross(u, normal));

    std::vector<CapPoint> sorted;
    for (const QXC::Vector4& p : points) {
        const QXC::Vector3 position(p.x, p.y, p.z);
        const QXC::Vector3 d = position - centroid;
        float x = Dot(v, d);
        float y = Dot(u, d);
        const float length = std::sqrt(x * x + y * y);
        if (length > kAxisEpsilon) {
            x /= length;
            y /= length;
        }
        sorted.push_back({position, std::atan2(y, x)});
    }
    // Duplicate points have equal angles, so they end up side by side and add just a triangle
    // without area.
    std::stable_sort(sorted.begin(), sorted.end(), CompareCapAngle);

    const size_t n = sorted.size();
    for (size_t j = 0; j < n; ++j) {
        fan.emplace_back(sorted[j].position, 1.0f);
        // The modulo joins the last point to the first and closes the outline.
        fan.emplace_back(sorted[(j + 1) % n].position, 1.0f);
        fan.emplace_back(centroid, 1.0f);
    }
    return fan;
}

void LightShaftRenderer::Render(uint32_t job, const QXC::Camera& camera, const Shapes& shapes, const Light& light,
                                UniformValues& values)
{
    // The slots are looked up once, on the first call, and kept for all renderers.
    static const int32_t kModel = FindUniformSlot("model");
    static const int32_t kVertexArray = FindUniformSlot("vertex_array");

    m_cap.clear();
    const QXC::Matrix4x4& shaft = ShaftMatrix(light);
    QXC::Vector4 plane = camera.planes[kNearPlane];
    // Moves the cutting plane along its normal by a multiple of the near distance, so the cap does
    // not lie exactly on the near plane.
    plane.w -= kCapInsetNearDistances * camera.nearZ;
    const std::vector<QXC::Vector4> points = ClipToNearPlane(shaft, plane);
    if (!points.empty())
        m_cap = TriangulateCap(points, QXC::Vector3(plane.x, plane.y, plane.z));
    // The warm-up builds the cap's pipeline whatever the camera sees.
    if (m_warm_up)
        m_cap.assign(1, QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));

    if (!m_cap.empty()) {
        // Keeps one place free for the end marker, so the copy below stays within the array.
        if (m_cap.size() >= kMaxVertices)
            m_cap.resize(kMaxVertices - 1);
        // The marker's w of 0 sets it apart from the cap's vertices, whose w is 1.
        m_cap.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        // Clears what a larger cap left behind from an earlier call.
        m_vertex_array.fill(0.0f);
        for (size_t k = 0; k < m_cap.size(); ++k) {
            m_vertex_array[k * 4 + 0] = m_cap[k].x;
            m_vertex_array[k * 4 + 1] = m_cap[k].y;
            m_vertex_array[k * 4 + 2] = m_cap[k].z;
            m_vertex_array[k * 4 + 3] = m_cap[k].w;
        }
        // The cap's points are already in the space the shaft matrix leads to, so they need no
        // further transform.
        values[static_cast<size_t>(kModel)] = &m_identity;
        values[static_cast<size_t>(kVertexArray)] = m_vertex_array.data();
        ::Draw(job, NGL_TRIANGLES, m_slice_box_shader, 0, nullptr, m_index_buffer, NGL_CULL_BACK, values.data());
    }

    // The copy gives the value list an address in this object rather than in the light. The model
    // slot is set again because the cap's draw left the identity there.
    m_model = shaft;
    values[static_cast<size_t>(kModel)] = &m_model;
    ::Draw(job, NGL_TRIANGLES, m_box_shader, 1, &shapes.cube.vertex_buffer, shapes.cube.index_buffer, NGL_CULL_BACK,
           values.data());
}

}  // namespace VTRL
