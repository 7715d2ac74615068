// The GPU particle emitter on the reference device, which runs no shaders: what Process creates,
// what each step binds and uploads, what the draw binds, how the ring positions and emission
// move, and that the compiled particle shaders reflect as the code binds them.

#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <qxc/file.h>
#include <qxc/keyframe_node.h>

#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/uvq_emitter.h"

namespace {

using UVQ::UVQEmitter;

// Simulate reads only the x component of the track value, so the wanted factor goes there. The
// constant segment type keeps it the same at any time the test simulates.
QXC::KeyframeNode* ConstantTrack(float value) {
    auto* node = new QXC::KeyframeNode;
    node->segment = new QXC::KeyframeSegment;
    node->segment->type = QXC::KEYFRAME_CONSTANT;
    node->segment->firstValue = QXC::Vector4(value, 0, 0, 1);
    return node;
}

D3D11_BUFFER_DESC DescOf(ID3D11Buffer* buffer) {
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    return desc;
}

// The index counts floats, not bytes, so it matches the offsets FillConstants uses. The copy
// avoids reading a float through a byte pointer.
float FloatAt(const std::vector<BYTE>& bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

// For the two write positions, which are stored as integer bits; read as floats they would give
// meaningless values.
std::uint32_t UintAt(const std::vector<BYTE>& bytes, std::size_t index) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + index * sizeof(std::uint32_t), sizeof(std::uint32_t));
    return value;
}

// The reflection of a compiled particle shader; null when it does not reflect.
ID3D11ShaderReflection* Reflect(const std::string& compiledName) {
    const std::vector<unsigned char> code = Shader::ReadFile(compiledName, "shaders_dx_bin/");
    ID3D11ShaderReflection* reflection = nullptr;
    // An empty file and a failed reflection both come back as null. On success the caller holds a
    // reference and has to release it.
    if (code.empty() || FAILED(D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection,
                                          reinterpret_cast<void**>(&reflection)))) {
        return nullptr;
    }
    return reflection;
}

// Gives each test a reference device, the buffer factories, the compiled shader folder and a
// committed constant buffer at slot 4. Tests read the results back from the draw records and
// live-object counts of the device.
class UvqEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        UVQ::InstallBufferFactories();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
        Shader::SetShaderDirectory("es3");
        constants_ = std::make_unique<UVQ::UVQConstantBuffer>(UVQEmitter::kConstantBytes);
        ASSERT_EQ(constants_->commit(), QXC::BufferOk);
        // The emitter only maps and fills this buffer and does not bind it, so the slot has to be
        // set here, as the scene does.
        constants_->bind(4);
        // Taken after the constant buffer exists, so the count holds the fixture's own objects and
        // anything above it comes from the test.
        liveBefore_ = host_.inspection()->LiveObjectCount();
    }
    void TearDown() override {
        // The emitter goes first, because it points at a cached shader and at the constant buffer,
        // both of which are destroyed next. The factories are unregistered last so that no later
        // test inherits them.
        emitter_.reset();
        Shader::ClearCache();
        constants_.reset();
        QXC::File::ClearDataPaths();
        QXC::RegisterBufferFactories(nullptr, nullptr, nullptr);
    }

    // A processed emitter with the scene's constants.
    UVQEmitter& Processed() {
        // A second call in one test replaces the emitter, so references from an earlier call are
        // no longer valid afterwards. That gives table-driven tests a fresh ring for each case.
        emitter_ = std::make_unique<UVQEmitter>("fire", nullptr, nullptr);
        emitter_->Process();
        emitter_->particleConstants = constants_.get();
        // Draw counts in the tests start from here, after whatever Process did.
        host_.inspection()->ClearDrawRecords();
        return *emitter_;
    }
    const std::vector<d3dref::DrawRecord>& Draws() { return host_.inspection()->DrawRecords(); }
    UINT64 Id(ID3D11DeviceChild* object) { return host_.id(object); }
    // Lets a test compare a wrapped buffer with the identifiers in the draw records, which name
    // the underlying Direct3D buffer.
    UINT64 Id(UVQ::UVQVertexBuffer* buffer) { return host_.id(buffer->GetBuffer()); }
    // A first frame (from time 0) that runs `steps` steps, 2 to 5: a due frame of s seconds runs
    // trunc(s / 0.025) + 1 of them.
    static std::uint32_t StepsMs(int steps) { return static_cast<std::uint32_t>((steps - 1) * 25 + 5); }

    dx11testing::ReferenceHost host_;
    std::unique_ptr<UVQ::UVQConstantBuffer> constants_;
    std::unique_ptr<UVQEmitter> emitter_;
    UINT liveBefore_ = 0;
};

