// Loading of the 3.0 scene's own GPU resources and their release.
#include <dx11tests/uvq_scene_30.h>

#include <vector>

#include <dx11tests/device_access.h>
#include <dx11tests/qxc_buffers.h>
#include <dx11tests/shader.h>
#include <dx11tests/unexpected_error.h>
#include <dx11tests/uvq_buffer.h>
#include <dx11tests/uvq_emitter.h>
#include <dx11tests/uvq_light.h>
#include <dx11tests/uvq_texture.h>
#include <qxc/actor.h>
#include <qxc/image.h>
#include <qxc/shapes.h>

namespace {

// Creates the GPU resources the frame draws with and releases them again. Process_GL checks the
// device, lets the base class load, then calls CreateFrameResources, which uploads the light
// volumes and makes the buffers, G-buffer, states, filters and queries. Failures are handled by
// kind: a missing texture is tolerated, a missing shader returns a status, and a refused blend or
// depth state throws with the signature below. On a first load the G-buffer is made only after the
// shader check, so a scene that fails there has none and RenderFrame returns at once.
constexpr char kStateSignature[] =
    "enum QXC::QXC_Status __cdecl UVQ_Scene_30::Process_GL(enum ORQ::FBO_COLORMODE,enum ORQ::FBO_DEPTHMODE,int)";

constexpr int kSphereSlices = 5;
constexpr int kSphereStacks = 5;
constexpr int kConeSlices = 15;
constexpr int kConeStacks = 1;
// Three four-byte floats per vertex, 3 * 4 = 12; the generated texture coordinates are not
// uploaded.
constexpr std::uint64_t kPositionStride = 12;

// Each slot is set to null before its object is released, so the array never holds a dead pointer
// and a second call finds nothing to release.
template <typename T, std::size_t N>
void ReleaseAll(T* (&objects)[N]) {
    for (T*& object : objects) {
        T* released = object;
        object = nullptr;
        if (released) released->Release();
    }
}

struct Volume {
    std::unique_ptr<QXC::VertexBuffer> vertices;
    std::unique_ptr<QXC::IndexBuffer> indices;
};

// Positions only, each triangle's winding reversed.
Volume UploadVolume(std::vector<QXC::Vector3>& positions, std::vector<std::uint16_t>& indices) {
    // Indices 0, 1, 2 become 1, 0, 2. The light pass culls front faces, so the winding decides
    // which side of a volume is drawn. Writing the bound as i + 2 avoids the unsigned wrap that
    // size() - 2 would give on an empty list.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        std::swap(indices[i], indices[i + 1]);
    Volume volume;
    volume.vertices.reset(QXC::GetVertexBufferFactory()->create(
        positions.data(), kPositionStride, static_cast<std::uint32_t>(positions.size()), false, false, false));
    volume.indices.reset(QXC::GetIndexBufferFactory()->create16(
        indices.data(), static_cast<std::uint32_t>(indices.size()), false, false));
    // Both commits run while the caller's vectors are still filled; CreateFrameResources empties
    // and reuses them after this returns.
    volume.vertices->commit();
    volume.indices->commit();
    return volume;
}

D3D11_DEPTH_STENCIL_DESC DepthDesc(bool enable, D3D11_DEPTH_WRITE_MASK write, D3D11_COMPARISON_FUNC func) {
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = enable;
    desc.DepthWriteMask = write;
    desc.DepthFunc = func;
    desc.StencilEnable = FALSE;
    desc.StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK;
    desc.StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK;
    // Zero is not a valid stencil operation or comparison in D3D11, so the zeroed fields are given
    // real values even though stencil is off.
    const D3D11_DEPTH_STENCILOP_DESC keep{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                          D3D11_COMPARISON_ALWAYS};
    desc.FrontFace = keep;
    desc.BackFace = keep;
    return desc;
}

D3D11_RASTERIZER_DESC RasterizerDesc(D3D11_CULL_MODE cull, BOOL frontCounterClockwise) {
    D3D11_RASTERIZER_DESC desc{};
    desc.FillMode = D3D11_FILL_SOLID;
    desc.CullMode = cull;
    desc.FrontCounterClockwise = frontCounterClockwise;
    // The zeroed description would turn depth clipping off, while D3D11's own default is on.
    desc.DepthClipEnable = TRUE;
    return desc;
}

D3D11_BLEND_DESC BlendDesc(BOOL enable, D3D11_BLEND source, D3D11_BLEND dest, D3D11_BLEND sourceAlpha,
                           D3D11_BLEND destAlpha, UINT8 writeMask) {
    // IndependentBlendEnable stays FALSE, so the settings of target 0 apply to every bound target.
    // The state without colour writes depends on this, because it is used while several G-buffer
    // targets are bound.
    D3D11_BLEND_DESC desc{};
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    target.BlendEnable = enable;
    target.SrcBlend = source;
    target.DestBlend = dest;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    target.SrcBlendAlpha = sourceAlpha;
    target.DestBlendAlpha = destAlpha;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    // One bit per channel: 15 is 1 + 2 + 4 + 8 and writes all four, 0 writes none.
    target.RenderTargetWriteMask = writeMask;
    return desc;
}

// Callers hand the image over and do not delete it afterwards. A failed commit destroys the
// texture and returns null, which callers store as a missing texture.
std::unique_ptr<UVQ::UVQTexture> CommittedTexture(QXC::Image* image) {
    auto texture = std::make_unique<UVQ::UVQTexture>(image, true);
    // RGB images are widened to RGBA by the upload.
    if (!texture->commit()) return nullptr;
    return texture;
}

} // namespace

