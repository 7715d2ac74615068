// Geometry upload into the buffer pools (the interleaved record, packed normals, index lists) and
// the cached input layouts, on the reference device.

#include <gtest/gtest.h>

#include <d3dcompiler.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_mesh3.h"
#include "qxc/node.h"

namespace {

using UVQ::Mesh3;

// Runs each test on its own reference device. Upload puts its data into pool singletons that
// outlive a single Mesh3, so what a geometry uploaded is checked by binding its pool entry and
// reading the buffer back from the device.
class Mesh3Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_.isValid()); }
    // The pools hold buffers of this test's device. TearDown runs before host_ is destroyed, so
    // deleting them here releases those buffers while the device still exists and gives the next
    // test fresh pools.
    void TearDown() override {
        VboPool::DeleteInstance();
        IndexBufferPool::DeleteInstance();
    }

    // Returns the whole buffer behind a vertex pool entry, or an empty vector when nothing is
    // bound. Resetting the pool's bound index first makes Bind reach the device even if the pool
    // believes the entry is already current. IAGetVertexBuffers adds a reference, hence the
    // Release.
    std::vector<BYTE> vertexBytes(std::uint32_t entry) {
        VboPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        VboPool::Instance()->Bind(entry);
        ID3D11Buffer* buffer = nullptr;
        UINT stride = 0, offset = 0;
        host_.immediate()->IAGetVertexBuffers(0, 1, &buffer, &stride, &offset);
        if (!buffer) return {};
        std::vector<BYTE> bytes = host_.bytes(buffer);
        buffer->Release();
        return bytes;
    }
    // The index counterpart of vertexBytes. Binding entry 0, the value an empty list keeps, makes
    // the second Bind a real change of entry. The bytes are reread as 16-bit indices, so a 6-byte
    // buffer gives three values.
    std::vector<std::uint16_t> indexValues(std::uint32_t entry) {
        IndexBufferPool::Instance()->Bind(0);
        IndexBufferPool::Instance()->Bind(entry);
        ID3D11Buffer* buffer = nullptr;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT offset = 0;
        host_.immediate()->IAGetIndexBuffer(&buffer, &format, &offset);
        if (!buffer) return {};
        const std::vector<BYTE> bytes = host_.bytes(buffer);
        buffer->Release();
        std::vector<std::uint16_t> values(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }
    UINT live(const char* kind) { return host_.inspection()->LiveObjectsByKind()[kind]; }

    // Copies a value out of raw bytes with memcpy, which needs no alignment and breaks no aliasing
    // rule. The range at to at + sizeof(T) must lie inside the vector, so assert the size before
    // reading.
    template <class T>
    static T read(const std::vector<BYTE>& bytes, std::size_t at) {
        T value{};
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        return value;
    }

    dx11testing::ReferenceHost host_;
};

// Three floats make the 12-byte stride, so two vertices fill 24 bytes. Byte 12 is then x of the
// second vertex and byte 20 its z.
TEST_F(Mesh3Test, PositionsAloneMakeATwelveByteRecord) {
    Mesh3 geometry("plain");
    geometry.positions = {{1, 2, 3}, {4, 5, 6}};
    geometry.indexBuffers[0] = {0, 1, 1};
    geometry.Upload();

    EXPECT_EQ(geometry.vertexStride, 12u);
    EXPECT_EQ(geometry.attributes[Mesh3::kPosition].offset, 0u);
    EXPECT_EQ(geometry.attributes[Mesh3::kPosition].stride, 12u);
    // Zero components mark an attribute that the record does not hold.
    EXPECT_EQ(geometry.attributes[Mesh3::kBoneWeights].components, 0u);
    // Entry 0 stands for "nothing uploaded", so a real upload has to give another number.
    ASSERT_NE(geometry.vertexPoolEntry, 0u);
    const std::vector<BYTE> bytes = vertexBytes(geometry.vertexPoolEntry);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(read<float>(bytes, 12), 4.0f);
    EXPECT_EQ(read<float>(bytes, 20), 6.0f);

    EXPECT_EQ(indexValues(geometry.indexPoolEntries[0]), (std::vector<std::uint16_t>{0, 1, 1}));
    EXPECT_EQ(geometry.indexCounts[0], 3u);
    // An empty list gets no entry.
    EXPECT_EQ(geometry.indexPoolEntries[1], 0u);
    EXPECT_EQ(geometry.indexCounts[1], 0u);
    // Upload empties the source arrays. Afterwards the data can only be read from the pools, and
    // the index count only from indexCounts.
    EXPECT_TRUE(geometry.positions.empty());
    EXPECT_TRUE(geometry.indexBuffers[0].empty());
}

