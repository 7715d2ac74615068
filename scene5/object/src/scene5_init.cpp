// Scene5::Init: the loaded scene becomes a renderable one.
#include <set>
#include <vector>
#include <string>

#include "gbuffer_stage.h"
#include "lighting_stage.h"
#include "ngl/ngl_table.h"
#include "post_chain.h"
#include "qxc/actor.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/mesh.h"
#include "qxc/texture.h"
#include "qxc/xroom.h"
#include "scene5/debug_mip_texture.h"
#include "scene5/frustum_cull.h"
#include "scene5/hdr_adaptation.h"
#include "scene5/hdr_processor.h"
#include "scene5/ibl_resources.h"
#include "scene5/material.h"
#include "scene5/mesh3.h"
#include "scene5/mesh_filter.h"
#include "scene5/room_setup.h"
#include "scene5/scene5.h"
#include "scene5/scene5_mesh.h"
#include "scene5/scene5_mesh_factory.h"
#include "scene5/scene_log.h"
#include "scene5/scheduler.h"
#include "scene5/shadow_map.h"
#include "scene5/shapes.h"
#include "transparency_stage.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr const char* kHeroName = "HERO_xActor_ilvor";
constexpr const char* kVillainName = "EVIL_xActor_golem";
constexpr const char* kIblCubeMap = "ibl.pvr";
constexpr const char* kFireMaterial = "engine_fire_mat";
constexpr const char* kGlowMaterial = "engine_glow_mat";
constexpr int kEmissiveTextureSlot = 4;
// Fire billboards of one actor start their flicker this far apart, per light index.
constexpr int32_t kFireTimeOffsetMs = 157;
// 22600 steps of 5 ms make a track of 113000 ms, or 113 seconds.
constexpr int kFlickerCount = 22600;
constexpr int kFlickerStepMs = 5;

// The placeholder names are searched for anywhere in the texture name, so a path or an extension
// around them does not matter. An empty slot counts as no emissive texture.
bool HasEmissiveTexture(const QXC::Material& material)
{
    const QXC::Texture* texture = material.textures[kEmissiveTextureSlot];
    if (!texture)
        return false;
    return texture->name.find("default_emissive") == std::string::npos &&
           texture->name.find("no_texture") == std::string::npos;
}

struct TargetRow
{
    const char* name;
    // Pointer to the member of Scene5RenderTargets that receives the texture id.
    // CreateRenderTargets also compares it to recognise the optional rows, so the order of the
    // table is free.
    uint32_t Scene5RenderTargets::*id;
    NGL_format format;
    bool half;
    uint32_t filter;
    uint32_t levels;
    float clear[4];
    bool input;
    // Only a wish: it takes effect when the device reports subpass support, and the target then
    // cannot be read back.
    bool transient;
};

// filter: 0 nearest, 1 linear, 2 nearest with nearest mip.
const TargetRow kTargetRows[] = {
    {"gbuffer_color", &Scene5RenderTargets::gbuffer_color, NGL_R8_G8_B8_A8_UNORM, false, 1, 1, {0, 0, 0, 0}, true, true},
    {"gbuffer_specular", &Scene5RenderTargets::gbuffer_specular, NGL_R8_G8_B8_A8_UNORM, false, 1, 1, {0, 0, 0, 0}, true, true},
    {"gbuffer_normal", &Scene5RenderTargets::gbuffer_normal, NGL_R8_G8_B8_A8_UNORM, false, 1, 1, {0, 0, 0, 0}, true, false},
    {"indirect_light_weight", &Scene5RenderTargets::indirect_light_weight, NGL_R16_FLOAT, false, 1, 1, {0, 0, 0, 0}, true, true},
    {"gbuffer_velocity", &Scene5RenderTargets::gbuffer_velocity, NGL_R16_G16_FLOAT, false, 0, 1, {0, 0, 0, 0}, false, true},
    {"gbuffer_depth", &Scene5RenderTargets::gbuffer_depth, NGL_D24_UNORM, false, 0, 1, {1, 1, 1, 1}, true, true},
    {"lighting", &Scene5RenderTargets::lighting, NGL_R11_G11_B10_FLOAT, false, 1, 1, {0, 0, 0, 0}, false, false},
    {"depth_half_texture", &Scene5RenderTargets::depth_half_texture, NGL_R16_FLOAT, true, 2, Scene5Jobs::kDepthDownsampleLevels, {1, 1, 1, 1}, false, false},
    {"half_res_transp", &Scene5RenderTargets::half_res_transp, NGL_R16_G16_B16_A16_FLOAT, true, 1, 1, {0, 0, 0, 1}, false, false},
    {"ssao", &Scene5RenderTargets::ssao, NGL_R8_UNORM, true, 1, 1, {0, 0, 0, 0}, false, false},
    {"final", &Scene5RenderTargets::final, NGL_R8_G8_B8_A8_UNORM, false, 1, 1, {0, 0, 0, 0}, false, false},
};

}  // namespace