UVQ_Scene_30::UVQ_Scene_30() = default;

// The resets fix the release order whatever order the members are declared in.
UVQ_Scene_30::~UVQ_Scene_30() {
    gbuffer.reset();
    fireTexture.reset();
    fogTexture.reset();
    spotTexture.reset();
    postProcessConstants.reset();
    particleConstants.reset();
    sphereVertices.reset();
    sphereIndices.reset();
    coneVertices.reset();
    coneIndices.reset();
    shaftVertices.reset();
    shaftIndices.reset();
    ReleaseStates();
    // The filters go with the members, the base after them.
}

// Runs from the destructor and at the start of CreateStates; emptied slots make repeated calls
// harmless.
void UVQ_Scene_30::ReleaseStates() {
    ReleaseAll(rasterizerStates);
    ReleaseAll(blendStates);
    ReleaseAll(depthStates);
}

// The feature level is tested first, so a device below 10.1 is turned away before the base class
// loads anything. CreateFrameResources must come after the base call and runs only if that
// succeeded.
QXC::QXC_Status UVQ_Scene_30::Process_GL(ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode, int fsaa) {
    if (ORQ::GetD3DDevice()->GetFeatureLevel() < D3D_FEATURE_LEVEL_10_1) return QXC::QXC_DX_FEATURE_LEVEL;
    const QXC::QXC_Status status = UVQ_Scene::Process_GL(colorMode, depthMode, fsaa);
    if (status != QXC::QXC_OK) return status;
    return CreateFrameResources();
}

// The caller owns the returned pointer. Null means that either the load or the commit failed;
// after a failed load the image is deleted here because no texture has taken it.
UVQ::UVQTexture* UVQ_Scene_30::LoadTexture(const std::string& path) {
    auto* image = new QXC::Image();
    if (image->LoadCube(path) == 0) {
        delete image;
        return nullptr;
    }
    return CommittedTexture(image).release();
}

QXC::QXC_Status UVQ_Scene_30::CreateFrameResources() {
    auto* spotImage = new QXC::Image();
    if (spotImage->Load("common/light.png")) {
        spotTexture = CommittedTexture(spotImage);
    } else {
        delete spotImage;
    }
    fireTexture.reset(LoadTexture(GetImageFolder() + "anims/fire"));
    fogTexture.reset(LoadTexture(GetImageFolder() + "anims/fog"));

    const ShaderDefines defines{"SV_30"};
    textureCopyShader = Shader::CreateShader("pp.vs", "texture_copy.fs", &defines);
    // The shader library answers a missing pair with null: the shader status.
    if (!textureCopyShader) return QXC::QXC_SHADER_ERROR;

    std::vector<QXC::Vector3> positions;
    std::vector<QXC::Vector2> texCoords;
    std::vector<std::uint16_t> indices;
    QXC::CreateSphere(positions, texCoords, indices, kSphereSlices, kSphereStacks);
    Volume sphere = UploadVolume(positions, indices);
    sphereVertices = std::move(sphere.vertices);
    sphereIndices = std::move(sphere.indices);
    // The sphere is already committed, so the vectors can be reused; emptying them keeps sphere
    // data out of the cone.
    positions.clear();
    texCoords.clear();
    indices.clear();
    QXC::CreateCone(positions, texCoords, indices, kConeSlices, kConeStacks);
    Volume cone = UploadVolume(positions, indices);
    coneVertices = std::move(cone.vertices);
    coneIndices = std::move(cone.indices);
    // Created at full capacity without data. RenderLightShafts refills both buffers and draws only
    // if both updates report BufferOk, so the capacities limit how many cones a frame can show.
    shaftVertices.reset(
        QXC::GetVertexBufferFactory()->create(nullptr, kPositionStride, kShaftVertexCapacity, false, true, false));
    shaftIndices.reset(QXC::GetIndexBufferFactory()->create16(nullptr, kShaftIndexCapacity, false, true));
    shaftVertices->commit();
    shaftIndices->commit();

    postProcessConstants.reset(QXC::GetConstantBufferFactory()->create(kPostProcessConstantBytes));
    particleConstants.reset(QXC::GetConstantBufferFactory()->create(kParticleConstantBytes));
    postProcessConstants->commit();
    particleConstants->commit();

    // The frame reads four geometry views starting at entry 1, so the 4 here and the slots in
    // RenderFrame must change together.
    gbuffer = std::make_unique<PP>(static_cast<unsigned>(viewportWidth), static_cast<unsigned>(viewportHeight), 4);
    CreateStates();
    CreateFilters();

    // The emitters get a borrowed pointer, so particleConstants must outlive their use of it. A
    // reload replaces the buffer, and this loop then points them at the new one.
    auto* gpuParticleConstants = dynamic_cast<UVQ::UVQConstantBuffer*>(particleConstants.get());
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->emitters) {
            auto* emitter = dynamic_cast<QXC::_emitter*>(node);
            if (!emitter) continue;
            emitter->Process();
            if (auto* gpuEmitter = dynamic_cast<UVQ::UVQEmitter*>(emitter))
                gpuEmitter->particleConstants = gpuParticleConstants;
        }
    }
    ID3D11Device* device = ORQ::GetD3DDevice();
    const D3D11_QUERY_DESC queryDesc{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<UVQ::Light*>(node);
            if (!light || !light->lensFlare) continue;
            // The array starts out null and the result of CreateQuery is not checked; the query
            // pass tests its pointer before using it.
            ID3D11Query* queries[UVQ::Light::kQuerySlots] = {};
            for (ID3D11Query*& query : queries)
                device->CreateQuery(&queryDesc, &query);
            // Four entries are read by index, so kQuerySlots must not fall below 4.
            light->SetQueries(queries[0], queries[1], queries[2], queries[3]);
        }
    }
    return QXC::QXC_OK;
}

