/*
 * Keeps the list of emitters, advances them and draws their live particles as one sorted set of
 * quads. Render gathers the particles, sorts them by depth, copies them into a fixed array of
 * records and issues one draw per full array. The list holds plain pointers without owning them,
 * so an emitter and its system have to tell each other when one goes away. Drawing needs Init and
 * both textures, and gathering needs AllocateGatherList after the emitters' maximum counts are
 * known; InitParticleSystem runs these steps in that order.
 */
#include "scene5/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/image.h"
#include "qxc/mesh.h"
#include "qxc/mesh_factory.h"
#include "qxc/scene_handler.h"
#include "qxc/texture.h"
#include "scene5/mesh3.h"
#include "scene5/particle_emitter.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"

namespace VTRL {

namespace {

constexpr float kPi = 3.1415925f;
// Also the width of the first merge pass in SortGathered, so both stages have to use the same
// value.
constexpr uint32_t kInsertionSortLimit = 32;
constexpr float kLightPosition[4] = {50.0f, 1.5f, 0.0f, 1.0f};

// The result is used directly as an index into the uniform values, so the name must be one that
// the slot table contains.
size_t Slot(const char* uniform)
{
    return static_cast<size_t>(FindUniformSlot(uniform));
}

// Hands the batch size and record size to the shader as defines, so its array follows the C++
// constants when they change.
ShaderDescriptor ParticleShader(const char* file)
{
    ShaderDescriptor descriptor(file, file);
    descriptor.AddDefine("PARTICLE_BATCH")
        .AddDefine("PARTICLE_UPLOAD_POOL_SIZE", static_cast<int>(ParticleSystem::kBatchSize))
        .AddDefine("PARTICLE_UPLOAD_STRUCT_SIZE", static_cast<int>(ParticleSystem::kRecordFloat4s));
    return descriptor;
}

// The 61 quads of the batch geometry; quad i is placed at record i by the vertex shader.
void BuildBatchQuads(QXC::Mesh3& shape)
{
    // Appends to the shape, which has to be empty at the start, or vertex numbers and quads no
    // longer agree.
    for (uint32_t i = 0; i < ParticleSystem::kBatchSize; ++i) {
        shape.positions.insert(shape.positions.end(),
                               {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}});
        shape.texCoords[0].insert(shape.texCoords[0].end(), {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}});
        shape.texCoords[1].insert(shape.texCoords[1].end(),
                                  {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}});
        // Quad 2 starts at vertex 8 and gives the triangles 8, 9, 10 and 8, 10, 11. The last quad
        // ends at vertex 243, well inside 16 bits.
        const auto b = static_cast<uint16_t>(4 * i);
        shape.indexBuffers[0].insert(shape.indexBuffers[0].end(),
                                     {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                      static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
    }
}

// index_count is set only after both uploads have succeeded.
bool UploadBatchQuads(Mesh3& shape)
{
    if (!shape.UploadVertexBuffer(Mesh3::kPosition | Mesh3::kTexCoord0 | Mesh3::kTexCoord1, shape.vertex_buffer))
        return false;
    shape.shadow_vertex_buffer = shape.vertex_buffer;
    const std::vector<uint16_t>& indices = shape.indexBuffers[0];
    if (!::GenIndexBuffer(shape.index_buffer, NGL_R16_UINT, static_cast<uint32_t>(indices.size()), indices.data())) {
        SceneLog("Couldn't upload index buffer of \"%s\"", shape.name.c_str());
        return false;
    }
    shape.index_count = static_cast<uint32_t>(indices.size());
    return true;
}

}  // namespace

// Puts the larger depth first, so distant particles are drawn before near ones. The strict
// comparison makes equal depths unordered, which the stable sort needs.
bool CompareParticleDepth(const Particle* a, const Particle* b)
{
    return a->sort_depth > b->sort_depth;
}

void ParticleSystem::OwnedTexture::Reset()
{
    if (!texture)
        return;
    // The image pointer has to be read before the texture that holds it is deleted. Clearing the
    // texture pointer makes a second call do nothing.
    QXC::Image* image = texture->image;
    delete texture;
    delete image;
    texture = nullptr;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // Emitters can outlive the system and would otherwise call RemoveEmitter on a destroyed
    // object.
    DetachEmitters();
}

ParticleEmitter* ParticleSystem::CreateEmitter(const std::string& name, QXC::Node* parent, QXC::Object* user_data)
{
    auto* emitter = new ParticleEmitter(this, name, parent, user_data);
    // Ids come from a running counter and are not reused: with three emitters created and one
    // removed, the next gets id 3.
    emitter->SetId(m_created_count++);
    m_emitters.push_back(emitter);
    return emitter;
}

