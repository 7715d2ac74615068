// The scene's GPU loading: samplers, shadow maps, instance groups with their light maps, the
// upload of every geometry, the shader set, textures, environment maps, the motion-blur targets,
// the full-screen quad with its input layout and the three constant buffers.
#include <dx11tests/uvq_scene.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <stdexcept>
#include <string>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/cube_env_map.h>
#include <dx11tests/d3d_state_stack.h>
#include <dx11tests/device_access.h>
#include <dx11tests/emitter.h>
#include <dx11tests/merged_mesh_group.h>
#include <dx11tests/mesh_streams.h>
#include <dx11tests/scene_versions.h>
#include <dx11tests/shader.h>
#include <dx11tests/shadow_map.h>
#include <dx11tests/unexpected_error.h>
#include <qxc/actor.h>
#include <qxc/image.h>
#include <qxc/material.h>
#include <qxc/mesh.h>
#include <qxc/mesh3.h>
#include <qxc/os.h>
#include <qxc/texture.h>
#include <qxc/xroom.h>

namespace {

// The helpers below pass this text to ThrowUnexpectedError, so a failure in any of them is
// reported under Process_GL.
constexpr const char* kSignature =
    "enum QXC::QXC_Status __cdecl UVQ_Scene::Process_GL(enum ORQ::FBO_COLORMODE,enum ORQ::FBO_DEPTHMODE,int)";

constexpr int kLightMapSlot = 1;
// Used for any fsaa value other than 0: both 1 and 8 give four samples.
constexpr int kMotionBlurSamples = 4;
constexpr auto kVelocityColorMode = static_cast<ORQ::FBO_COLORMODE>(2);
constexpr auto kVelocityDepthMode = static_cast<ORQ::FBO_DEPTHMODE>(1);

// Geometry names whose meshes are drawn through one merged mesh per geometry.
constexpr const char* kGroupedGeometryNames[] = {
    "jungle_01_Trans_long_instShape1",
    "jungle_01_Trans_palm_inst1Shape",
    "jungle_leaves_instShape",
    "fangor_foot_decal",
};

const QXC::Vector3 kSteamColor(0.1f, 0.105f, 0.12f);
const QXC::Vector3 kSmokeColor(0.72f, 0.55f, 0.33f);

// Process_GL tests the result as a condition and goes on only when it is zero. Without an OS
// object there is no interrupt to ask for, and loading runs through.
QXC::QXC_Status InterruptStatus() { return QXC::g_os ? QXC::g_os->GetInterruptStatus() : QXC::QXC_OK; }

// A name matches when it contains one of the listed parts, so prefixes and suffixes do not matter.
// A mesh without geometry is not grouped, which also covers members that have already handed
// theirs to a group.
bool IsGrouped(const QXC::Mesh& mesh) {
    if (!mesh.geometry) return false;
    const std::string& name = mesh.geometry->name;
    return std::any_of(std::begin(kGroupedGeometryNames), std::end(kGroupedGeometryNames),
                       [&name](const char* part) { return name.find(part) != std::string::npos; });
}

// Throws instead of returning null. The caller owns the returned reference.
ID3D11SamplerState* CreateSampler(const D3D11_SAMPLER_DESC& desc) {
    ID3D11SamplerState* sampler = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateSamplerState(&desc, &sampler)) || !sampler) {
        UVQ::ThrowUnexpectedError(kSignature);
    }
    return sampler;
}

// The new sampler is created before this call, so if CreateSampler throws, the slot still holds
// its old, valid sampler.
void Replace(ID3D11SamplerState*& slot, ID3D11SamplerState* sampler) {
    ID3D11SamplerState* previous = slot;
    slot = sampler;
    if (previous) previous->Release();
}

// Removes the texture from every material slot and the scene's texture list, then deletes it.
void DeleteTexture(QXC::SceneHandler& scene, QXC::Texture* texture) {
    for (QXC::Material* material : scene.materials) {
        if (!material) continue;
        // Materials can share a texture, so every slot of every material is checked before the
        // delete; one missed slot would be left dangling.
        for (QXC::Texture*& slot : material->textures) {
            if (slot == texture) slot = nullptr;
        }
    }
    // The entry becomes null instead of being erased, so the other textures keep their positions.
    // Code that walks the list has to expect null entries.
    std::replace(scene.textures.begin(), scene.textures.end(), texture, static_cast<QXC::Texture*>(nullptr));
    delete texture;
}