// The order of the steps matters, as many use what earlier ones filled in. A failing base, mesh
// upload or material ends Init with that status before SetInitialized(true); a missing actor or
// IBL cubemap is only logged.
QXC::QXC_Status Scene5::Init()
{
    if (const QXC::QXC_Status status = SceneBase::Init(); status != QXC::QXC_OK)
        return status;

    // The member overrides whatever the switch held. This has to come before
    // CreateGlobalIllumination, which passes the switch to the object's Setup.
    SetRenderSwitch(RenderSwitches::kGiTextureShAtlas, m_gi_use_texture_sh_atlas);
    SceneLog("FLAG_GI_USE_TEXTURE_SH_ATLAS = %s", m_gi_use_texture_sh_atlas ? "true" : "false");

    MoveRoomMeshes();
    SceneLog("Fix up the content...");
    FixUpContent();
    FindActors();

    m_shapes = std::make_unique<Shapes>();
    m_shapes->Init();

    LoadIblCubeMap();
    SceneLog("Init shaders...");
    CollectShaders();
    // Runs after FindActors has gathered the upload list, so the billboard meshes made here are
    // not in it. Their shared quad reaches the GPU through m_upload_geometries instead.
    CreateLightMeshes();

    InitParticleSystems();

    SceneLog("Create render targets and renderers...");
    CreateRenderTargets();
    CreateEmptySlotTexture();
    // The debug mip texture, which the mesh passes hand over as "mip_texture".
    m_debug_mip_texture = DebugMipTexture();
    CreateJobs();

    SceneLog("Init meshes...");
    if (const QXC::QXC_Status status = UploadMeshes(); status != QXC::QXC_OK)
        return status;
    SceneLog("Init materials...");
    if (const QXC::QXC_Status status = InitMaterials(); status != QXC::QXC_OK)
        return status;
    ResolveMeshDraws();

    SceneLog("Init engine components...");
    // Must come before CreateGlobalIllumination below, because it fills the effect sizes from
    // which the probe limit is read.
    InitEngineComponents();

    ::BeginCommandBuffer(m_first_command_buffer);
    // The lookup table and the global illumination are recorded into one command buffer, which is
    // submitted and waited for, so their GPU work is done before Init reports success.
    IntegrateBrdfLut(m_first_command_buffer);
    CreateGlobalIllumination(m_first_command_buffer);
    ::EndCommandBuffer(m_first_command_buffer);
    ::SubmitCommandBuffer(m_first_command_buffer);
    ::Finish();

    GetScheduler()->Finalize();
    SetInitialized(true);
    return QXC::QXC_OK;
}

void Scene5::MoveRoomMeshes()
{
    m_room_meshes.assign(rooms.size(), {});
    // Room 0 is left out and keeps its own meshes. With three rooms, lists 1 and 2 take over the
    // meshes of rooms 1 and 2, list 0 stays empty, and the swap leaves those two rooms empty for
    // SetupRooms.
    for (size_t room = 1; room < rooms.size(); ++room)
        m_room_meshes[room].swap(rooms[room]->meshes);
    RoomSetup::SetupRooms(*this, m_room_meshes);
}