// Uses no fixture and thus no device: building, configuring and destroying an emitter that was
// never processed has to work without one.
TEST(UvqAnimatedEmitterFactoryTest, CreatesAnUnprocessedEmitterOfType7) {
    UVQ::UVQAnimatedEmitterFactory factory;
    std::unique_ptr<QXC::Object> object(factory.Create("torch", nullptr, nullptr));
    auto* emitter = dynamic_cast<UVQEmitter*>(object.get());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetType(), QXC::OBJECT_EMITTER_7);
    EXPECT_EQ(emitter->GetName(), "torch");
    EXPECT_EQ(emitter->advectionLayout, nullptr);
    EXPECT_EQ(emitter->streamOutputShader, nullptr);
    EXPECT_EQ(emitter->particleBuffers[0], nullptr);
    EXPECT_EQ(emitter->drawnBuffer, nullptr);
    EXPECT_EQ(emitter->writePosition, 0u);
    // The time makes no difference, as emission is counted in the GPU steps and not here.
    EXPECT_EQ(emitter->Update(5000.0f), 0);
    // The ring emitter's presets and slots stay.
    emitter->SetTypeSteam();
    EXPECT_EQ(emitter->type, QXC::EMITTER_STEAM);
    emitter->SetApertureY(3.0f);
    EXPECT_EQ(emitter->spawnApertureY, 3.0f);
}

TEST_F(UvqEmitterTest, ProcessCreatesTheRingBuffersQuadLayoutsAndStates) {
    UVQEmitter& emitter = Processed();
    EXPECT_EQ(emitter.particleCount, 1000);
    ASSERT_NE(emitter.advectionShader, nullptr);
    // The define appears in the compiled file name, which shows that the SV_30 variant was picked.
    EXPECT_EQ(emitter.advectionShader->vertex.name, "shaders.30/particleAdvect.vs.SV_30.cso");
    EXPECT_EQ(emitter.advectionShader->pixel.name, "shaders.30/particleAdvect.fs.SV_30.cso");
    ASSERT_NE(emitter.streamOutputShader, nullptr);
    ASSERT_NE(emitter.advectionLayout, nullptr);
    ASSERT_NE(emitter.depthOffState, nullptr);
    // The draw layout depends on the scene's shader, so it exists only after setRenderShader.
    EXPECT_EQ(emitter.renderLayout, nullptr);

    for (UVQ::UVQVertexBuffer* buffer : emitter.particleBuffers) {
        ASSERT_NE(buffer, nullptr);
        const D3D11_BUFFER_DESC desc = DescOf(buffer->GetBuffer());
        EXPECT_EQ(desc.ByteWidth, 108u * 1000u);
        // Both flags are needed on both buffers because they trade places at every step. Default
        // usage without CPU access fits data that only the GPU reads and writes.
        EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_STREAM_OUTPUT));
        EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
        EXPECT_EQ(desc.CPUAccessFlags, 0u);
    }
    EXPECT_NE(emitter.particleBuffers[0], emitter.particleBuffers[1]);
    // The starting roles: the first step reads buffer 0 and writes buffer 1.
    EXPECT_EQ(emitter.currentBuffer, emitter.particleBuffers[0]);
    EXPECT_EQ(emitter.drawnBuffer, emitter.particleBuffers[0]);
    EXPECT_EQ(emitter.nextBuffer, emitter.particleBuffers[1]);

    const std::vector<float> quad = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, -1, 1, 0, 0, -1, -1, 0, 1};
    // Compares the committed contents, which proves that the vertices were copied into the buffer
    // and not just referred to.
    const std::vector<BYTE> quadBytes = host_.bytes(emitter.quadBuffer->GetBuffer());
    ASSERT_EQ(quadBytes.size(), quad.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(quadBytes.data(), quad.data(), quadBytes.size()), 0);
    EXPECT_EQ(DescOf(emitter.quadBuffer->GetBuffer()).BindFlags, static_cast<UINT>(D3D11_BIND_VERTEX_BUFFER));

    D3D11_DEPTH_STENCIL_DESC depth{};
    emitter.depthOffState->GetDesc(&depth);
    EXPECT_FALSE(depth.DepthEnable);
    EXPECT_EQ(depth.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ZERO);
    EXPECT_FALSE(depth.StencilEnable);
    EXPECT_TRUE(Draws().empty()) << "Process draws nothing";
}

