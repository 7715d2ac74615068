// The Direct3D 11 back end created on a headless reference-device host, every message of the
// graphics layer captured, and a small shader library for jobs. A test fails when the device
// raised a message it did not expect.
#pragma once

#include <gtest/gtest.h>

#include <d3dref/host.h>
#include <d3dref/reference_device.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d3d11_instance.h"
#include "ngl/d3d11/d3d11_backend.h"
#include "ngl/testing/log_capture.h"

using ngl::testing::CaptureLog;
using ngl::testing::Logged;
using ngl::testing::LoggedContaining;
using ngl::testing::LoggedLines;

// One shader code's HLSL per stage and its uniform list.
struct TestProgram
{
    // A stage whose text stays empty is skipped by LoadShaders, so a program can consist of a
    // vertex shader alone.
    std::string vertex;
    std::string pixel;
    std::string compute;
    // The order matters: a draw's value array is read in the order of this list, so the first
    // value belongs to the first uniform here.
    std::vector<NGL_shader_uniform> uniforms;
};

// Handed to jobs as their user pointer; LoadShaders reads it.
struct TestShaderLibrary
{
    // Keyed by the shader code given to Draw. Jobs point at this library and do not copy it, so a
    // test can change a program after its job exists and the next build sees the new text.
    std::map<uint32_t, TestProgram> programs;
    // Goes up once per callback, even for a code without a program, so tests can tell a fresh
    // build from a reused or remembered result.
    int calls = 0;
};

// Looks the code up in the library behind the job's user pointer and copies the program into the
// per-stage sources and the uniform list. An unknown code leaves both outputs as they came in.
inline void LoadShaders(const NGL_job_descriptor& job, uint32_t, uint32_t code, NGL_shader_source* sources,
                        std::vector<NGL_shader_uniform>& uniforms)
{
    // The cast is unchecked, so a job using this callback must have its user data set to a
    // TestShaderLibrary before its first draw.
    auto* library = static_cast<TestShaderLibrary*>(job.m_user_data);
    ++library->calls;
    const auto found = library->programs.find(code);
    if (found == library->programs.end())
        return;
    const TestProgram& program = found->second;
    // Entry point and profile are fixed per stage, so the HLSL in tests has to use the names
    // vertex_main, fragment_main and compute_main.
    auto fill = [&](int stage, const std::string& text, const char* entry, const char* profile) {
        if (text.empty())
            return;
        sources[stage].m_source_data = text;
        sources[stage].m_entry_point = entry;
        sources[stage].m_profile = profile;
        // This text comes back in the compiler log: a broken program 5 logs "Info: program 5".
        sources[stage].m_info = "program " + std::to_string(code);
    };
    fill(NGL_VERTEX_SHADER, program.vertex, "vertex_main", "vs_5_0");
    fill(NGL_FRAGMENT_SHADER, program.pixel, "fragment_main", "ps_5_0");
    fill(NGL_COMPUTE_SHADER, program.compute, "compute_main", "cs_5_0");
    uniforms = program.uniforms;
}

// Group 1 uniforms end up in the renderer's list 0 and group 2 uniforms in list 1.
inline NGL_shader_uniform Uniform(const std::string& name, int32_t type, int32_t group = 1)
{
    NGL_shader_uniform uniform;
    uniform.m_name = name;
    uniform.m_format = type;
    uniform.m_group = group;
    return uniform;
}

// The names mvp here and color in the pixel shader below must match the uniforms that
// AddTransformProgram declares, since values are matched to shader variables by name.
inline const char* const kTransformVertexShader = R"(
cbuffer vertex_uniforms : register(b0) { float4x4 mvp; };
float4 vertex_main(float3 position : POSITION) : SV_Position { return mul(mvp, float4(position, 1.0)); }
)";

inline const char* const kColorPixelShader = R"(
cbuffer pixel_uniforms : register(b0) { float4 color; };
float4 fragment_main() : SV_Target { return color; }
)";