// Runs before CollectShaders and InitMaterials, so both see the corrected materials. The emissive
// flag is only ever raised here; a material that already has it keeps it, whatever its texture.
void Scene5::FixUpContent()
{
    for (QXC::Material* material : materials) {
        if (HasEmissiveTexture(*material))
            material->hasEmissive = true;
    }
    for (QXC::Mesh* mesh : skyMeshes) {
        QXC::Material* material = mesh->currentMaterial ? mesh->currentMaterial : mesh->materials[0];
        // The parameter file is written only when the name really changes. If two sky meshes share
        // a material, the second finds "sky" already set and saves nothing.
        if (material && material->shaderNames[0] != "sky") {
            material->shaderNames[0] = "sky";
            material->SaveParameters(material->GetParameterFilename());
        }
    }
}

// Builds m_upload_meshes, the list that UploadMeshes and ResolveMeshDraws work through, so a mesh
// added to the scene after this call is not covered by either. A mesh may appear twice;
// UploadMeshes still uploads its geometry once.
void Scene5::FindActors()
{
    for (const std::vector<QXC::Mesh*>& list : m_room_meshes)
        m_upload_meshes.insert(m_upload_meshes.end(), list.begin(), list.end());
    for (QXC::XRoom* room : rooms)
        m_upload_meshes.insert(m_upload_meshes.end(), room->meshes.begin(), room->meshes.end());
    // The forward pass draws the sky meshes, which belong to no room.
    m_upload_meshes.insert(m_upload_meshes.end(), skyMeshes.begin(), skyMeshes.end());
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->meshes) {
            if (auto* mesh = dynamic_cast<QXC::Mesh*>(node))
                m_upload_meshes.push_back(mesh);
        }
        // The names must match exactly. If several actors share one, the last in the list is kept.
        if (actor->GetName() == kHeroName)
            m_hero = actor;
        else if (actor->GetName() == kVillainName)
            m_villain = actor;
    }
    if (!m_hero)
        SceneLog("Can not find Ilvor!");
    if (!m_villain)
        SceneLog("Can not find Golem!");
}

void Scene5::LoadIblCubeMap()
{
    // A nonzero id means the cubemap is already loaded, so a repeated call does not load it again.
    if (m_ibl_cube_map != 0)
        return;
    SceneLog("Loading IBL cubemap: %s", kIblCubeMap);
    if (LoadCubemap(kIblCubeMap, m_ibl_cube_map, m_ibl_cube_map_size) != 0) {
        SceneLog("Can not load IBL texture!");
        // Id 0 marks the cubemap as absent, whatever the failed load left in it; Init goes on
        // without it.
        m_ibl_cube_map = 0;
        return;
    }
    SceneLog("IBL cubemap size: %dx%d", static_cast<int>(m_ibl_cube_map_size),
             static_cast<int>(m_ibl_cube_map_size));
}

// Gives each fire or glow light of an actor a billboard mesh. All of them share one unit quad
// centred on the origin, from -0.5 to 0.5 on both axes, so changing that geometry changes every
// billboard.
void Scene5::CreateLightMeshes()
{
    m_fire_material = LoadMaterial(kFireMaterial);
    m_glow_material = LoadMaterial(kGlowMaterial);
    m_billboard_geometry = GetMesh3Factory()->Create("billboard_shape");
    m_billboard_geometry->CreateQuad(-0.5f, 0.5f, -0.5f, 0.5f, 0.0f);
    geometries.push_back(m_billboard_geometry);
    m_upload_geometries.push_back(m_billboard_geometry);

    QXC::MeshFactory* factory = GetMeshFactory();
    const auto create_billboard = [&](const std::string& name, QXC::Node* light, QXC::Actor* actor,
                                      QXC::Material* material) {
        QXC::Mesh* mesh = factory->Create(name, light, actor);
        mesh->SetMaterials(material, material);
        // The geometry is assigned before the box is calculated, since the static box describes
        // the mesh's geometry.
        mesh->geometry = m_billboard_geometry;
        mesh->CalculateStaticAABB();
        return mesh;
    };
    for (QXC::Actor* actor : actors) {
        for (size_t index = 0; index < actor->lights.size(); ++index) {
            auto* light = dynamic_cast<QXC::Light*>(actor->lights[index]);
            if (!light || !light->shape)
                continue;
            // Fire and glow are tested separately, so one light can get both billboards.
            if (light->shape->hasFire) {
                QXC::Mesh* fire = create_billboard(light->GetName() + "_fire_mesh", light, actor, m_fire_material);
                if (auto* scene_mesh = dynamic_cast<Scene5Mesh*>(fire))
                    scene_mesh->time_offset_ms = kFireTimeOffsetMs * static_cast<int32_t>(index);
                fire->GenerateFlickerTrack(kFlickerCount, kFlickerStepMs, 0.0f);
            }
            if (light->shape->glow)
                create_billboard(light->GetName() + "_glow_mesh", light, actor, m_glow_material);
        }
    }
}

