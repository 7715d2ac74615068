// The Direct3D 11 scene material on the reference device: the shader, textures and render states a
// bind leaves on the context (read from the draw that follows), the reset of Unbind, and shader
// creation through the precompiled shader cache.

#include <d3d11.h>

#include <memory>
#include <string>
#include <vector>

#include "dx11tests/image_ops.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/shader_library_fixture.h"
#include "dx11tests/testing/theora_fixture.h"
#include "dx11tests/uvq_material.h"
#include "dx11tests/uvq_texture.h"
#include "qxc/image.h"
#include "qxc/status.h"
#include "qxc/testing/data_folder.h"

namespace {

// Makes a 2 x 2 texture of zero bytes, ready to bind. One face is the whole image here, so the
// data size is the face size. The caller owns the result.
UVQ::UVQTexture* NewTexture() {
    auto* image = new QXC::Image();
    QXC::ImageOps::Allocate(*image, 2, 2, QXC::FORMAT_RGBA8888);
    image->dataSize = image->faceSize;
    image->data = std::make_unique<std::uint8_t[]>(image->dataSize);
    image->kind = QXC::IMAGE_2D;
    image->layers = 1;
    auto* texture = new UVQ::UVQTexture(image, true);
    EXPECT_EQ(texture->commitTexture(), 0);
    return texture;
}

// Tests change the material, bind it and read the resulting draw record. Most of them give the
// material no shaders of its own and rely on the one bound in SetUp.
class UVQMaterialTest : public dx11testing::ShaderLibraryFixture {
protected:
    void SetUp() override {
        dx11testing::ShaderLibraryFixture::SetUp();
        material_.reset(factory_.Create("surface", nullptr, nullptr));
        host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // Binding a material without shaders leaves the stages as they are, so this pair stays
        // active and later draws have a shader to run.
        Shader::Bind(PostShader("pp.vs", "texture_copy.fs"));
    }
    void TearDown() override {
        // The material goes first, as its slots point at textures that textures_ owns.
        material_.reset();
        textures_.clear();
        dx11testing::ShaderLibraryFixture::TearDown();
    }