TEST_F(UvqEmitterTest, DestructionReleasesEveryObjectItMade) {
    Processed();
    ASSERT_GT(host_.inspection()->LiveObjectCount(), liveBefore_);
    // Adds the draw layout, so that the destructor has two input layouts to release.
    emitter_->setRenderShader(Shader::CreateShader("fire.vs", "fire.fs", nullptr));
    // The shader cache keeps the shaders; only the emitter's own objects must go.
    const UINT withCachedShaders = host_.inspection()->LiveObjectCount();
    const auto kinds = host_.inspection()->LiveObjectsByKind();
    // The counts are taken on both sides of this line, so the differences belong to the destructor
    // alone.
    emitter_.reset();
    auto after = host_.inspection()->LiveObjectsByKind();
    EXPECT_EQ(kinds.at("Buffer") - after["Buffer"], 3u) << "both particle buffers and the quad";
    EXPECT_EQ(kinds.at("InputLayout") - after["InputLayout"], 2u);
    EXPECT_EQ(kinds.at("GeometryShader") - after["GeometryShader"], 1u);
    // Three buffers, two layouts, one geometry shader and one depth state make seven. An object
    // type added to the emitter changes this total.
    EXPECT_EQ(withCachedShaders - host_.inspection()->LiveObjectCount(), 7u) << "and the depth-off state";
}

TEST_F(UvqEmitterTest, MissingAdvectionShadersFailTheProcess) {
    // Points the file lookup at the shader sources, where the compiled advection shaders are not
    // found.
    QXC::File::SetWorkingDirectory(std::string(DX11_SHADER_SOURCES));
    UVQEmitter emitter("fire", nullptr, nullptr);
    try {
        emitter.Process();
        FAIL() << "Process went through without compiled shaders";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error in UVQEmitter::Process");
    }
    // The shader check comes before any buffer is created, so nothing was made when the error was
    // thrown.
    EXPECT_EQ(emitter.particleBuffers[0], nullptr);
}