void UVQ_Scene_30::CreateStates() {
    // The create calls overwrite the slots, so states from an earlier load must be released first.
    ReleaseStates();
    ID3D11Device* device = ORQ::GetD3DDevice();
    // The position in this table is the index into blendStates, so it must follow the order of the
    // state constants. The second entry mixes by source alpha: 1.0 at alpha 0.25 over 0.4 gives
    // 0.25 + 0.3 = 0.55.
    const D3D11_BLEND_DESC blends[kBlendStates] = {
        BlendDesc(TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, 15),
        BlendDesc(TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA,
                  D3D11_BLEND_INV_SRC_ALPHA, 15),
        BlendDesc(TRUE, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, D3D11_BLEND_ZERO, D3D11_BLEND_ONE, 15),
        BlendDesc(FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, 0),
    };
    for (int i = 0; i < kBlendStates; ++i)
        if (FAILED(device->CreateBlendState(&blends[i], &blendStates[i]))) UVQ::ThrowUnexpectedError(kStateSignature);
    // A refused rasterizer state stays null: the device default applies.
    const D3D11_RASTERIZER_DESC rasterizers[kRasterizerStates] = {
        RasterizerDesc(D3D11_CULL_FRONT, FALSE),
        RasterizerDesc(D3D11_CULL_NONE, TRUE),
    };
    for (int i = 0; i < kRasterizerStates; ++i)
        device->CreateRasterizerState(&rasterizers[i], &rasterizerStates[i]);
    // Only the first entry writes depth; the others leave it untouched, as the steps that bind the
    // read-only depth view require.
    const D3D11_DEPTH_STENCIL_DESC depths[kDepthStates] = {
        DepthDesc(TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL),
        DepthDesc(FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS),
        DepthDesc(TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS),
        DepthDesc(TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS_EQUAL),
        DepthDesc(TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_GREATER_EQUAL),
    };
    for (int i = 0; i < kDepthStates; ++i)
        if (FAILED(device->CreateDepthStencilState(&depths[i], &depthStates[i])))
            UVQ::ThrowUnexpectedError(kStateSignature);
}

void UVQ_Scene_30::CreateFilters() {
    const auto w = static_cast<unsigned>(viewportWidth);
    const auto h = static_cast<unsigned>(viewportHeight);
    // The cast drops the fraction: 1080 * 0.0625 = 67.5 gives 67. A side under 16 pixels would
    // give 0 at the smallest size.
    const auto part = [](unsigned size, float factor) {
        return static_cast<unsigned>(static_cast<float>(size) * factor);
    };
    struct Setup {
        unsigned width, height;
        bool onScreen, mipChain;
        int direction;
    };
    // The row number is the filter number the frame uses. At 1920 by 1080 the chain runs through
    // 960 by 540, 480 by 270 and 240 by 135 to 120 by 67, with one filter of each direction per
    // size. Row 10 needs its mip chain because post-processing generates mips for the lit scene.
    const Setup setups[kUsedFilters] = {
        {w, h, true, false, 0},
        {part(w, 0.5f), part(h, 0.5f), false, false, 0},
        {part(w, 0.5f), part(h, 0.5f), false, false, 1},
        {part(w, 0.25f), part(h, 0.25f), false, false, 0},
        {part(w, 0.25f), part(h, 0.25f), false, false, 1},
        {part(w, 0.125f), part(h, 0.125f), false, false, 0},
        {part(w, 0.125f), part(h, 0.125f), false, false, 1},
        {part(w, 0.0625f), part(h, 0.0625f), false, false, 0},
        {part(w, 0.0625f), part(h, 0.0625f), false, false, 1},
        {1024, 1024, false, true, 1},
        {w, h, false, true, 0},
    };
    for (int i = 0; i < kUsedFilters; ++i)
        filters[i].Create(setups[i].width, setups[i].height, setups[i].onScreen, setups[i].mipChain,
                          setups[i].direction);
}