// Called from the emitter's destructor. The others keep their order, on which the blocks of a
// state file depend; an unknown pointer changes nothing.
void ParticleSystem::RemoveEmitter(ParticleEmitter* emitter)
{
    m_emitters.erase(std::remove(m_emitters.begin(), m_emitters.end(), emitter), m_emitters.end());
}

void ParticleSystem::DetachEmitters()
{
    for (ParticleEmitter* emitter : m_emitters)
        emitter->DetachFromSystem();
    m_emitters.clear();
}

void ParticleSystem::Init(QXC::SceneHandler* scene)
{
    // Stored before anything else, because LoadTextures and the emitters' own Init reach the scene
    // through it. With a null scene the sizes are logged and CanDraw stays false.
    m_scene = scene;
    SceneLog("Particle struct size: %d * float4", static_cast<int>(kRecordFloat4s));
    SceneLog("Particle batch size: %d", static_cast<int>(kBatchSize));
    SceneLog("Particle batch aux bytes: %d", static_cast<int>(kBatchAuxBytes));
    SceneLog("Particle batch unused bytes: %d",
             static_cast<int>(4096 - kBatchAuxBytes - kBatchSize * sizeof(ParticleBatchRecord)));
    if (!scene)
        return;

    QXC::Mesh3Factory* geometry_factory = scene->GetMesh3Factory();
    QXC::Mesh3* created = geometry_factory ? geometry_factory->Create("particle_shape") : nullptr;
    // The factory returns the base type. An object of another type is deleted here, as nobody else
    // would own it.
    auto* shape = dynamic_cast<Mesh3*>(created);
    if (!shape) {
        delete created;
        SceneLog("Couldn't create Mesh3: \"particle_shape\"");
        return;
    }
    m_shape.reset(shape);
    BuildBatchQuads(*m_shape);
    UploadBatchQuads(*m_shape);

    QXC::MeshFactory* mesh_factory = scene->GetMeshFactory();
    m_mesh.reset(mesh_factory ? mesh_factory->Create("particle_mesh", nullptr, nullptr) : nullptr);
    if (!m_mesh) {
        SceneLog("Couldn't create Mesh: \"particle_mesh\"");
        return;
    }
    // The mesh gets a plain pointer to the shape that m_shape owns, so the shape must live as long
    // as the mesh uses it.
    m_mesh->geometry = m_shape.get();
    m_mesh->geometryLevels[0] = m_shape.get();
    m_mesh->visible = false;
    m_mesh->CalculateStaticAABB();

    if (ShaderFactory* factory = ShaderFactory::GetInstance())
        RegisterShaders(*factory);
    LoadTextures();
    // Done last: an early return above leaves the records at their former size, and on a first
    // Init that is empty, which CanDraw refuses.
    m_records.assign(kBatchSize, ParticleBatchRecord{});
}

void ParticleSystem::RegisterShaders(ShaderFactory& factory)
{
    m_shader = factory.AddDescriptor(ParticleShader("particle.shader"));
    m_wireframe_shader = factory.AddDescriptor(ParticleShader("particle_wireframe.shader"));
}

// Both names are needed. If one is empty, the textures already loaded stay; once past that check
// the old ones are released, and a failed load leaves a gap that stops drawing.
void ParticleSystem::LoadTextures()
{
    if (!m_scene)
        return;
    if (color_texture_name.empty())
        SceneLog("No color texture specified");
    if (normal_texture_name.empty())
        SceneLog("No normal texture specified");
    if (color_texture_name.empty() || normal_texture_name.empty())
        return;
    m_color_texture.Reset();
    m_normal_texture.Reset();
    QXC::TextureFactory* factory = m_scene->GetTextureFactory();
    if (!factory)
        return;
    // The image folder ends with its separator.
    const std::string folder = m_scene->GetImageFolder();
    m_color_texture.texture = factory->CreateAndSetup(2, folder + color_texture_name, 0);
    if (!m_color_texture.texture) {
        SceneLog("Couldn't load color texture: %s", color_texture_name.c_str());
        return;
    }
    m_normal_texture.texture = factory->CreateAndSetup(2, folder + normal_texture_name, 0);
    if (!m_normal_texture.texture)
        SceneLog("Couldn't load normal texture: %s", normal_texture_name.c_str());
}

uint32_t ParticleSystem::GetColorTextureId() const
{
    return m_color_texture.texture ? m_color_texture.texture->GetId() : 0;
}

uint32_t ParticleSystem::GetNormalTextureId() const
{
    return m_normal_texture.texture ? m_normal_texture.texture->GetId() : 0;
}