TEST_F(UvqEmitterTest, AStepStreamsTheRingIntoTheOtherBufferAndSwapsThem) {
    UVQEmitter& emitter = Processed();
    UVQ::UVQVertexBuffer* first = emitter.particleBuffers[0];
    UVQ::UVQVertexBuffer* second = emitter.particleBuffers[1];

    // 20 ms is below the 25 ms step. The time is not lost but counts towards the next call.
    emitter.Simulate(20);
    EXPECT_TRUE(Draws().empty()) << "less than one step due";
    EXPECT_EQ(emitter.drawnBuffer, first);

    // Last frame's draw left the drawn buffer at slot 1.
    emitter.BindForDraw();
    emitter.Simulate(20 + 40);  // 0.02 + 0.04 s: trunc(0.06 / 0.025) + 1 = 3 steps
    ASSERT_EQ(Draws().size(), 3u);
    // The source alternates at every step, starting with the buffer that is current after Process.
    // Three steps read first, second, first, so the last write lands in second.
    UVQ::UVQVertexBuffer* expectedRead[3] = {first, second, first};
    for (std::size_t i = 0; i < Draws().size(); ++i) {
        SCOPED_TRACE(i);
        const d3dref::DrawRecord& draw = Draws()[i];
        EXPECT_EQ(draw.kind, d3dref::DrawKind::Draw);
        EXPECT_EQ(draw.vertexCount, 1000u);
        EXPECT_EQ(draw.startVertex, 0u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        // Checked on each step although Simulate binds the layout, shaders and states once, to
        // show that Advance leaves them in place.
        EXPECT_EQ(draw.inputLayout, Id(emitter.advectionLayout));
        EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, Id(emitter.advectionShader->vertex.shader));
        EXPECT_EQ(draw.stages[d3dref::StageGeometry].shader, Id(emitter.streamOutputShader));
        EXPECT_EQ(draw.stages[d3dref::StagePixel].shader, 0u);
        EXPECT_EQ(draw.depthStencilState, Id(emitter.depthOffState));
        ASSERT_GE(draw.vertexBuffers.size(), 1u);
        EXPECT_EQ(draw.vertexBuffers[0].buffer, Id(expectedRead[i]));
        EXPECT_EQ(draw.vertexBuffers[0].stride, 108u);
        EXPECT_EQ(draw.vertexBuffers[0].offset, 0u);
        // BindForDraw above put the first buffer at slot 1, and the second step writes to that
        // buffer. Advance therefore has to clear the slot.
        for (std::size_t slot = 1; slot < draw.vertexBuffers.size(); ++slot) {
            EXPECT_EQ(draw.vertexBuffers[slot].buffer, 0u) << "no other input while the ring is written";
        }
        ASSERT_GE(draw.streamOutTargets.size(), 1u);
        // Whichever buffer is read, the other must be the target.
        EXPECT_EQ(draw.streamOutTargets[0], Id(expectedRead[i] == first ? second : first));
        ASSERT_GT(draw.stages[d3dref::StageVertex].constantBuffers.size(), 4u);
        EXPECT_EQ(draw.stages[d3dref::StageVertex].constantBuffers[4], host_.id(constants_->GetBuffer()));
    }
    EXPECT_EQ(emitter.drawnBuffer, second) << "the buffer the third step wrote";
    EXPECT_EQ(emitter.currentBuffer, second);
    EXPECT_EQ(emitter.nextBuffer, first);
    EXPECT_EQ(emitter.liveCount, 1000u);

    // Afterwards nothing is left bound for stream output or in the geometry stage.
    ID3D11Buffer* target = nullptr;
    // A target left bound would conflict with reading the same buffer in the draw. The getters
    // would return a counted reference, but here both pointers are expected to be null.
    host_.immediate()->SOGetTargets(1, &target);
    EXPECT_EQ(target, nullptr);
    ID3D11GeometryShader* geometry = nullptr;
    host_.immediate()->GSGetShader(&geometry, nullptr, nullptr);
    EXPECT_EQ(geometry, nullptr);
}

TEST_F(UvqEmitterTest, StepsAreCappedAtFivePerFrame) {
    UVQEmitter& emitter = Processed();
    // Ten seconds would be about 400 steps of 25 ms; only five run.
    emitter.Simulate(10000);
    EXPECT_EQ(Draws().size(), 5u);
    host_.inspection()->ClearDrawRecords();
    // 9000 - 10000 wraps to 4294966296 ms as an unsigned number, so the frame hits the cap again
    // and does not run zero steps.
    emitter.Simulate(9000);  // a time going back is a huge unsigned frame
    EXPECT_EQ(Draws().size(), 5u);
}

