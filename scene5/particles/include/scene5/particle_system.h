// The scene's particle system: owns the emitter list (emitters themselves belong to the scene
// tree), the shared colour and normal textures, the two particle shaders and the batch geometry
// of 61 quads. Render gathers the live particles of every emitter, sorts them back to front and
// draws them in batches of 61 records through per-draw uniform data; the gather list, the sort
// buffer and the records are sized at set-up. Also saves and restores the particle state files.
// Used on the test thread that owns the graphics context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qxc/camera.h"

namespace QXC {
class Mesh;
class Node;
class Object;
class SceneHandler;
class Texture;
}  // namespace QXC

namespace VTRL {

class Mesh3;
class ParticleEmitter;
class ShaderFactory;
struct Particle;

// One particle of a batch, four float4: position, (size, rotation in radians, opacity x base
// opacity), UV rectangle, (additive factor, roundness, shade factor).
struct ParticleBatchRecord
{
    float position[3];
    float unused0;
    float size;
    float rotation;
    float opacity;
    float unused1;
    float uv_rectangle[4];
    float additive_factor;
    float roundness;
    float shade_factor;
    float unused3;
};
static_assert(sizeof(ParticleBatchRecord) == 64);

// A particle of the last render with its emitter, in drawing order.
struct GatheredParticle
{
    Particle* particle = nullptr;
    const ParticleEmitter* emitter = nullptr;
};

// Greater sort depth first.
bool CompareParticleDepth(const Particle* a, const Particle* b);

class ParticleSystem
{
public:
    static constexpr uint32_t kBatchSize = 61;
    static constexpr uint32_t kRecordFloat4s = 4;
    static constexpr uint32_t kBatchAuxBytes = 192;

    ParticleSystem();
    // Frees the mesh node, the batch geometry and the textures; emitters still attached are
    // detached first.
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A new emitter with the next id, appended to the list; the caller (the scene tree) owns it.
    ParticleEmitter* CreateEmitter(const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    // Logs the batch layout, builds and uploads "particle_shape", creates "particle_mesh",
    // registers the shaders, loads the textures and sizes the batch records.
    void Init(QXC::SceneHandler* scene);
    // Registers "particle.shader" and "particle_wireframe.shader" and keeps their codes; also the
    // step the scene's shader reload runs with a new factory.
    void RegisterShaders(ShaderFactory& factory);
    // Loads the shared textures named by the last emitter read.
    void LoadTextures();
    // Total capacity = sum of max counts; the gather list and sort buffer grow to it.
    void AllocateGatherList();
    // Saves the listed save times reached by this update, then updates every emitter.
    void Update(int32_t time_ms, const std::vector<int32_t>& save_times);
    // Draws the live particles into the job, back to front.
    void Render(uint32_t job, uint32_t depth_texture, const QXC::Camera& camera);
    // One draw of an empty batch, so that the renderer is built before measurement.
    void WarmUp(uint32_t job, uint32_t depth_texture, const QXC::Camera& camera);
    // Clears every emitter's link to this system.
    void DetachEmitters();
    // Removes every entry of the emitter from the list.
    void RemoveEmitter(ParticleEmitter* emitter);

    // "particle_state_" + time padded to 6 digits + ".bin".
    static std::string StateFileName(int32_t time_ms);
    // Writes the state file of the time into the write folder.
    void SaveState(int32_t time_ms);
    // Reads the state file of the time; only a file that passes every check is applied.
    void RestoreState(int32_t time_ms);

    QXC::SceneHandler* GetScene() const { return m_scene; }
    int32_t GetEmitterCount() const { return static_cast<int32_t>(m_emitters.size()); }
    const std::vector<ParticleEmitter*>& GetEmitters() const { return m_emitters; }
    uint32_t GetTotalCapacity() const { return m_total_capacity; }
    uint32_t GetGatheredCount() const { return m_gathered_count; }
    const std::vector<GatheredParticle>& GetGatherList() const { return m_gather_list; }
    bool RestoreSucceeded() const { return m_restore_succeeded; }
    int32_t GetLastUpdateTime() const { return m_last_update_time; }
    uint32_t GetParticleShader() const { return m_shader; }
    uint32_t GetWireframeShader() const { return m_wireframe_shader; }
    const Mesh3* GetBatchGeometry() const { return m_shape.get(); }
    const QXC::Mesh* GetMeshNode() const { return m_mesh.get(); }
    uint32_t GetColorTextureId() const;
    uint32_t GetNormalTextureId() const;
    void SetWireframe(bool on) { m_wireframe = on; }

    // Shared by every emitter: the last emitter read decides.
    std::string color_texture_name;
    std::string normal_texture_name;

private:
    struct OwnedTexture
    {
        QXC::Texture* texture = nullptr;
        void Reset();
        ~OwnedTexture() { Reset(); }
    };

    bool CanDraw(uint32_t shader) const;
    void Gather(const QXC::Camera& camera);
    void SortGathered();
    void DrawBatch(uint32_t job, uint32_t shader, uint32_t count, const void** values);

    QXC::SceneHandler* m_scene = nullptr;
    uint32_t m_total_capacity = 0;
    std::unique_ptr<QXC::Mesh> m_mesh;
    std::unique_ptr<Mesh3> m_shape;
    uint32_t m_shader = 0;
    uint32_t m_wireframe_shader = 0;
    OwnedTexture m_color_texture;
    OwnedTexture m_normal_texture;
    std::vector<ParticleEmitter*> m_emitters;
    uint32_t m_created_count = 0;
    std::vector<GatheredParticle> m_gather_list;
    std::vector<GatheredParticle> m_sort_buffer;
    std::vector<ParticleBatchRecord> m_records;
    bool m_wireframe = false;
    uint32_t m_gathered_count = 0;
    bool m_restore_succeeded = false;
    int32_t m_last_update_time = 0;
};

// The particle part of the scene's initialisation: "Init Particle Systems...", Init, Init of
// every emitter child of every actor, the gather list and "Particle Emitter Count: %d".
void InitParticleSystem(ParticleSystem& system, QXC::SceneHandler& scene);

}  // namespace VTRL