// Sizes both lists for the worst case, so Gather and SortGathered allocate nothing per frame.
// Emitters of 1000 and 500 need 1500 entries. The lists grow but do not shrink, and a raised
// maximum count needs another call.
void ParticleSystem::AllocateGatherList()
{
    m_total_capacity = 0;
    for (const ParticleEmitter* emitter : m_emitters)
        m_total_capacity += emitter->GetMaxParticleCount();
    if (m_gather_list.size() < m_total_capacity) {
        m_gather_list.resize(m_total_capacity);
        m_sort_buffer.resize(m_total_capacity);
    }
}

void ParticleSystem::Update(int32_t time_ms, const std::vector<int32_t>& save_times)
{
    for (int32_t save_time : save_times) {
        // The window excludes the last time and includes the new one: going from 1000 to 1016
        // saves for 1010 or 1016 but not for 1000. Saving comes before the emitters move, so the
        // file holds the state of the previous update under the requested time.
        if (save_time >= 0 && save_time > m_last_update_time && save_time <= time_ms)
            SaveState(save_time);
    }
    for (ParticleEmitter* emitter : m_emitters)
        emitter->Update(time_ms);
    m_last_update_time = time_ms;
}

// Covers the pointers that Render, WarmUp and DrawBatch use without testing them again.
bool ParticleSystem::CanDraw(uint32_t shader) const
{
    return m_scene && m_shape && m_mesh && m_color_texture.texture && m_normal_texture.texture && shader != 0 &&
           m_records.size() == kBatchSize;
}

void ParticleSystem::Gather(const QXC::Camera& camera)
{
    const QXC::Matrix4x4& view = camera.view;
    // The negated third column of the view matrix is the viewing direction in world space. The
    // camera's position is left out, since it would shift the depths equally and not change their
    // order.
    QXC::Vector3 axis = -QXC::Vector3(view[2], view[6], view[10]);
    axis.Normalize();
    m_gathered_count = 0;
    const size_t capacity = m_gather_list.size();
    for (ParticleEmitter* emitter : m_emitters) {
        const uint32_t max_count = emitter->GetMaxParticleCount();
        std::vector<Particle>& particles = emitter->GetParticles();
        for (uint32_t k = 0; k < emitter->GetRingLength() && max_count > 0; ++k) {
            // Particles beyond the list's capacity are not drawn in this frame.
            if (m_gathered_count >= capacity)
                return;
            // The ring can hold dead slots between live ones, so each slot is tested.
            const uint32_t slot = (emitter->GetRingStart() + k) % max_count;
            if (!emitter->IsAlive(slot) || slot >= particles.size())
                continue;
            Particle& particle = particles[slot];
            particle.sort_depth = particle.position.dot(axis);
            // These pointers lead into the emitter's storage and last only until it is resized.
            // The emitter goes along because Render needs its shading factors.
            m_gather_list[m_gathered_count++] = {&particle, emitter};
        }
    }
}