TEST_F(UvqEmitterTest, EmissionMovesTheWritePositionByWholeParticles) {
    // Each case starts at write position 0 with an empty accumulator and runs one frame. The
    // expected values are those after its last step.
    struct Case {
        const char* name;
        float rate;
        float trackValue;  // < 0: no track
        int steps;
        std::uint32_t writePosition;
        float accumulator;
    };
    const Case cases[] = {
        // 10 per second: 0.25 a step, one particle every fourth step, then the fraction restarts.
        {"rate 10, three steps", 10.0f, -1.0f, 3, 0, 0.75f},
        {"rate 10, four steps", 10.0f, -1.0f, 4, 1, 0.0f},
        {"rate 10, five steps", 10.0f, -1.0f, 5, 1, 0.25f},
        // 100 per second: 2.5 a step, the half dropped after each emission.
        {"rate 10, two steps", 10.0f, -1.0f, 2, 0, 0.5f},
        {"rate 100, two steps", 100.0f, -1.0f, 2, 4, 0.0f},
        {"track 0.5 halves the rate", 100.0f, 0.5f, 2, 2, 0.0f},
        {"track above 1 does not raise it", 100.0f, 4.0f, 2, 4, 0.0f},
        {"track 0 stops emission", 100.0f, 0.0f, 3, 0, 0.0f},
        // At most a quarter of the ring a step; positions wrap modulo the capacity.
        {"capped at 250 a step", 1.0e6f, -1.0f, 5, 250, 0.0f},
        {"a negative rate emits nothing", -40.0f, -1.0f, 2, 0, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh emitter for every case, so that no position, fraction or track carries over from
        // the one before.
        UVQEmitter& emitter = Processed();
        emitter.spawnRate = c.rate;
        if (c.trackValue >= 0.0f) {
            emitter.rateTrack = ConstantTrack(c.trackValue);
        }
        emitter.Simulate(StepsMs(c.steps));
        EXPECT_EQ(Draws().size(), static_cast<std::size_t>(c.steps));
        // With 250 a step, five steps add up to 1250, which wraps to 250 in the ring of 1000.
        EXPECT_EQ(emitter.writePosition, c.writePosition % 1000u);
        // Checks the carried fraction. At rate 100 it is 0, because the half left over from 2.5 is
        // dropped; at -40 it is -2 after two steps, as each one adds -1 and nothing resets it.
        EXPECT_FLOAT_EQ(emitter.spawnAccumulator, c.accumulator);
        // The track factor is clipped to 1 at the top, so a track value of 4 leaves the effective
        // rate at 100.
        EXPECT_FLOAT_EQ(emitter.effectiveRate, c.rate * (c.trackValue >= 0.0f ? std::min(c.trackValue, 1.0f) : 1.0f));
    }
}

TEST_F(UvqEmitterTest, EachStepUploadsTheWritePositionsItBirthsBetween) {
    UVQEmitter& emitter = Processed();
    emitter.spawnRate = 1.0e6f;  // 250 a step
    emitter.Simulate(StepsMs(5));
    ASSERT_EQ(Draws().size(), 5u);
    // Each row is the position before and after one step. The fourth wraps from 750 to 0, so the
    // second number can be smaller than the first.
    const std::uint32_t expected[5][2] = {{0, 250}, {250, 500}, {500, 750}, {750, 0}, {0, 250}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // All steps share one constant buffer, yet each record holds the bytes as they were at its
        // own draw. This shows that the upload precedes the draw in every step.
        const std::vector<BYTE>& bytes = Draws()[i].stages[d3dref::StageVertex].constantBufferBytes[4];
        ASSERT_EQ(bytes.size(), 336u);
        EXPECT_EQ(UintAt(bytes, 48), expected[i][0]);
        EXPECT_EQ(UintAt(bytes, 49), expected[i][1]);
    }
    EXPECT_EQ(emitter.previousWritePosition, 0u);
    EXPECT_EQ(emitter.writePosition, 250u);
}

TEST_F(UvqEmitterTest, FillConstantsWritesTheEmitterRowsOnly) {
    // Not processed on purpose: FillConstants reads only CPU members and needs no GPU objects.
    UVQEmitter emitter("smoke", nullptr, nullptr);
    emitter.SetTypeSmoke();
    for (int i = 0; i < 16; ++i) {
        // Distinct values 1 to 16 make a missing transpose show up: output float 1 has to be 5,
        // not 2.
        emitter.worldTransforms[0][i] = static_cast<float>(i + 1);
    }
    // A range that crosses the end of the ring, to show that both positions are written as they
    // are.
    emitter.previousWritePosition = 998;
    emitter.writePosition = 7;
    emitter.gravity = 0.3f;
    emitter.minTemplate.speedChange = -0.5f;
    emitter.color = QXC::Vector4(0.1f, 0.2f, 0.3f, 0.4f);
    emitter.drift = QXC::Vector3(1.0f, 2.0f, 3.0f);

    // Filled with a pattern, so that any byte FillConstants writes outside its rows shows up in
    // the comparisons.
    std::vector<BYTE> bytes(336, 0xAB);
    const std::vector<BYTE> untouched = bytes;
    emitter.FillConstants(bytes.data());
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(FloatAt(bytes, row * 4 + column), static_cast<float>(column * 4 + row + 1)) << "transposed";
        }
    }
    // Floats 16 to 47 are the view and view-projection matrices, 32 floats or 128 bytes that the
    // scene writes itself.
    EXPECT_EQ(std::memcmp(bytes.data() + 16 * 4, untouched.data() + 16 * 4, 32 * 4), 0) << "view rows are the scene's";
    EXPECT_EQ(UintAt(bytes, 48), 998u);
    EXPECT_EQ(UintAt(bytes, 49), 7u);
    // Pairs of float index and value. Indices 59 and 67 are both -0.5 because speedChange of the
    // minimum template is stored twice; 63 and 71 repeat that of the maximum template.
    const float expected[][2] = {
        {50, 2.1f},  {51, 20.0f}, {52, 2.4f},  {53, 2.4f},   {54, 2.0f},   {55, -19.0f}, {56, 0.05f},
        {57, 0.05f}, {58, 0.0f},  {59, -0.5f}, {60, 1.1f},   {61, 1.1f},   {62, 0.0f},   {63, -0.002f},
        {64, 0.02f}, {65, 0.02f}, {66, 0.0f},  {67, -0.5f},  {68, 0.04f},  {69, 0.04f},  {70, 0.001f},
        {71, -0.002f}, {72, 0.1f}, {73, 0.2f}, {74, 0.3f},   {75, 0.4f},   {76, 1.0f},   {77, 2.0f},
        {78, 3.0f},  {79, 0.3f},  {80, 4.0f},
    };
    for (const auto& [index, value] : expected) {
        EXPECT_FLOAT_EQ(FloatAt(bytes, static_cast<std::size_t>(index)), value) << "float " << index;
    }
    // The last three floats, 81 to 83, pad the block to 336 bytes and stay unwritten.
    EXPECT_EQ(std::memcmp(bytes.data() + 81 * 4, untouched.data() + 81 * 4, 3 * 4), 0);
    EXPECT_EQ(emitter.writePosition, 7u) << "the ring does not move";
}