// Every attribute present: the record order, the packed vectors and the descriptor of each.
TEST_F(Mesh3Test, EveryAttributeTakesItsPlaceInTheRecord) {
    QXC::Node joint("joint", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Mesh3 geometry("full");
    geometry.texCoords[0] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    geometry.texCoords[1] = {{2, 3}, {4, 5}};
    geometry.positions = {{1, 2, 3}, {7, 8, 9}};
    geometry.normals = {{0, 0, 1}, {1, 0, -1}};
    geometry.tangents = {{1, 0, 0}, {0, 1, 0}};
    geometry.colors = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
    geometry.jointWeights = {{1, 0, 0, 0}, {0.5f, 0.25f, 0.125f, 0.125f}};
    // Joint indices are one flat list with four per vertex, unlike the weights, which hold one
    // four-part value per vertex. Eight numbers here serve two vertices.
    geometry.jointIndices = {0, 0, 0, 0, 3, 2, 1, 0};
    geometry.joints = {&joint};
    geometry.Upload();

    // The sizes add up in record order: 8 + 8 for the coordinates, 12 position, 4 normal, 4
    // tangent, 12 colour, 16 weights and 4 bone indices give 68.
    EXPECT_EQ(geometry.vertexStride, 68u);
    // Each offset is the sum of the sizes before it, for example 8 + 8 + 12 = 28 for the normal.
    // kTexCoordExtra adds no bytes: it describes the same two floats at offset 0 as kTexCoord0.
    const struct {
        Mesh3::AttributeSlot slot;
        std::uint32_t components, offset;
        bool normalized;
    } expected[] = {
        {Mesh3::kTexCoord0, 2, 0, false},  {Mesh3::kTexCoord1, 2, 8, false}, {Mesh3::kPosition, 3, 16, false},
        {Mesh3::kNormal, 4, 28, true},     {Mesh3::kTangent, 4, 32, true},   {Mesh3::kColor, 3, 36, false},
        {Mesh3::kBoneWeights, 4, 48, false}, {Mesh3::kBoneIndices, 4, 64, false},
        {Mesh3::kTexCoordExtra, 2, 0, false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(geometry.attributes[e.slot].components, e.components);
        EXPECT_EQ(geometry.attributes[e.slot].offset, e.offset);
        EXPECT_EQ(geometry.attributes[e.slot].normalized, e.normalized);
        // Attributes are interleaved, so each descriptor steps by the whole record and not by its
        // own size.
        EXPECT_EQ(geometry.attributes[e.slot].stride, 68u);
    }

    const std::vector<BYTE> bytes = vertexBytes(geometry.vertexPoolEntry);
    ASSERT_EQ(bytes.size(), 136u);
    // Reading the second vertex checks stride and offset together, since a wrong stride would
    // still leave the first vertex intact.
    const std::size_t v = 68;  // second vertex
    EXPECT_EQ(read<float>(bytes, v + 0), 0.75f);
    EXPECT_EQ(read<float>(bytes, v + 12), 5.0f);
    EXPECT_EQ(read<float>(bytes, v + 16), 7.0f);
    // Packing maps [-1, 1] onto 0 to 255 and drops the fraction: 1 gives 255, 0 gives 127.5 and so
    // 127, -1 gives 0. The fourth byte is 0. The tangent (0, 1, 0) below becomes 127, 255, 127, 0
    // in the same way.
    EXPECT_EQ((std::vector<BYTE>(bytes.begin() + v + 28, bytes.begin() + v + 32)), (std::vector<BYTE>{255, 127, 0, 0}));
    EXPECT_EQ((std::vector<BYTE>(bytes.begin() + v + 32, bytes.begin() + v + 36)), (std::vector<BYTE>{127, 255, 127, 0}));
    // The colour starts at 36, so its third float lies at 36 + 8 = 44. Likewise the second weight
    // lies at 48 + 4 = 52.
    EXPECT_EQ(read<float>(bytes, v + 44), 0.6f);
    EXPECT_EQ(read<float>(bytes, v + 52), 0.25f);
    // Bone indices are stored as plain bytes in list order, without the scaling used for normals.
    EXPECT_EQ((std::vector<BYTE>(bytes.begin() + v + 64, bytes.begin() + v + 68)), (std::vector<BYTE>{3, 2, 1, 0}));
}

// Tangents are derived when coordinates, positions, normals and indices are there. In this
// triangle u grows along x, so the tangent must be +x. The record is 8 + 12 + 4 + 4 = 28 bytes,
// with the tangent last at 24.
TEST_F(Mesh3Test, MissingTangentsAreComputedAndSecondCoordinatesAloneStartTheRecord) {
    Mesh3 withTangents("lit");
    withTangents.texCoords[0] = {{0, 0}, {1, 0}, {0, 1}};
    withTangents.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    withTangents.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    withTangents.indexBuffers[0] = {0, 1, 2};
    withTangents.Upload();
    EXPECT_EQ(withTangents.vertexStride, 28u);
    EXPECT_EQ(withTangents.attributes[Mesh3::kTangent].offset, 24u);
    const std::vector<BYTE> bytes = vertexBytes(withTangents.vertexPoolEntry);
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(bytes[24], 255);  // tangent along +x

    // Without first coordinates no gap is left for them: the second pair moves to offset 0, the
    // position follows at 8, and the stride is 8 + 12 = 20.
    Mesh3 lightMapped("lightmapped");
    lightMapped.texCoords[1] = {{2, 3}};
    lightMapped.positions = {{1, 1, 1}};
    lightMapped.Upload();
    EXPECT_EQ(lightMapped.vertexStride, 20u);
    EXPECT_EQ(lightMapped.attributes[Mesh3::kTexCoord1].offset, 0u);
    EXPECT_EQ(lightMapped.attributes[Mesh3::kPosition].offset, 8u);
}

// Components outside [-1, 1] pack as the nearest end and NaN as -1, instead of undefined bytes.
TEST_F(Mesh3Test, OutOfRangeNormalsAreClampedWhenPacked) {
    Mesh3 geometry("unnormalised");
    geometry.positions = {{0, 0, 0}};
    // One component for each case: 3.0 is clamped to 1 and packs as 255, -2.5 is clamped to -1 and
    // packs as 0, and NaN also ends as 0. The NaN needs its own case because every ordered
    // comparison with it is false.
    geometry.normals = {{3.0f, -2.5f, std::nanf("")}};
    geometry.Upload();
    // 12 + 4 bytes: normals alone, with no texture coordinates or indices, bring no computed
    // tangent into the record.
    ASSERT_EQ(geometry.vertexStride, 16u);
    const std::vector<BYTE> bytes = vertexBytes(geometry.vertexPoolEntry);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ((std::vector<BYTE>(bytes.begin() + 12, bytes.end())), (std::vector<BYTE>{255, 0, 0, 0}));
}

// Upload works once per geometry. Buffers, pool entries, counts and contents must all stay as the
// first call left them, even when the source arrays have been filled again.
TEST_F(Mesh3Test, ASecondUploadChangesNothing) {
    Mesh3 geometry("twice");
    geometry.positions = {{1, 2, 3}};
    geometry.indexBuffers[0] = {0, 0, 0};
    geometry.indexBuffers[1] = {0, 0, 0};
    geometry.Upload();
    const UINT buffers = live("Buffer");
    const std::uint32_t entries[] = {geometry.vertexPoolEntry, geometry.indexPoolEntries[0], geometry.indexPoolEntries[1]};

    // The first Upload emptied these arrays, so they are refilled with different data. A repeated
    // upload would then show up as x = 9 instead of 1, or as an index count of 1 instead of 3.
    geometry.positions = {{9, 9, 9}};
    geometry.indexBuffers[0] = {0};
    geometry.Upload();
    EXPECT_EQ(live("Buffer"), buffers);
    EXPECT_EQ(geometry.vertexPoolEntry, entries[0]);
    EXPECT_EQ(geometry.indexPoolEntries[0], entries[1]);
    EXPECT_EQ(geometry.indexPoolEntries[1], entries[2]);
    EXPECT_EQ(geometry.indexCounts[0], 3u);
    EXPECT_EQ(read<float>(vertexBytes(geometry.vertexPoolEntry), 0), 1.0f);
}

// Empty geometry is valid input: no exception, no buffer of size zero, and entries that stay 0.
TEST_F(Mesh3Test, AGeometryWithoutDataUploadsNothing) {
    Mesh3 geometry("empty");
    const UINT buffers = live("Buffer");
    EXPECT_NO_THROW(geometry.Upload());
    EXPECT_EQ(live("Buffer"), buffers);
    EXPECT_EQ(geometry.vertexPoolEntry, 0u);
    EXPECT_EQ(geometry.indexPoolEntries[0], 0u);
}

// ---- input layouts ----

std::vector<unsigned char> CompileVertexShader(const std::string& inputs, const std::string& body) {
    // Wraps the declarations and one float4 expression into a complete shader, so a test states
    // only the inputs that its layout has to match.
    const std::string source =
        "struct VsIn { " + inputs + " };\nfloat4 main(VsIn i) : SV_Position { return " + body + "; }\n";
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result =
        D3DCompile(source.data(), source.size(), "layout.vs", nullptr, nullptr, "main", "vs_5_0", 0, 0, &code, &errors);
    // The compiler also uses this blob for warnings, so a shader that compiles with a warning
    // fails the test too.
    if (errors) {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    // An empty vector means failure. Tests that need a valid shader check byteCode before using
    // it, so that a refused layout is not mistaken for a compile error.
    if (FAILED(result) || !code) return {};
    const auto* begin = static_cast<const unsigned char*>(code->GetBufferPointer());
    std::vector<unsigned char> bytes(begin, begin + code->GetBufferSize());
    code->Release();
    return bytes;
}

// Only the byte code is filled in. Creating an input layout needs just the input signature in it,
// not a shader object on the device.
std::unique_ptr<Shader> MakeShader(const std::string& inputs, const std::string& body) {
    auto shader = std::make_unique<Shader>();
    shader->vertex.byteCode = CompileVertexShader(inputs, body);
    return shader;
}

// Inputs are matched to layout elements by semantic name and index, not by order. These four occur
// in both the 2.7 and the 3.0 layouts; the extra TEX_COORD1 element of 2.7 does no harm, because a
// layout may offer more than the shader declares.
const char kPlainInputs[] = "float2 t0 : TEX_COORD0; float3 p : POSITION; float4 n : NORMAL; float4 tg : TANGENT;";
const char kPlainBody[] = "float4(i.p + i.n.xyz + i.tg.xyz, i.t0.x)";
// The bone inputs are missing from the plain layouts, so this shader fits only the skinned kinds
// and serves below as the one that a plain layout must be refused for.
const char kSkinnedInputs[] =
    "float2 t0 : TEX_COORD0; float3 p : POSITION; float4 n : NORMAL; float4 tg : TANGENT; uint4 bi : BONE_INDEX; "
    "float4 bw : BONE_WEIGHT;";
const char kSkinnedBody[] = "float4(i.p + i.n.xyz + i.tg.xyz + i.bw.xyz, i.t0.x + float(i.bi.x))";

struct LayoutCase {
    Mesh3::LayoutKind kind;
    std::vector<std::string> semantics;  // name and index
};

// The list of elements depends on the layout kind and not on the geometry: TEX_COORD1 is expected
// in the 2.7 kinds although this geometry has no second coordinates.
TEST_F(Mesh3Test, EachLayoutKindListsItsElements) {
    Mesh3 geometry("layouts");
    geometry.texCoords[0] = {{0, 0}};
    geometry.positions = {{0, 0, 0}};
    geometry.normals = {{0, 0, 1}};
    geometry.tangents = {{1, 0, 0}};
    geometry.Upload();
    const std::vector<std::string> plain27 = {"TEX_COORD0", "TEX_COORD1", "POSITION0", "NORMAL0", "TANGENT0"};
    const std::vector<std::string> plain30 = {"TEX_COORD0", "POSITION0", "NORMAL0", "TANGENT0"};
    // Takes the list by value, so the plain lists stay unchanged for their own cases.
    auto skinned = [](std::vector<std::string> v) {
        v.insert(v.end(), {"BONE_INDEX0", "BONE_WEIGHT0"});
        return v;
    };
    // The instanced kind is the skinned 3.0 list plus two matrices of four rows each, eight
    // further elements with semantic indices 0 to 3.
    std::vector<std::string> instanced = skinned(plain30);
    for (const char* name : {"INSTANCE_MV", "INSTANCE_INV_MV"})
        for (int row = 0; row < 4; ++row) instanced.push_back(name + std::to_string(row));
    const LayoutCase cases[] = {{Mesh3::kLayout27, plain27},
                                {Mesh3::kLayout27Skinned, skinned(plain27)},
                                {Mesh3::kLayout30, plain30},
                                {Mesh3::kLayout30Skinned, skinned(plain30)},
                                {Mesh3::kLayout30Instanced, instanced}};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<D3D11_INPUT_ELEMENT_DESC> elements = geometry.LayoutElements(c.kind);
        std::vector<std::string> semantics;
        for (const auto& e : elements) semantics.push_back(e.SemanticName + std::to_string(e.SemanticIndex));
        EXPECT_EQ(semantics, c.semantics);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
            const std::string name = e.SemanticName;
            if (name.rfind("INSTANCE_", 0) == 0) {
                // Each row is 16 bytes, so INSTANCE_MV covers 0 to 63 and INSTANCE_INV_MV 64 to
                // 127. Row 2 of the second matrix starts at 64 + 32 = 96. An instance therefore
                // takes 128 bytes in slot 1.
                const UINT base = name == "INSTANCE_MV" ? 0 : 64;
                EXPECT_EQ(e.InputSlot, 1u);
                EXPECT_EQ(e.InputSlotClass, D3D11_INPUT_PER_INSTANCE_DATA);
                EXPECT_EQ(e.InstanceDataStepRate, 1u);
                EXPECT_EQ(e.AlignedByteOffset, base + 16 * e.SemanticIndex);
                EXPECT_EQ(e.Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
                continue;
            }
            EXPECT_EQ(e.InputSlot, 0u);
            EXPECT_EQ(e.InputSlotClass, D3D11_INPUT_PER_VERTEX_DATA);
            EXPECT_EQ(e.InstanceDataStepRate, 0u);
            // The formats must agree with the packing done by Upload: normals and tangents are
            // scaled bytes (UNORM), while bone indices stay integers (UINT).
            const DXGI_FORMAT format = name == "TEX_COORD"   ? DXGI_FORMAT_R32G32_FLOAT
                                       : name == "POSITION"  ? DXGI_FORMAT_R32G32B32_FLOAT
                                       : name == "BONE_INDEX" ? DXGI_FORMAT_R8G8B8A8_UINT
                                       : name == "BONE_WEIGHT" ? DXGI_FORMAT_R32G32B32A32_FLOAT
                                                               : DXGI_FORMAT_R8G8B8A8_UNORM;
            EXPECT_EQ(e.Format, format) << name;
        }
        // Offsets come from the geometry's descriptors.
        EXPECT_EQ(elements[c.kind <= Mesh3::kLayout27Skinned ? 2 : 1].AlignedByteOffset, 8u);
    }
}

TEST_F(Mesh3Test, ALayoutIsBuiltOnceAgainstTheFirstShader) {
    // Counted before the geometry exists, so the final check after the inner block proves that its
    // destructor released the layouts.
    const UINT before = live("InputLayout");
    {
        Mesh3 geometry("cached");
        geometry.positions = {{0, 0, 0}};
        geometry.Upload();
        const auto first = MakeShader(kPlainInputs, kPlainBody);
        // This one reads bone data that the plain layout lacks: the device would refuse it.
        const auto second = MakeShader(kSkinnedInputs, kSkinnedBody);
        ASSERT_FALSE(first->vertex.byteCode.empty());
        ASSERT_FALSE(second->vertex.byteCode.empty());

        geometry.BindLayout30(first.get());
        ID3D11InputLayout* layout = geometry.GetLayout(Mesh3::kLayout30);
        ASSERT_NE(layout, nullptr);
        // Unbinding first means that the layout found below can only come from the second
        // BindLayout30, which therefore has to bind even when it builds nothing.
        host_.immediate()->IASetInputLayout(nullptr);
        EXPECT_NO_THROW(geometry.BindLayout30(second.get()));
        EXPECT_EQ(geometry.GetLayout(Mesh3::kLayout30), layout);
        ID3D11InputLayout* bound = nullptr;
        host_.immediate()->IAGetInputLayout(&bound);
        EXPECT_EQ(bound, layout);
        // IAGetInputLayout adds a reference. Keeping it would leave the layout alive and spoil the
        // live count at the end.
        if (bound) bound->Release();

        // Other kinds are cached apart.
        geometry.BindLayout27_Skinned(second.get());
        // The shader reads only row 3 of each matrix, which is enough for the device to demand
        // both semantics. The temporary shader lives until the end of this statement, and the
        // cached layout does not need it afterwards.
        geometry.BindLayout30_Instanced(MakeShader(std::string(kSkinnedInputs) +
                                                       " float4 mv : INSTANCE_MV3; float4 inv : INSTANCE_INV_MV3;",
                                                   "float4(i.p + i.n.xyz + i.bw.xyz, float(i.bi.x)) + i.mv + i.inv")
                                            .get());
        EXPECT_NE(geometry.GetLayout(Mesh3::kLayout27Skinned), nullptr);
        EXPECT_NE(geometry.GetLayout(Mesh3::kLayout30Instanced), nullptr);
        // One layout each for the 3.0, 2.7 skinned and 3.0 instanced kinds; the second
        // BindLayout30 added none.
        EXPECT_EQ(live("InputLayout"), before + 3);
        // A bound layout is kept alive by the context, so it has to be unbound before the
        // geometry's release can bring the count down.
        host_.immediate()->IASetInputLayout(nullptr);
    }
    // The geometry releases its layouts.
    EXPECT_EQ(live("InputLayout"), before);
}

// Two failures must end in the same exception: a shader whose bone inputs the plain layout lacks,
// and a null shader. The full message is compared, so its wording and the method name in it are
// fixed.
TEST_F(Mesh3Test, ARefusedLayoutThrowsWithTheOperationsName) {
    Mesh3 geometry("refused");
    const auto skinned = MakeShader(kSkinnedInputs, kSkinnedBody);
    const struct {
        void (Mesh3::*bind)(const Shader*);
        const char* name;
    } cases[] = {{&Mesh3::BindLayout27, "BindLayout27"}, {&Mesh3::BindLayout30, "BindLayout30"}};
    for (const auto& c : cases) {
        for (const Shader* shader : {static_cast<const Shader*>(skinned.get()), static_cast<const Shader*>(nullptr)}) {
            try {
                (geometry.*c.bind)(shader);
                ADD_FAILURE() << c.name << " did not throw";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()),
                          std::string("Unexpected error code at: void __cdecl UVQ::Mesh3::") + c.name + "(class Shader *)");
            }
        }
    }
    // A failed bind caches nothing, so a later call with a fitting shader can still build the
    // layout.
    EXPECT_EQ(geometry.GetLayout(Mesh3::kLayout27), nullptr);
}