// Stable merge sort through the preallocated buffer; insertion sort for short runs.
void ParticleSystem::SortGathered()
{
    const uint32_t n = m_gathered_count;
    GatheredParticle* a = m_gather_list.data();
    auto before = [](const GatheredParticle& x, const GatheredParticle& y) {
        return CompareParticleDepth(x.particle, y.particle);
    };
    // Sorts runs of 32 in place; 100 particles make three full runs and one of 4.
    for (uint32_t run = 0; run < n; run += kInsertionSortLimit) {
        const uint32_t end = std::min(n, run + kInsertionSortLimit);
        for (uint32_t i = run + 1; i < end; ++i) {
            const GatheredParticle value = a[i];
            uint32_t j = i;
            for (; j > run && before(value, a[j - 1]); --j)
                a[j] = a[j - 1];
            a[j] = value;
        }
    }
    GatheredParticle* from = a;
    GatheredParticle* to = m_sort_buffer.data();
    for (uint32_t width = kInsertionSortLimit; width < n; width *= 2) {
        for (uint32_t left = 0; left < n; left += 2 * width) {
            const uint32_t middle = std::min(n, left + width), right = std::min(n, left + 2 * width);
            uint32_t i = left, j = middle, k = left;
            // The right run is taken only when it is strictly farther, so ties keep their gathered
            // order and do not swap places between frames.
            while (i < middle && j < right)
                to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < middle)
                to[k++] = from[i++];
            while (j < right)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result is in the buffer: 50 particles take one pass and
    // are copied back, while 100 take two and already end in the list.
    if (from != a)
        std::copy(from, from + n, a);
}

void ParticleSystem::DrawBatch(uint32_t job, uint32_t shader, uint32_t count, const void** values)
{
    const int32_t size = static_cast<int32_t>(count);
    // The slot points at a local variable and is stale after this call, so each draw has to set it
    // again. The count reaches the shader only through this value; Draw itself is not given one.
    values[Slot("particle_upload_size")] = &size;
    ::Draw(job, NGL_TRIANGLES, shader, 1, &m_shape->vertex_buffer, m_shape->index_buffer, NGL_CULL_BACK, values);
}

void ParticleSystem::Render(uint32_t job, uint32_t depth_texture, const QXC::Camera& camera)
{
    const uint32_t shader = m_wireframe ? m_wireframe_shader : m_shader;
    if (!CanDraw(shader))
        return;
    Gather(camera);
    SortGathered();

    // The uniform table stores addresses and not values, so these locals must live until the last
    // draw below.
    const uint32_t color = GetColorTextureId();
    const uint32_t normal = GetNormalTextureId();
    UniformValues values{};
    values[Slot("depth_parameters")] = &camera.depthA;
    values[Slot("mv")] = camera.view.m;
    values[Slot("mvp")] = camera.viewProjection.m;
    values[Slot("color_texture")] = &color;
    values[Slot("normal_texture")] = &normal;
    values[Slot("light_pos")] = kLightPosition;
    values[Slot("gbuffer_depth_texture")] = &depth_texture;
    values[Slot("particle_upload_pool")] = m_records.data();

    uint32_t filled = 0;
    for (uint32_t i = 0; i < m_gathered_count; ++i) {
        const Particle& p = *m_gather_list[i].particle;
        const ParticleEmitter& e = *m_gather_list[i].emitter;
        ParticleBatchRecord& r = m_records[filled++];
        r.position[0] = p.position.x;
        r.position[1] = p.position.y;
        r.position[2] = p.position.z;
        r.size = p.size;
        // Degrees to radians, so 90 becomes about 1.571.
        r.rotation = p.rotation / 180.0f * kPi;
        r.opacity = p.opacity * e.base_opacity;
        r.uv_rectangle[0] = p.uv_rectangle.x;
        r.uv_rectangle[1] = p.uv_rectangle.y;
        r.uv_rectangle[2] = p.uv_rectangle.z;
        r.uv_rectangle[3] = p.uv_rectangle.w;
        r.additive_factor = e.additive_factor;
        r.roundness = e.roundness;
        r.shade_factor = e.shade_factor;
        // Draws when the array is full or the particles run out: 150 particles give batches of 61,
        // 61 and 28, in sorted order. With nothing gathered there is no draw.
        if (filled == kBatchSize || i + 1 == m_gathered_count) {
            DrawBatch(job, shader, filled, values.data());
            filled = 0;
        }
    }
}

// Issues one draw with a particle count of 0 and the uniforms that Render sets, using the normal
// shader even in wireframe mode. A uniform added to Render belongs here too.
void ParticleSystem::WarmUp(uint32_t job, uint32_t depth_texture, const QXC::Camera& camera)
{
    m_gathered_count = 0;
    if (!CanDraw(m_shader))
        return;
    // Clears what the last Render left, so the draw gets zeroed records.
    std::fill(m_records.begin(), m_records.end(), ParticleBatchRecord{});
    const uint32_t color = GetColorTextureId();
    const uint32_t normal = GetNormalTextureId();
    UniformValues values{};
    values[Slot("depth_parameters")] = &camera.depthA;
    values[Slot("mv")] = camera.view.m;
    values[Slot("mvp")] = camera.viewProjection.m;
    values[Slot("color_texture")] = &color;
    values[Slot("normal_texture")] = &normal;
    values[Slot("light_pos")] = kLightPosition;
    values[Slot("gbuffer_depth_texture")] = &depth_texture;
    values[Slot("particle_upload_pool")] = m_records.data();
    DrawBatch(job, m_shader, 0, values.data());
}

void InitParticleSystem(ParticleSystem& system, QXC::SceneHandler& scene)
{
    SceneLog("Init Particle Systems...");
    // Has to come first, because the emitters read their rate tracks through the system's scene.
    system.Init(&scene);
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->emitters) {
            // An actor's list may contain other kinds of node, which are passed over. Emitters are
            // reached through the actors and not through the system's list.
            if (auto* emitter = dynamic_cast<ParticleEmitter*>(node))
                emitter->Init();
        }
    }
    // Comes after the emitters' Init, so the lists are sized for the storage they have just set
    // up.
    system.AllocateGatherList();
    SceneLog("Particle Emitter Count: %d", system.GetEmitterCount());
}

}  // namespace VTRL