TEST_F(UvqEmitterTest, TheRenderLayoutIsBuiltOncePerShaderAndReleasedForNull) {
    UVQEmitter& emitter = Processed();
    const Shader* fire = Shader::CreateShader("fire.vs", "fire.fs", nullptr);
    const Shader* spark = Shader::CreateShader("spark.vs", "spark.fs", nullptr);
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(spark, nullptr);
    auto layouts = [&] { return host_.inspection()->LiveObjectsByKind()["InputLayout"]; };
    // Already includes the advection layout, so the checks below look at the change and not at the
    // total.
    const UINT before = layouts();

    emitter.setRenderShader(fire);
    ASSERT_NE(emitter.renderLayout, nullptr);
    ID3D11InputLayout* first = emitter.renderLayout;
    // The same pointer again returns early: the layout object stays the same and the count does
    // not rise.
    emitter.setRenderShader(fire);
    EXPECT_EQ(emitter.renderLayout, first);
    EXPECT_EQ(layouts(), before + 1);

    // A different shader releases the old layout before the new one is made, so there is never
    // more than one draw layout.
    emitter.setRenderShader(spark);
    EXPECT_EQ(emitter.renderShader, spark);
    EXPECT_EQ(layouts(), before + 1) << "the layout for the previous shader is released";

    emitter.setRenderShader(nullptr);
    EXPECT_EQ(emitter.renderLayout, nullptr);
    EXPECT_EQ(emitter.renderShader, nullptr);
    // Back to the starting count, so null released the layout and did not merely forget it.
    EXPECT_EQ(layouts(), before);
}

TEST_F(UvqEmitterTest, AShaderThatReadsMoreThanTheDrawLayoutIsRefused) {
    UVQEmitter& emitter = Processed();
    // The advection shader reads the whole record, which the draw layout does not give.
    try {
        // This shader also reads inputs such as TANGENT and BINORMAL. kDrawElements does not
        // supply them, so the device refuses the layout.
        emitter.setRenderShader(emitter.advectionShader);
        FAIL() << "layout made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Unexpected error code at: void __cdecl UVQ::UVQEmitter::setRenderShader(const class Shader *)");
    }
    // Both members are null after the failure, so a later call with any shader, including this
    // one, builds a layout again.
    EXPECT_EQ(emitter.renderLayout, nullptr);
    EXPECT_EQ(emitter.renderShader, nullptr);
}