// One description is changed step by step, so each sampler inherits what the earlier steps set and
// the order matters. Sampler 0 is linear with wrap, 1 linear with clamp, 2 point with clamp, and 3
// a linear comparison sampler with clamp.
void CreateSamplers(UVQ_Scene& scene) {
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = D3D11_TEXTURE_ADDRESS_WRAP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 8;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0.0f;
    // The description starts zeroed, and a MaxLOD of 0 would hold sampling to the most detailed
    // mip level.
    desc.MaxLOD = FLT_MAX;
    Replace(scene.samplers[0], CreateSampler(desc));

    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    Replace(scene.samplers[1], CreateSampler(desc));

    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    Replace(scene.samplers[2], CreateSampler(desc));

    // A comparison sampler returns the filtered result of testing the shader's reference value
    // against the texels; with LESS_EQUAL, a texel passes when the reference is not greater than
    // it.
    desc.Filter = D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR;
    desc.ComparisonFunc = D3D11_COMPARISON_LESS_EQUAL;
    Replace(scene.samplers[3], CreateSampler(desc));

    // Only the first two samplers are bound here, the same range RenderFrame binds at the start of
    // a frame.
    ORQ::GetD3DContext()->PSSetSamplers(0, 2, scene.samplers);
}

void CreateShadowMaps(UVQ_Scene& scene) {
    const int count = std::clamp(scene.shadowCount, 0, UVQ_Scene::kShadowMapSlots);
    for (int slot = 0; slot < count; ++slot) {
        delete scene.shadowMaps[slot];
        // Cleared before the new map is made, so that an exception there does not leave a deleted
        // pointer in the slot.
        scene.shadowMaps[slot] = nullptr;
        // A negative size becomes 0 before the cast; cast directly, -1 would turn into 4294967295.
        scene.shadowMaps[slot] = CreateShadowMap(static_cast<std::uint32_t>(std::max(scene.shadowMapSize, 0)),
                                                 scene.shadowMethod, scene.shadowMapCounter, true);
    }
}

void BuildInstanceGroups(UVQ_Scene& scene) {
    // Without instancing no groups are made, and the meshes keep their own geometry and light
    // maps.
    if (!scene.instancing) {
        for (QXC::XRoom* room : scene.rooms) {
            for (QXC::Mesh* mesh : room->meshes)
                QXC::DropUnusedStreams(*mesh);
        }
        return;
    }

    // Groups are keyed by geometry: three meshes sharing one geometry and two sharing another give
    // two groups, with three and two members. The second container keeps the order in which the
    // groups were first met, which the map, ordered by pointer, would lose.
    std::map<const QXC::Mesh3*, QXC::MergedMeshGroup*> groupOf;
    std::vector<QXC::MergedMeshGroup*> built;
    for (QXC::XRoom* room : scene.rooms) {
        for (QXC::Mesh* mesh : room->meshes) {
            if (IsGrouped(*mesh)) {
                // The first lookup of a geometry inserts a null entry. Because this is a
                // reference, assigning the new group below also stores it in the map for the next
                // member.
                QXC::MergedMeshGroup*& group = groupOf[mesh->geometry];
                if (!group) {
                    group = new QXC::MergedMeshGroup();
                    group->mergedMesh->currentMaterial = mesh->currentMaterial;
                    group->mergedMesh->geometry = mesh->geometry;
                    scene.mergedMeshGroups.push_back(group);
                    built.push_back(group);
                }
                mesh->mergedGroup = group;
                // Cleared only after the geometry has served as the map key and been given to the
                // merged mesh. From here the member reaches it through mergedGroup.
                mesh->geometry = nullptr;
                group->members.push_back(mesh);
            }
            QXC::DropUnusedStreams(*mesh);
        }
    }

    QXC::TextureFactory* factory = scene.GetTextureFactory();
    for (std::size_t i = 0; i < built.size(); ++i) {
        QXC::MergedMeshGroup& group = *built[i];
        for (QXC::Mesh* member : group.members) {
            QXC::Material* material = member->currentMaterial;
            // The group's single light map takes the place of the members' own. DeleteTexture
            // clears every slot that held the texture, so members sharing one do not delete it
            // twice.
            if (material && material->textures[kLightMapSlot]) DeleteTexture(scene, material->textures[kLightMapSlot]);
        }
        // The number is the group's position in the order of discovery, so the third group found
        // loads mio_lightmaps_2.png. Changing the order of rooms or meshes would therefore pair
        // groups with other files.
        const std::string name = scene.GetImageFolder() + "mio_lightmaps_" + std::to_string(i) + ".png";
        QXC::Texture* lightMap = factory ? factory->CreateAndSetup(QXC::IMAGE_2D, name, 0) : nullptr;
        if (lightMap) {
            // This is the material of the group's first member, taken over when the group was
            // made. Its old light map was removed in the loop above, so the slot is free.
            if (QXC::Material* material = group.mergedMesh->currentMaterial)
                material->textures[kLightMapSlot] = lightMap;
            scene.textures.push_back(lightMap);
        } else if (QXC::g_os) {
            QXC::g_os->Log("Missing light map of a merged mesh group: %s", name.c_str());
        }
        // Build runs only now, when the group has all its members from all the rooms.
        group.Build();
        QXC::DropUnusedStreams(*group.mergedMesh);
    }
}