// Creates the textures of kTargetRows at the current viewport size and stores their ids in
// m_targets. It must run before CreateGlobalIllumination, which hands the final and depth targets
// on.
void Scene5::CreateRenderTargets()
{
    // The half-size depth has more users than the half-size transparency target: with only SSAO
    // on, the depth is made and the transparency target is skipped.
    const bool half_depth = IsRenderSwitchOn(RenderSwitches::kHalfResTransparency) ||
                            IsRenderSwitchOn(RenderSwitches::kParticleSystems) ||
                            IsRenderSwitchOn(RenderSwitches::kSsao) ||
                            IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant);
    const bool half_transparency = IsRenderSwitchOn(RenderSwitches::kHalfResTransparency) ||
                                   IsRenderSwitchOn(RenderSwitches::kParticleSystems);
    const bool subpasses = ::GetInteger(NGL_SUBPASS_SUPPORT) != 0;
    for (const TargetRow& row : kTargetRows) {
        // A skipped row leaves its id in m_targets untouched, so code that uses these two targets
        // has to depend on the same switches.
        if ((row.id == &Scene5RenderTargets::depth_half_texture && !half_depth) ||
            (row.id == &Scene5RenderTargets::half_res_transp && !half_transparency))
            continue;
        NGL_texture_descriptor descriptor;
        descriptor.m_name = row.name;
        descriptor.m_type = NGL_TEXTURE_2D;
        descriptor.m_format = row.format;
        descriptor.m_wrap_mode = 1;
        descriptor.m_filter = row.filter;
        descriptor.m_num_levels = row.levels;
        descriptor.m_num_array = 1;
        descriptor.m_is_renderable = true;
        // Integer division rounds down: a viewport of 1921 x 1081 gives half targets of 960 x 540.
        descriptor.m_width = static_cast<uint32_t>(row.half ? viewportWidth / 2 : viewportWidth);
        descriptor.m_height = static_cast<uint32_t>(row.half ? viewportHeight / 2 : viewportHeight);
        descriptor.m_depth = 1;
        for (int i = 0; i < 4; ++i)
            descriptor.m_clear_value[i] = row.clear[i];
        descriptor.m_unordered_access = false;
        descriptor.m_subpass_input = row.input;
        // The transient (subpass-local) flag.
        descriptor.m_reserved = row.transient && subpasses;
        // The 8-bit and float colour targets that outlive their job can be read back (screenshots,
        // checks).
        descriptor.m_readable = (row.format == NGL_R8_G8_B8_A8_UNORM || row.format == NGL_R11_G11_B10_FLOAT ||
                                 row.format == NGL_R16_G16_B16_A16_FLOAT) &&
                                !descriptor.m_reserved;
        descriptor.m_sample_count = 1;
        // A reference into m_targets, so the id that GenTexture writes lands directly in the
        // member the row names.
        uint32_t& id = m_targets.*row.id;
        ::GenTexture(id, descriptor, nullptr);
        // Registered with its descriptor under the new id, the handle by which later code asks for
        // state changes of the texture.
        Transitions::Get().RegisterTexture(id, descriptor);
    }
}

// Makes two 1 x 1 textures for material slots without a texture. One descriptor serves both; only
// the name and the four texel bytes change between the calls.
void Scene5::CreateEmptySlotTexture()
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "empty_material_slot";
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 0;
    descriptor.m_num_levels = 1;
    descriptor.m_width = 1;
    descriptor.m_height = 1;
    // What an unbound texture unit gives: black with full alpha.
    std::vector<std::vector<uint8_t>> texel = {{0, 0, 0, 255}};
    ::GenTexture(m_empty_slot_texture, descriptor, &texel);
    // A missing normal map leaves the surface normal as it is (tangent-space +z).
    descriptor.m_name = "flat_normal_slot";
    // Unpacked as value / 255 x 2 - 1, 128 gives about 0.004 and 255 gives 1, so the normal is
    // very nearly (0, 0, 1).
    texel = {{128, 128, 255, 255}};
    ::GenTexture(m_flat_normal_texture, descriptor, &texel);
}