TEST_F(UvqEmitterTest, TheDrawReadsTheQuadAndTheDrawnRecordsPerInstance) {
    UVQEmitter& emitter = Processed();
    // An odd number of steps leaves the result in particleBuffers[1], which sets it apart from the
    // buffer that was drawn at the start.
    emitter.Simulate(StepsMs(3));
    const Shader* fire = Shader::CreateShader("fire.vs", "fire.fs", nullptr);
    ASSERT_NE(fire, nullptr);
    emitter.setRenderShader(fire);
    Shader::Bind(fire);

    // The scene's draw: the emitter's rows, then view and view-projection, then the instances.
    auto* mapped = static_cast<float*>(constants_->map());
    ASSERT_NE(mapped, nullptr);
    // FillConstants leaves the view rows alone, so they can be written in the same mapping. Float
    // 16 starts the view matrix and float 32 the view-projection.
    emitter.FillConstants(mapped);
    mapped[UVQEmitter::kViewFloat] = 5.0f;
    mapped[UVQEmitter::kViewProjectionFloat] = 6.0f;
    constants_->unmap();
    // Comes after Simulate, which leaves a point list and the advection layout bound; without this
    // call the quad would be drawn with those.
    emitter.BindForDraw();
    host_.immediate()->DrawInstanced(UVQEmitter::kQuadVertexCount, emitter.liveCount, 0, 0);

    // Three step draws come first, so the scene's draw is record 3.
    ASSERT_EQ(Draws().size(), 4u);
    const d3dref::DrawRecord& draw = Draws()[3];
    EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawInstanced);
    EXPECT_EQ(draw.vertexCount, 6u);
    EXPECT_EQ(draw.instanceCount, 1000u);
    EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draw.inputLayout, Id(emitter.renderLayout));
    ASSERT_EQ(draw.vertexBuffers.size(), 2u);
    EXPECT_EQ(draw.vertexBuffers[0].buffer, Id(emitter.quadBuffer));
    EXPECT_EQ(draw.vertexBuffers[0].stride, 16u);
    EXPECT_EQ(draw.vertexBuffers[1].buffer, Id(emitter.particleBuffers[1])) << "the buffer the last step wrote";
    EXPECT_EQ(draw.vertexBuffers[1].stride, 108u);
    EXPECT_EQ(draw.stages[d3dref::StageVertex].shader, Id(fire->vertex.shader));
    const std::vector<BYTE>& bytes = draw.stages[d3dref::StageVertex].constantBufferBytes[4];
    ASSERT_EQ(bytes.size(), 336u);
    EXPECT_EQ(FloatAt(bytes, 16), 5.0f);
    EXPECT_EQ(FloatAt(bytes, 32), 6.0f);
    EXPECT_EQ(FloatAt(bytes, 80), emitter.lifetimeSeconds);
    // The device would report mismatched layouts or buffers here, so an empty list covers bindings
    // that the checks above do not name.
    EXPECT_TRUE(host_.inspection()->Messages().empty()) << host_.inspection()->Messages().front().text;
}

TEST_F(UvqEmitterTest, WithoutProcessOrConstantsNothingIsAdvanced) {
    // 80 ms makes four steps due, so only the missing stream-output shader holds them back. The
    // second half removes the constants alone to test the other condition.
    UVQEmitter unprocessed("fire", nullptr, nullptr);
    unprocessed.Simulate(StepsMs(4));
    EXPECT_TRUE(Draws().empty());
    UVQEmitter& noConstants = Processed();
    noConstants.particleConstants = nullptr;
    noConstants.Simulate(StepsMs(4));
    EXPECT_TRUE(Draws().empty());
    // A skipped frame must not swap the buffers either, or the draw would read one that was not
    // written.
    EXPECT_EQ(noConstants.drawnBuffer, noConstants.particleBuffers[0]);
}