void PrepareActors(UVQ_Scene& scene) {
    for (QXC::Actor* actor : scene.actors) {
        // Actors with "decal" in their name get no motion blur, though their meshes are still
        // prepared like the others.
        const bool motionBlurred = actor->GetName().find("decal") == std::string::npos;
        for (QXC::Node* node : actor->meshes) {
            auto* mesh = dynamic_cast<QXC::Mesh*>(node);
            if (!mesh) continue;
            QXC::DropUnusedStreams(*mesh);
            if (motionBlurred) scene.DrawStateOf(*mesh).motionBlur = true;
        }
        for (QXC::Node* node : actor->emitters) {
            auto* emitter = dynamic_cast<QXC::Emitter*>(node);
            if (!emitter) continue;
            const bool steam = emitter->type == QXC::EMITTER_STEAM;
            // All batches share one particle geometry. Material and colour depend only on the
            // emitter's type, and every type other than steam is treated as smoke.
            for (QXC::Mesh& batch : emitter->particleBatches) {
                batch.geometry = scene.particleGeometry;
                batch.currentMaterial = steam ? scene.steamMaterial : scene.smokeMaterial;
                batch.engineColor = steam ? kSteamColor : kSmokeColor;
            }
        }
    }
}

QXC::QXC_Status LoadEnvironmentMaps(UVQ_Scene& scene) {
    // A 3.0 scene keeps at most its first two environment maps; a list of five is cut to two, and
    // a list of one stays as it is.
    if (scene.sceneVersion == 3 && scene.envMaps.size() > 2) scene.envMaps.resize(2);
    const std::string folder = QXC::GetEnvmapsPath(scene);
    for (std::size_t i = 0; i < scene.envMaps.size(); ++i) {
        CubeEnvMap* map = CubeEnvMap::Load(static_cast<std::uint32_t>(i), folder.c_str());
        // The first map that cannot be loaded ends the scene's load; maps loaded before it stay in
        // the list.
        if (!map) return QXC::QXC_FILE_NOT_FOUND;
        map->position = scene.envMaps[i].position;
        scene.environmentMaps.push_back(map);
    }
    return QXC::QXC_OK;
}

QXC::QXC_Status CreateMotionBlurTargets(UVQ_Scene& scene, ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode,
                                        int fsaa) {
    if (!scene.motionBlur) return QXC::QXC_OK;
    scene.motionBlurColorTarget.reset();
    scene.motionBlurVelocityTarget.reset();
    scene.motionBlurColorTarget = std::make_unique<ORQ::FBO>();
    scene.motionBlurVelocityTarget = std::make_unique<ORQ::FBO>();
    const auto width = static_cast<unsigned>(std::max(scene.viewportWidth, 0));
    const auto height = static_cast<unsigned>(std::max(scene.viewportHeight, 0));
    bool created = false;
    try {
        // The velocity target is tried only if the colour target succeeded. It always has one
        // sample and its own fixed formats, while the colour target follows the caller's modes.
        created =
            scene.motionBlurColorTarget->init(width, height, colorMode, depthMode, fsaa ? kMotionBlurSamples : 1) &&
            scene.motionBlurVelocityTarget->init(width, height, kVelocityColorMode, kVelocityDepthMode, 1);
    } catch (const std::runtime_error&) {
        // The device refused a target (an empty viewport, for one).
    }
    if (created) return QXC::QXC_OK;
    // Both targets go if either failed, so none is left half made, and the caller gets a status
    // instead of an exception.
    scene.motionBlurColorTarget.reset();
    scene.motionBlurVelocityTarget.reset();
    return QXC::QXC_OFFSCREEN_NOT_SUPPORTED;
}