// Tests call CreateHost when they need a particular size, format or device flag, then Create, and
// only then the graphics calls. TearDown undoes whatever of this took place.
class D3D11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured lines outlive a single test, so without this a test could match text logged
        // by an earlier one.
        LoggedLines().clear();
        D3D11::RegisterDirect3D11Backend();
    }

    // The order is essential: the context goes first so that messages raised during its
    // destruction are still checked, then the inspection reference is given back, and the host is
    // dropped last.
    void TearDown() override
    {
        // Tests that destroy the context themselves, or whose creation raised, arrive here without
        // an instance.
        if (D3D11::Instance())
            DestroyContext();
        // Null when the test never made a host or when the query for the interface failed.
        if (m_inspection) {
            if (!m_expect_device_messages) {
                for (const d3dref::Message& message : m_inspection->Messages())
                    ADD_FAILURE() << "device message: " << message.text;
            }
            m_inspection->Release();
            m_inspection = nullptr;
        }
        m_host.reset();
    }

    // The assertions return from this function only, so a caller carries on after a failure here.
    void CreateHost(UINT width = 64, UINT height = 32, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM,
                    UINT flags = 0)
    {
        d3dref::HostDesc desc;
        desc.width = width;
        desc.height = height;
        desc.backBufferFormat = format;
        desc.creationFlags = flags;
        m_host = d3dref::Host::create(desc);
        ASSERT_TRUE(m_host);
        // QueryInterface hands over a reference, which TearDown releases.
        ASSERT_TRUE(SUCCEEDED(m_host->device()->QueryInterface(IID_ID3D11ReferenceInspection,
                                                               reinterpret_cast<void**>(&m_inspection))));
    }

    // The descriptor the harness fills for a Direct3D 11 host context.
    NGL_context_descriptor Descriptor(bool validation = false) const
    {
        NGL_context_descriptor descriptor;
        descriptor.m_api = NGL_DIRECT3D_11;
        descriptor.m_enable_validation = validation;
        // The system size is taken from the real back buffer and so cannot drift from what
        // CreateHost was given. A host must exist before this is called.
        D3D11_TEXTURE2D_DESC back{};
        m_host->backBuffer()->GetDesc(&back);
        descriptor.m_system_width = static_cast<int32_t>(back.Width);
        descriptor.m_system_height = static_cast<int32_t>(back.Height);
        descriptor.m_log_function = &CaptureLog;
        // Device, context and back buffer view, in that order. Creation raises when the last one
        // is absent.
        descriptor.m_handles = {m_host->device(), m_host->context(), m_host->backBufferView()};
        return descriptor;
    }

    void Create(bool validation = false)
    {
        // A test that wants something other than the default 64 x 32 host has to call CreateHost
        // first, as an existing host is kept.
        if (!m_host)
            CreateHost();
        ASSERT_TRUE(CreateContext(Descriptor(validation)));
    }

    // Dereferences the pointer, so it is valid only while a context exists. Tests that expect no
    // instance compare D3D11::Instance() with null instead.
    D3D11::D3D11_instance& Instance() const { return *D3D11::Instance(); }
    // Draw records hold object ids and not pointers, so expected objects are translated through
    // this before comparing. An empty vertex buffer slot is recorded as id 0.
    UINT64 IdOf(ID3D11DeviceChild* object) const { return m_inspection->ObjectId(object); }
    // Records pile up over the whole test until ClearDrawRecords is called.
    const std::vector<d3dref::DrawRecord>& Records() const { return m_inspection->DrawRecords(); }

    // A 2D colour texture that jobs render into.
    uint32_t ColorTarget(uint32_t width, uint32_t height, uint32_t levels = 1)
    {
        NGL_texture_descriptor desc;
        desc.m_name = "target";
        desc.m_format = NGL_R8_G8_B8_A8_UNORM;
        desc.m_width = width;
        desc.m_height = height;
        desc.m_num_levels = levels;
        desc.m_is_renderable = true;
        // Id 0 asks for a new texture and GenTexture writes the id back. A non-zero id would mean
        // rebuilding that texture.
        uint32_t id = 0;
        // The data pointer has to be null, because a renderable texture with data is refused.
        EXPECT_TRUE(GenTexture(id, desc, nullptr));
        return id;
    }

    // Three float3 positions; with `storage` a structured buffer as well.
    uint32_t Triangle(bool storage = false, const char* semantic = "POSITION")
    {
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{semantic, NGL_R32_G32_B32_FLOAT, 0}};
        // Three floats of 4 bytes each make 12 bytes per vertex, so the whole buffer holds 36
        // bytes.
        layout.m_stride = 12;
        // With storage the bytes live in m_storage_buffer and m_vertex_buffer stays null; without
        // it the two are the other way round.
        layout.m_unordered_access = storage;
        uint32_t id = 0;
        EXPECT_TRUE(GenVertexBuffer(id, layout, 3, positions));
        return id;
    }

    uint32_t TriangleIndices()
    {
        const uint16_t indices[3] = {0, 1, 2};
        uint32_t id = 0;
        EXPECT_TRUE(GenIndexBuffer(id, NGL_R16_UINT, 3, indices));
        return id;
    }

    // A graphics job of one subpass rendering into the texture, cleared at the start.
    uint32_t ScreenJob(uint32_t texture = 0, NGL_load_shader_callback callback = &LoadShaders)
    {
        NGL_job_descriptor desc;
        NGL_attachment attachment;
        // The default of 0 is the screen texture, which exists as soon as the context does.
        attachment.m_texture = static_cast<int32_t>(texture);
        attachment.m_load_action = NGL_LOAD_CLEAR;
        desc.m_attachments = {attachment};
        desc.m_subpasses = {{"main", {NGL_COLOR_ATTACHMENT}}};
        // Passing null still yields a job id, but draws on that job then produce nothing.
        desc.m_load_shader_callback = callback;
        // Points into the fixture, so the job must not be drawn with after the test object is
        // gone.
        desc.m_user_data = &m_shaders;
        return GenJob(desc);
    }

    // Draws with this code pass two values, the 16 floats of mvp first and the 4 floats of color
    // second.
    void AddTransformProgram(uint32_t code)
    {
        m_shaders.programs[code] = {kTransformVertexShader, kColorPixelShader, "",
                                    {Uniform("mvp", NGL_FLOAT4X4), Uniform("color", NGL_FLOAT4)}};
    }

    std::unique_ptr<d3dref::Host> m_host;
    // An owned COM reference, released in TearDown before the host goes.
    ID3D11ReferenceInspection* m_inspection = nullptr;
    TestShaderLibrary m_shaders;
    // Set to true in tests that provoke the device on purpose. It may be set at any point before
    // TearDown and silences the check for the whole test, not just for one call.
    bool m_expect_device_messages = false;
};