// The compiled shaders against what the emitter binds: the record in and out of the advection,
// the constants at register 4 with the offsets FillConstants writes, and the draw inputs.
TEST_F(UvqEmitterTest, TheParticleShadersReflectAsTheEmitterBindsThem) {
    using Semantics = std::vector<std::pair<std::string, UINT>>;
    // The order matters, since the signatures are compared as lists: it follows the record from
    // byte 0 to byte 96.
    const Semantics record = {{"TEX_COORD", 0}, {"TEX_COORD", 1}, {"TEX_COORD", 2}, {"TEX_COORD", 3}, {"TEX_COORD", 4},
                              {"TANGENT", 0},   {"BINORMAL", 0},  {"NORMAL", 0},    {"TEX_COORD", 5}};
    const Semantics draw = {{"POSITION", 0}, {"TEX_COORD", 0}, {"TEX_COORD", 1}, {"TEX_COORD", 2}, {"TEX_COORD", 5}};
    struct Stage {
        const char* file;
        const Semantics* inputs;
        const Semantics* outputs;  // null: not checked
        bool hasConstants;
    };
    // The advection vertex and geometry stages must take in and put out the same record, because
    // the output of one step is the input of the next. The draw shaders read just the quad and
    // three record members.
    const Stage stages[] = {{"shaders.30/particleAdvect.vs.SV_30.cso", &record, &record, true},
                            {"shaders.30/particleAdvect.gs.SV_30.cso", &record, &record, false},
                            {"shaders.30/fire.vs.cso", &draw, nullptr, true},
                            {"shaders.30/spark.vs.cso", &draw, nullptr, true}};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.file);
        ID3D11ShaderReflection* reflection = Reflect(stage.file);
        ASSERT_NE(reflection, nullptr);
        // The semantics the stage reads or writes besides system values, in order.
        auto signature = [&](bool inputs) {
            Semantics found;
            D3D11_SIGNATURE_PARAMETER_DESC p{};
            // There is no count to ask for: the loop ends when the index passes the last parameter
            // and the call fails.
            for (UINT i = 0; SUCCEEDED(inputs ? reflection->GetInputParameterDesc(i, &p)
                                              : reflection->GetOutputParameterDesc(i, &p));
                 ++i) {
                // System values come from the pipeline and not from a vertex buffer, so they have
                // no entry in the layouts.
                if (p.SystemValueType == D3D_NAME_UNDEFINED) {
                    found.emplace_back(p.SemanticName, p.SemanticIndex);
                }
            }
            return found;
        };
        EXPECT_EQ(signature(true), *stage.inputs);
        if (stage.outputs) {
            EXPECT_EQ(signature(false), *stage.outputs);
        }
        if (stage.hasConstants) {
            D3D11_SHADER_INPUT_BIND_DESC binding{};
            ASSERT_EQ(reflection->GetResourceBindingDescByName("ParticleConstants", &binding), S_OK);
            EXPECT_EQ(binding.BindPoint, 4u);
            ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName("ParticleConstants");
            D3D11_SHADER_BUFFER_DESC bufferDesc{};
            ASSERT_EQ(buffer->GetDesc(&bufferDesc), S_OK);
            EXPECT_EQ(bufferDesc.Size, 336u);
            // Byte offsets, four times the float index in FillConstants: previousWrite 48 * 4 =
            // 192, focus 55 * 4 = 220, lifetime 80 * 4 = 320. Moving a member in the shader means
            // changing that method too.
            const std::pair<const char*, UINT> offsets[] = {{"world", 0},          {"view", 64},
                                                            {"viewProjection", 128}, {"previousWrite", 192},
                                                            {"writePosition", 196},  {"focus", 220},
                                                            {"color", 288},          {"gravity", 316},
                                                            {"lifetime", 320}};
            for (const auto& [name, offset] : offsets) {
                D3D11_SHADER_VARIABLE_DESC variable{};
                // Looking up an unknown name still returns an object, whose GetDesc then fails, so
                // a renamed shader variable is caught here and does not crash.
                ASSERT_EQ(buffer->GetVariableByName(name)->GetDesc(&variable), S_OK) << name;
                EXPECT_EQ(variable.StartOffset, offset) << name;
            }
        }
        // Frees the constant buffer and variable interfaces as well; they belong to the reflection
        // and have no Release of their own.
        reflection->Release();
    }
}

} // namespace