void CreateQuad(UVQ_Scene& scene) {
    // Four corners at -1 and 1 cover the whole clip space. The triangles 0, 1, 2 and 2, 3, 0 share
    // the diagonal from corner 0 to corner 2 and are both counter-clockwise, the winding
    // Process_GL sets as front.
    static const float kVertices[] = {-1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f};
    static const std::uint16_t kIndices[] = {0, 1, 2, 2, 3, 0};
    std::uint32_t offset = 0;
    VboPool::Instance()->AddData(sizeof(kVertices), kVertices, scene.quadVertexEntry, offset, 3 * sizeof(float));
    IndexBufferPool::Instance()->AddData(sizeof(kIndices), kIndices, scene.quadIndexEntry, offset, 0);

    if (!scene.shaders.debug) return;
    // Direct3D checks an input layout against a vertex shader's compiled input signature, so the
    // debug shader's byte code is needed here and CreateQuad has to run after CreateShaders.
    const std::vector<unsigned char>& code = scene.shaders.debug->vertex.byteCode;
    const D3D11_INPUT_ELEMENT_DESC element{
        "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ID3D11InputLayout* layout = nullptr;
    if (code.empty() ||
        FAILED(ORQ::GetD3DDevice()->CreateInputLayout(&element, 1, code.data(), code.size(), &layout)) || !layout) {
        UVQ::ThrowUnexpectedError(kSignature);
    }
    ID3D11InputLayout* previous = scene.quadInputLayout;
    scene.quadInputLayout = layout;
    if (previous) previous->Release();
}

void CreateConstantBuffers(UVQ_Scene& scene) {
    QXC::ConstantBuffer::Factory* factory = QXC::GetConstantBufferFactory();
    if (!factory) UVQ::ThrowUnexpectedError(kSignature);
    const auto create = [factory](std::uint32_t bytes) {
        std::unique_ptr<QXC::ConstantBuffer> buffer(factory->create(bytes));
        // The unique_ptr already owns the buffer, so it is freed if the commit fails and this
        // throws.
        if (!buffer || buffer->commit() != QXC::BufferOk) UVQ::ThrowUnexpectedError(kSignature);
        return buffer;
    };
    scene.perDrawConstants = create(UVQ_Scene::kPerDrawConstantBytes);
    scene.particleBatchConstants = create(UVQ_Scene::kParticleBatchConstantBytes);
    scene.velocityConstants = create(UVQ_Scene::kVelocityConstantBytes);
}

} // namespace

// Runs the loading stages in the order they depend on each other, and returns the first status
// that is not OK. Grouping comes before the geometry upload because it changes which streams and
// merged meshes exist, and the shaders come before the quad. Between the longer stages it asks for
// an interrupt; what was loaded up to then stays in the scene. Sampler, input-layout and
// constant-buffer failures throw instead of returning a status.
QXC::QXC_Status UVQ_Scene::Process_GL(ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode, int fsaa) {
    // Has to be set before CreateShaders loads anything by file name.
    Shader::SetShaderDirectory(sceneVersion == 3 ? "es3" : "es2");

    CreateSamplers(*this);
    CreateShadowMaps(*this);
    if (D3DStateStack* stack = D3DStateStack::Instance()) stack->SetFrontFace(0);
    BuildInstanceGroups(*this);
    if (QXC::QXC_Status status = InterruptStatus()) return status;

    PrepareActors(*this);
    if (QXC::QXC_Status status = InterruptStatus()) return status;
    for (QXC::Mesh* mesh : skyMeshes) {
        if (mesh) QXC::DropUnusedStreams(*mesh);
    }
    // Comes after every DropUnusedStreams call above, so that the upload works on the final
    // streams.
    for (QXC::Mesh3* geometry : geometries) {
        if (auto* uploaded = dynamic_cast<UVQ::Mesh3*>(geometry)) uploaded->Upload();
    }
    if (QXC::QXC_Status status = InterruptStatus()) return status;

    if (QXC::QXC_Status status = CreateShaders()) return status;

    if (QXC::QXC_Status status = InterruptStatus()) return status;
    for (QXC::Material* material : materials) {
        if (material) QXC::CommitTextures(*material);
        // Asked after each material, so an interrupt does not have to wait for all the textures.
        if (QXC::QXC_Status status = InterruptStatus()) return status;
    }

    if (QXC::QXC_Status status = LoadEnvironmentMaps(*this)) return status;
    if (QXC::QXC_Status status = InterruptStatus()) return status;
    if (QXC::QXC_Status status = CreateMotionBlurTargets(*this, colorMode, depthMode, fsaa)) return status;

    CreateQuad(*this);
    CreateConstantBuffers(*this);
    return QXC::QXC_OK;
}