// Create returns a base pointer that the caller owns. The cast shows that the object is the
// derived type, which starts with no pool entry and no instance buffer.
TEST_F(Mesh3Test, TheFactoryMakesEngineGeometry) {
    UVQ::UVQMesh3Factory factory;
    std::unique_ptr<QXC::Mesh3> made(factory.Create("rock"));
    auto* geometry = dynamic_cast<Mesh3*>(made.get());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->name, "rock");
    EXPECT_EQ(geometry->vertexPoolEntry, 0u);
    EXPECT_EQ(geometry->instanceBuffer, nullptr);
}

} // namespace

// ---- attributes the record lacks ----

// Loading drops the streams a material does not use (normals and tangents without a normal map,
// the second coordinates without a light map), but every layout still names them: their elements
// must stay inside the record, or the last vertex of a draw reads past the pooled buffer.
TEST_F(Mesh3Test, ElementsOfMissingAttributesStayInsideTheRecord) {
    QXC::Node joint("joint", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    // The strides follow from what is present: 12 for positions, 8 + 12 = 20, 8 + 8 + 12 = 28, and
    // 8 + 12 + 4 = 24 with bone indices. No case has normals, and none gets tangents, even with
    // coordinates and indices at hand.
    const struct {
        const char* name;
        bool texCoords0, texCoords1, weights, joints;
        std::uint32_t stride;
    } cases[] = {
        {"positions only", false, false, false, false, 12},
        {"floor without normal map", true, false, false, false, 20},
        {"glow with both coordinates", true, true, false, false, 28},
        {"joints without weights", true, false, false, true, 24},
    };
    // Size in bytes of one element. The default of 4 covers the packed byte formats used for
    // normals, tangents and bone indices.
    auto formatSize = [](DXGI_FORMAT format) -> UINT {
        switch (format) {
        case DXGI_FORMAT_R32G32_FLOAT: return 8;
        case DXGI_FORMAT_R32G32B32_FLOAT: return 12;
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
        default: return 4;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3 geometry(c.name);
        geometry.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        if (c.texCoords0) geometry.texCoords[0] = {{0, 0}, {1, 0}, {0, 1}};
        if (c.texCoords1) geometry.texCoords[1] = {{0, 0}, {1, 0}, {0, 1}};
        if (c.weights) geometry.jointWeights.assign(3, {1, 0, 0, 0});
        if (c.joints) {
            geometry.joints = {&joint};
            geometry.jointIndices.assign(12, 0);
        }
        geometry.indexBuffers[0] = {0, 1, 2};
        geometry.Upload();
        ASSERT_EQ(geometry.vertexStride, c.stride);
        // The skinned kinds are drawn only for geometry with joints.
        std::vector<Mesh3::LayoutKind> kinds = {Mesh3::kLayout27, Mesh3::kLayout30};
        if (c.joints) kinds.insert(kinds.end(), {Mesh3::kLayout27Skinned, Mesh3::kLayout30Skinned, Mesh3::kLayout30Instanced});
        for (Mesh3::LayoutKind kind : kinds) {
            for (const D3D11_INPUT_ELEMENT_DESC& e : geometry.LayoutElements(kind)) {
                // Slot 1 is fed from the instance buffer, so its offsets have nothing to do with
                // the vertex record.
                if (e.InputSlot != 0) continue;
                // Position and size are checked together. In the 24-byte record a 16-byte
                // BONE_WEIGHT may start at 8 at the latest; from 12 it would end at 28, four bytes
                // past the last vertex.
                EXPECT_LE(e.AlignedByteOffset + formatSize(e.Format), c.stride)
                    << "layout " << kind << ": " << e.SemanticName << e.SemanticIndex;
            }
        }
    }
}

// The scene's floor after loading dropped its normals and tangents, drawn whole through the pools
// with the 2.7 layout and a shader that reads every element: the device finds nothing to report.
TEST_F(Mesh3Test, AGeometryWithoutNormalsDrawsInsideItsPooledBuffer) {
    Mesh3 floor("floor");
    floor.texCoords[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    floor.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    floor.indexBuffers[0] = {0, 1, 2, 2, 3, 0};
    floor.Upload();

    // The plain inputs lack TEX_COORD1, so it is added here to make the shader read all five
    // elements of the 2.7 layout.
    const auto shader = MakeShader(std::string(kPlainInputs) + " float2 t1 : TEX_COORD1;",
                                   std::string(kPlainBody) + " + float4(i.t1, 0, 0)");
    ASSERT_FALSE(shader->vertex.byteCode.empty());
    ID3D11VertexShader* vertexShader = nullptr;
    ASSERT_EQ(host_.device()->CreateVertexShader(shader->vertex.byteCode.data(), shader->vertex.byteCode.size(),
                                                 nullptr, &vertexShader),
              S_OK);
    host_.immediate()->VSSetShader(vertexShader, nullptr, 0);
    host_.immediate()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Both pool entries and the layout have to be bound before the draw. The buffer holds exactly
    // 4 vertices of 20 bytes, so an element that leaves the record at index 3 would read beyond
    // byte 80.
    VboPool::Instance()->Bind(floor.vertexPoolEntry);
    IndexBufferPool::Instance()->Bind(floor.indexPoolEntries[0]);
    floor.BindLayout27(shader.get());
    host_.inspection()->ClearDrawRecords();
    host_.immediate()->DrawIndexed(floor.indexCounts[0], 0, 0);

    ASSERT_EQ(host_.inspection()->DrawRecords().size(), 1u);
    std::string errors;
    // Lower severity values are more serious, so this collects corruption and error messages and
    // ignores warnings and information.
    for (const d3dref::Message& m : host_.inspection()->Messages())
        if (m.severity <= D3D11_MESSAGE_SEVERITY_ERROR) errors += m.text + "\n";
    EXPECT_EQ(errors, "");

    host_.immediate()->VSSetShader(nullptr, nullptr, 0);
    host_.immediate()->IASetInputLayout(nullptr);
    vertexShader->Release();
}