    Shader* PostShader(const char* vertex, const char* pixel) {
        // CreateShader writes the status only on failure, so it has to start at 0 for the check
        // below to mean anything.
        int status = 0;
        Shader* shader = material_->CreateShader(vertex, pixel, {"SV_30"}, status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(shader, nullptr);
        return shader;
    }
    // The fixture owns the texture and the material gets a plain pointer. The pointer stays valid
    // when the vector grows, because only the owning pointers move. Giving the same slot twice
    // replaces the entry but keeps the older texture alive until tear-down.
    UVQ::UVQTexture* Give(int slot) {
        textures_.emplace_back(NewTexture());
        material_->textures[slot] = textures_.back().get();
        return textures_.back().get();
    }
    // Binds, then draws once so the context's state is recorded.
    const d3dref::DrawRecord& BindAndDraw(QXR::MeshKind kind, int variant, int* counted = nullptr) {
        // Bind adds to the count, so each call starts from 0 and the caller gets the number for
        // this bind alone. Read the returned record before the next draw, which may move the
        // records.
        int count = 0;
        material_->Bind(count, kind, variant);
        if (counted) *counted = count;
        host_.immediate()->Draw(3, 0);
        return draws().back();
    }

    UVQ::MaterialFactory factory_;
    std::unique_ptr<UVQ::Material> material_;
    std::vector<std::unique_ptr<UVQ::UVQTexture>> textures_;
};

TEST_F(UVQMaterialTest, FactoryMakesAMaterialWithoutShadersOrVideo) {
    EXPECT_EQ(material_->GetName(), "surface");
    // Checks each mesh kind for both the normal and the depth-only pass.
    for (int kind = 0; kind < QXR::Material::kMeshKindCount; ++kind) {
        EXPECT_EQ(material_->GetShader(static_cast<QXR::MeshKind>(kind), false), nullptr);
        EXPECT_EQ(material_->GetShader(static_cast<QXR::MeshKind>(kind), true), nullptr);
    }
    EXPECT_EQ(material_->GetVideoTexture(), nullptr);
    EXPECT_EQ(material_->planarMap, nullptr);
    EXPECT_EQ(material_->GetParameterFilename(), "materials/surface.json");
}

// The same file names and defines must give the same pointer, which shows that the material's
// CreateShader and a direct call share one cache. Another pixel file must give another shader.
TEST_F(UVQMaterialTest, CreateShaderGoesThroughTheShaderCache) {
    Shader* shader = PostShader("pp.vs", "texture_copy.fs");
    const ShaderDefines defines{"SV_30"};
    EXPECT_EQ(Shader::CreateShader("pp.vs", "texture_copy.fs", &defines), shader);
    EXPECT_NE(PostShader("pp.vs", "pp.fs"), shader);

    int status = 0;
    // A pair whose pixel file does not exist gives null and sets the status, although the vertex
    // file is known.
    EXPECT_EQ(material_->CreateShader("pp.vs", "no_such_shader.fs", {}, status), nullptr);
    EXPECT_EQ(status, QXC::QXC_SHADER_ERROR);
}

TEST_F(UVQMaterialTest, BindPicksTheShaderByKindAndPass) {
    // Four different file pairs, so a mix-up of kind or pass would show as a wrong shader.
    material_->normalShaders[QXR::MESH_PLAIN] = PostShader("pp.vs", "texture_copy.fs");
    material_->normalShaders[QXR::MESH_SKINNED] = PostShader("pp.vs", "pp.fs");
    material_->depthOnlyShaders[QXR::MESH_PLAIN] = PostShader("color_blur.vs", "color_blur.fs");
    material_->depthOnlyShaders[QXR::MESH_SKINNED] = PostShader("pp.vs", "re.fs");
    // Variant -1 is the depth-only pass. Variant 1, the colour pass after it, uses the normal
    // shaders just like variant 0.
    struct Case {
        QXR::MeshKind kind;
        int variant;
        Shader* expected;
    } cases[] = {
        {QXR::MESH_PLAIN, 0, material_->normalShaders[QXR::MESH_PLAIN]},
        {QXR::MESH_PLAIN, 1, material_->normalShaders[QXR::MESH_PLAIN]},
        {QXR::MESH_SKINNED, 0, material_->normalShaders[QXR::MESH_SKINNED]},
        {QXR::MESH_PLAIN, -1, material_->depthOnlyShaders[QXR::MESH_PLAIN]},
        {QXR::MESH_SKINNED, -1, material_->depthOnlyShaders[QXR::MESH_SKINNED]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variant " << c.variant);
        const d3dref::DrawRecord& draw = BindAndDraw(c.kind, c.variant);
        EXPECT_EQ(UVQ::GetCurrentShader(), c.expected);
        // Compares the ids in the record as well, because the current-shader pointer alone would
        // not prove that the context received the shader.
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, host_.id(c.expected->vertex.shader));
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, host_.id(c.expected->pixel.shader));
    }
    // No instanced shader: the current one becomes null and the stages keep what was bound.
    BindAndDraw(QXR::MESH_INSTANCED, 0);
    // A caller that uses the current shader after a bind has to allow for null.
    EXPECT_EQ(UVQ::GetCurrentShader(), nullptr);
}

// Leaves gaps between the slots on purpose, so a bind that packed the textures together would
// fail.
TEST_F(UVQMaterialTest, TexturesAreBoundAtTheirSlotsAndCounted) {
    UVQ::UVQTexture* first = Give(0);
    UVQ::UVQTexture* third = Give(2);
    UVQ::UVQTexture* eighth = Give(7);
    Give(8);  // past the bound slots
    UVQ::UVQTexture* further = NewTexture();  // the material owns its texture array
    material_->textureArray = further;

    int counted = 0;
    const d3dref::DrawRecord& draw = BindAndDraw(QXR::MESH_PLAIN, 0, &counted);
    // Slots 0, 2 and 7 count. The texture in slot 8 is not bound at all, and the texture array is
    // bound but not counted.
    EXPECT_EQ(counted, 3);
    const std::vector<UINT64>& views = draw.stages[d3dref::StagePixel].shaderResources;
    // The texture array sits in slot 15, so the list has 16 entries. Slots without a texture, and
    // slot 8, read as 0.
    ASSERT_EQ(views.size(), 16u);
    const std::vector<UINT64> expected = {host_.id(first->GetView()), 0, host_.id(third->GetView()), 0, 0, 0, 0,
                                          host_.id(eighth->GetView()), 0, 0, 0, 0, 0, 0, 0,
                                          host_.id(further->GetView())};
    EXPECT_EQ(views, expected);
    ASSERT_FALSE(draw.stages[d3dref::StagePixel].samplers.empty());
    // The texture brings its own sampler to the same slot.
    EXPECT_EQ(draw.stages[d3dref::StagePixel].samplers[0], host_.id(first->GetSampler()));
}

// Slot 0 holds a texture as well, to show that the video wins while it exists and that the texture
// returns when the video is gone.
TEST_F(UVQMaterialTest, AVideoTakesSlotZeroAndIsNotCounted) {
    QXC::Testing::TheoraFixture video;
    video.frames = QXC::Testing::LumaRamp(3, 20);
    QXC::Testing::DataFolder folder;  // the shaders are cached by now
    folder.Write("videos/screen.ogv", QXC::Testing::MakeTheoraOgg(video));

    Give(0);
    UVQ::UVQTexture* second = Give(1);
    material_->SetVideo("videos/screen.ogv");
    ASSERT_NE(material_->GetVideoTexture(), nullptr);
    ASSERT_NE(material_->GetVideoTexture()->GetView(), nullptr);

    int counted = 0;
    const d3dref::DrawRecord& draw = BindAndDraw(QXR::MESH_PLAIN, 0, &counted);
    // Only the texture in slot 1 counts; slot 0 went to the video.
    EXPECT_EQ(counted, 1);
    const std::vector<UINT64>& views = draw.stages[d3dref::StagePixel].shaderResources;
    ASSERT_GE(views.size(), 2u);
    EXPECT_EQ(views[0], host_.id(material_->GetVideoTexture()->GetView()));
    EXPECT_EQ(views[1], host_.id(second->GetView()));
    // Just has to run with a video present; no picture is compared.
    material_->UpdateVideo(0.5f);

    // A video that cannot be read replaces the old one by none: texture 0 is bound again.
    material_->SetVideo("videos/missing.ogv");
    // The old video is dropped before the new file is tried, so a failed load does not leave the
    // previous one playing.
    EXPECT_EQ(material_->GetVideoTexture(), nullptr);
    BindAndDraw(QXR::MESH_PLAIN, 0, &counted);
    // With the video gone, slot 0 is counted again beside slot 1.
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(draws().back().stages[d3dref::StagePixel].shaderResources[0], host_.id(textures_[0]->GetView()));
}

// One material type and pass with the full state expected at the draw. The factors are compared
// only when blend is TRUE; in the other rows they are fillers.
struct StateCase {
    int type;
    int variant;
    BOOL depthTest;
    D3D11_COMPARISON_FUNC func;
    D3D11_DEPTH_WRITE_MASK write;
    BOOL blend;
    D3D11_BLEND source, destination, sourceAlpha, destinationAlpha;
    D3D11_CULL_MODE cull;
    float minDepth, maxDepth;
};

// After Unbind: no test, LESS, write all, no blending, no culling, depth 0 to 1.
constexpr D3D11_COMPARISON_FUNC kLess = D3D11_COMPARISON_LESS;
constexpr D3D11_COMPARISON_FUNC kLessEqual = D3D11_COMPARISON_LESS_EQUAL;
constexpr D3D11_COMPARISON_FUNC kEqual = D3D11_COMPARISON_EQUAL;
constexpr D3D11_DEPTH_WRITE_MASK kAll = D3D11_DEPTH_WRITE_MASK_ALL;
constexpr D3D11_DEPTH_WRITE_MASK kZero = D3D11_DEPTH_WRITE_MASK_ZERO;
// Rows without blending use ONE and ZERO as their factor pairs.
constexpr D3D11_BLEND kOne = D3D11_BLEND_ONE;
constexpr D3D11_BLEND kNil = D3D11_BLEND_ZERO;
constexpr D3D11_BLEND kSrcA = D3D11_BLEND_SRC_ALPHA;
constexpr D3D11_BLEND kInvSrcA = D3D11_BLEND_INV_SRC_ALPHA;

// A row lists the whole state, including what the type leaves untouched since Unbind. Type 2, for
// example, shows kAll because its case sets no write mask, and type 1 shows no culling because its
// case sets no cull mode. A change to the reset values in Unbind therefore changes many rows.
const StateCase kStateCases[] = {
    {1, 0, TRUE, kLessEqual, kZero, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_NONE, 1, 1},
    {2, 0, TRUE, kLess, kAll, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {16, 0, TRUE, kLess, kAll, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {3, 0, TRUE, kLess, kZero, TRUE, kOne, kOne, kOne, kOne, D3D11_CULL_NONE, 0, 1},
    {5, 0, TRUE, kLess, kZero, TRUE, kOne, kOne, kOne, kOne, D3D11_CULL_NONE, 0, 1},
    {4, 0, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_NONE, 0, 1},
    {6, 0, TRUE, kLess, kZero, TRUE, kOne, kInvSrcA, kOne, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {15, 0, TRUE, kLess, kZero, TRUE, kOne, kInvSrcA, kOne, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {9, 0, TRUE, kEqual, kZero, TRUE, D3D11_BLEND_DEST_COLOR, kNil, D3D11_BLEND_DEST_ALPHA, kNil, D3D11_CULL_NONE, 0, 1},
    {11, 0, TRUE, kEqual, kZero, TRUE, D3D11_BLEND_DEST_COLOR, kNil, D3D11_BLEND_DEST_ALPHA, kNil, D3D11_CULL_NONE, 0, 1},
    {12, 0, TRUE, kLessEqual, kZero, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {13, 0, TRUE, kLess, kZero, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {14, 0, TRUE, kLess, kZero, TRUE, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_DEST_ALPHA,
     D3D11_BLEND_SRC_ALPHA, D3D11_CULL_NONE, 0, 1},
    {0, 0, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_BACK, 0, 1},
    {10, 0, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_BACK, 0, 1},
    {17, 0, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_BACK, 0, 1},
    // The z-prepass of types 0 and 4: the depth-only pass, then the colour pass after it.
    {0, -1, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_BACK, 0, 1},
    {4, -1, TRUE, kLess, kAll, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_NONE, 0, 1},
    {0, 1, TRUE, kLessEqual, kZero, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_BACK, 0, 1},
    {4, 1, TRUE, kEqual, kZero, FALSE, kOne, kNil, kOne, kNil, D3D11_CULL_NONE, 0, 1},
    // Other types take no prepass states.
    {13, -1, TRUE, kLess, kZero, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
    {12, 1, TRUE, kLessEqual, kZero, TRUE, kSrcA, kInvSrcA, kSrcA, kInvSrcA, D3D11_CULL_NONE, 0, 1},
};

TEST_F(UVQMaterialTest, EachTypeSetsItsStatesFromTheUnboundStates) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant);
        // Needed before each case, since a bind sets only part of the state. Without it the depth
        // range 1 to 1 of the first row would carry over into the rows after it.
        UVQ::Material::Unbind();
        material_->materialType = static_cast<QXC::MaterialType>(c.type);
        // The material has no shaders, so the variant affects only the states here.
        const d3dref::DrawRecord& draw = BindAndDraw(QXR::MESH_PLAIN, c.variant);
        EXPECT_EQ(draw.depthStencil.DepthEnable, c.depthTest);
        EXPECT_EQ(draw.depthStencil.DepthFunc, c.func);
        EXPECT_EQ(draw.depthStencil.DepthWriteMask, c.write);
        const D3D11_RENDER_TARGET_BLEND_DESC& blend = draw.blend.RenderTarget[0];
        EXPECT_EQ(blend.BlendEnable, c.blend);
        if (c.blend) {
            EXPECT_EQ(blend.SrcBlend, c.source);
            EXPECT_EQ(blend.DestBlend, c.destination);
            EXPECT_EQ(blend.BlendOp, D3D11_BLEND_OP_ADD);
            EXPECT_EQ(blend.SrcBlendAlpha, c.sourceAlpha);
            EXPECT_EQ(blend.DestBlendAlpha, c.destinationAlpha);
            EXPECT_EQ(blend.BlendOpAlpha, D3D11_BLEND_OP_ADD);
        }
        // Culling is checked in all rows: types 0, 10 and 17 cull back faces, while type 4 does
        // not in either prepass variant.
        EXPECT_EQ(draw.rasterizer.CullMode, c.cull);
        ASSERT_FALSE(draw.viewports.empty());
        // The depth range reaches the context as part of the viewport, so it is read there.
        EXPECT_EQ(draw.viewports[0].MinDepth, c.minDepth);
        EXPECT_EQ(draw.viewports[0].MaxDepth, c.maxDepth);
    }
}

// The first material leaves depth writes off and blending on. The second has a type that sets no
// states, so its draw has to show the values of the first. This is why a frame that mixes types
// depends on Unbind between them.
TEST_F(UVQMaterialTest, ATypeSevenBindKeepsThePreviousStatesUntilUnbind) {
    material_->materialType = QXC::MATERIAL_FIRE;
    BindAndDraw(QXR::MESH_PLAIN, 0);
    // A second material, so the kept states cannot be explained by something stored in the first.
    auto other = std::unique_ptr<UVQ::Material>(factory_.Create("light", nullptr, nullptr));
    other->materialType = QXC::MATERIAL_OMILIGHT;
    int count = 0;
    other->Bind(count, QXR::MESH_PLAIN, 0);
    host_.immediate()->Draw(3, 0);
    const d3dref::DrawRecord& kept = draws().back();
    EXPECT_EQ(kept.depthStencil.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
    EXPECT_TRUE(kept.blend.RenderTarget[0].BlendEnable);
    // Together with the enabled blending, this factor identifies the state as the one the first
    // material set.
    EXPECT_EQ(kept.blend.RenderTarget[0].DestBlend, D3D11_BLEND_INV_SRC_ALPHA);

    // Static, so no material is needed and it resets states whichever one set them.
    UVQ::Material::Unbind();
    // State is visible only in a draw record, so the reset needs a draw of its own, without a bind
    // before it.
    host_.immediate()->Draw(3, 0);
    const d3dref::DrawRecord& reset = draws().back();
    EXPECT_FALSE(reset.depthStencil.DepthEnable);
    EXPECT_EQ(reset.depthStencil.DepthFunc, D3D11_COMPARISON_LESS);
    EXPECT_EQ(reset.depthStencil.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ALL);
    // The factors are not checked, because Unbind only switches blending off.
    EXPECT_FALSE(reset.blend.RenderTarget[0].BlendEnable);
    EXPECT_EQ(reset.rasterizer.CullMode, D3D11_CULL_NONE);
    // Part of the reset too, because the sky type narrows the range to 1.
    EXPECT_EQ(reset.viewports[0].MinDepth, 0.0f);
    EXPECT_EQ(reset.viewports[0].MaxDepth, 1.0f);
}

} // namespace