void Scene5::CreateJobs()
{
    m_transparency_stage->CreateJobs();
    m_lighting_stage->CreateJob();
    m_post_chain->CreateFinalJob();
}

// Uploads the geometries of the gathered meshes, then those listed on their own. The first failure
// is logged and ends the function, leaving the rest not uploaded.
QXC::QXC_Status Scene5::UploadMeshes()
{
    // Meshes share geometries; each is uploaded once, as its first mesh needs it.
    std::set<QXC::Mesh3*> uploaded;
    const auto upload = [&](QXC::Mesh3* geometry) {
        auto* mesh3 = dynamic_cast<Mesh3*>(geometry);
        // True means there is nothing left to do or the upload worked. A null geometry or one of
        // another class passes at once. For two meshes sharing a geometry, the first insert
        // succeeds and uploads it; the second insert reports a duplicate and the upload is
        // skipped.
        return !mesh3 || !uploaded.insert(mesh3).second || mesh3->UploadMesh(0);
    };
    for (QXC::Mesh* mesh : m_upload_meshes) {
        // The level-of-detail geometries are drawn in place of level 0 at a distance.
        if (!upload(mesh->geometry) || !upload(mesh->geometryLevels[1]) || !upload(mesh->geometryLevels[2])) {
            SceneLog("Can not upload mesh to NGL: %s", mesh->GetName().c_str());
            return QXC::QXC_UNKNOWNERROR;
        }
    }
    // These geometries, such as the billboard quad, belong to no mesh of the list above. The same
    // set is used, so one that was already uploaded is not sent again.
    for (QXC::Mesh3* geometry : m_upload_geometries) {
        if (!upload(geometry)) {
            SceneLog("Can not upload mesh to NGL: %s", geometry->name.c_str());
            return QXC::QXC_UNKNOWNERROR;
        }
    }
    return QXC::QXC_OK;
}

QXC::QXC_Status Scene5::InitMaterials()
{
    for (QXC::Material* material : materials) {
        auto* scene_material = dynamic_cast<Material*>(material);
        // Materials that are not of the scene's own class have no Init to run here and are passed
        // over without an error.
        if (!scene_material)
            continue;
        if (const QXC::QXC_Status status = scene_material->Init(); status != QXC::QXC_OK) {
            SceneLog("Can not init material: %s", material->GetName().c_str());
            return status;
        }
    }
    return QXC::QXC_OK;
}

// Takes the same list as the upload, so the billboard meshes of CreateLightMeshes are not resolved
// here.
void Scene5::ResolveMeshDraws()
{
    m_gbuffer_stage->Resolve(m_upload_meshes);
}

// The mesh filters come first because the culler keeps to the main filter through a plain pointer:
// the filter must exist before the culler and must not be replaced while the culler still uses it.
void Scene5::InitEngineComponents()
{
    m_main_mesh_filter = std::make_unique<Scene5MainMeshFilter>();
    m_shadow_mesh_filter = std::make_unique<Scene5ShadowMeshFilter>();
    m_frustum_cull = std::make_unique<FrustumCull>(this, m_main_mesh_filter.get());
    m_frustum_cull->SetLightsEnabled(true);
    m_frustum_cull->SetProbesEnabled(true);
    // Animate refreshes the sizes each frame, but none has run yet, and the global illumination
    // created next in Init needs the probe limit.
    UpdateEffectSizes();
    SceneLog("Adaptation mode: %s", AdaptationModeName(m_adaptation_mode));
    m_post_chain->CreateHdr(m_adaptation_mode, HDRProcessor::LuminanceFileName(tier));
    // The bloom, the SSAO blur, the motion blur, the depth of field and the transparency blur.
    InitPostEffects();
    CreateShadowMaps();
}

}  // namespace VTRL
