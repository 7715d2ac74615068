// Reflection and root signatures over the test shaders: deny flags, root constants against root
// constant-buffer views, tables per (group, stage), uniform records, static comparison samplers.
#include <algorithm>
#include <set>

#include "d3d12_fixture.h"
#include "d3d12_root_signature.h"
#include "d3d12_shader_source.h"

using namespace D3D12_backend;

namespace {

// One stage to compile. The type is also the slot of the compiled blob in the array handed to the
// signature; entry and profile go to the shader cache as they stand.
struct Stage
{
    NGL_shader_type type;
    const char* entry;
    const char* profile;
};

// The group argument is a bit value, not an index: 1 puts the records in m_lists[0], 2 in
// m_lists[1], and 4 in neither.
NGL_shader_uniform Uniform(const char* name, NGL_uniform_type type, int32_t group)
{
    NGL_shader_uniform uniform;
    uniform.m_name = name;
    uniform.m_format = type;
    uniform.m_group = group;
    return uniform;
}

// Fixture that compiles real shaders through the backend's cache, builds one signature from them
// and leaves the outcome in members for the tests to inspect.
class D3D12RootSignatureTest : public D3D12ResourceTest
{
protected:
    // Compiles the stages of the file and builds the root signature over the uniform list.
    void Build(const std::string& file, std::initializer_list<Stage> stages, std::vector<NGL_shader_uniform> uniforms)
    {
        const std::string source = HlslSource(file);
        // Value-initialised, so a stage the test doesn't name stays null and the signature is
        // built without it.
        std::array<ID3DBlob*, kStageCount> code{};
        for (const Stage& stage : stages) {
            code[stage.type] = m_backend->m_shader_cache.Compile(source, stage.entry, stage.profile);
            // A fatal assertion leaves only this helper, not the test that called it; the
            // signature is then not built.
            ASSERT_NE(code[stage.type], nullptr) << file << " " << stage.entry;
        }
        // The list is moved into the fixture before the build, so it lives as long as the
        // signature and the records made from it.
        m_uniforms = std::move(uniforms);
        // Cleared after compiling and just before the build, so the log assertions count only
        // lines from this build, even when a test builds several times.
        LoggedLines().clear();
        m_signature.Build(m_backend->m_device.Get(), code, m_uniforms, "test_pass", m_lists);
        EXPECT_NE(m_signature.m_root_signature, nullptr);
    }

    // Gathers records by name in list order. One uniform can own several, such as a texture and
    // its sampler. The pointers lead into m_lists, so they must not be used after another Build,
    // and group must be 0 or 1.
    std::vector<const D3D12_uniform*> Records(uint32_t group, const std::string& name)
    {
        std::vector<const D3D12_uniform*> found;
        for (const D3D12_uniform& record : m_lists[group])
            if (record.m_name == name)
                found.push_back(&record);
        return found;
    }

    // Reduces records to their distinct flags, so a check doesn't depend on record order.
    // Duplicates collapse, which is why callers assert the record count separately.
    static std::set<uint32_t> Flags(const std::vector<const D3D12_uniform*>& records)
    {
        std::set<uint32_t> flags;
        for (const D3D12_uniform* record : records)
            flags.insert(record->m_binding_flags);
        return flags;
    }

    // Counts lines equal to the whole text; a line that merely contains it doesn't count.
    size_t CountLogged(const std::string& text)
    {
        return static_cast<size_t>(std::count(LoggedLines().begin(), LoggedLines().end(), text));
    }

    std::vector<NGL_shader_uniform> m_uniforms;
    D3D12_root_signature m_signature;
    // Indexed by group pass: entry 0 serves uniforms with group value 1, entry 1 those with value
    // 2.
    std::array<std::vector<D3D12_uniform>, 2> m_lists;
};

// The flags expected of a compute signature: the five graphics stages are denied and the input
// assembler flag is absent.
constexpr D3D12_ROOT_SIGNATURE_FLAGS kDenyAllGraphics =
    D3D12_ROOT_SIGNATURE_FLAG_DENY_VERTEX_SHADER_ROOT_ACCESS | D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS |
    D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS | D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
    D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS;

}  // namespace

TEST_F(D3D12RootSignatureTest, ComputeDeniesGraphicsStagesAndKeepsAnArrayBufferAsView)
{
    Build("compute.hlsl", {{NGL_COMPUTE_SHADER, "compute_main", "cs_5_0"}},
          {Uniform("weights", NGL_FLOAT4, 1), Uniform("values_in", NGL_BUFFER, 1),
           Uniform("values_out", NGL_BUFFER_SUBRESOURCE, 1), Uniform("image", NGL_TEXTURE, 1)});
    EXPECT_EQ(m_signature.m_flags, kDenyAllGraphics);
    const D3D12_stage_bindings& b = m_signature.Bindings(0, NGL_COMPUTE_SHADER);
    // Four float4 elements of 16 bytes make 64 bytes, or 16 values. That is the size light_mvp has
    // as root constants, so here it is the array that keeps the buffer a view.
    EXPECT_EQ(b.m_constant_buffer_size, 64u);
    EXPECT_TRUE(b.m_has_array);
    EXPECT_FALSE(b.m_as_root_constants);
    EXPECT_FALSE(m_signature.m_has_root_constants);
    // A buffer bound as a view comes before the table. Root constants go the other way, after the
    // tables, as the depth-only test shows.
    EXPECT_EQ(b.m_constant_buffer_parameter, 0u);
    EXPECT_EQ(b.m_view_table_parameter, 1u);
    // Fatal, because the loop below indexes three ranges.
    ASSERT_EQ(b.m_view_ranges.size(), 3u);
    const D3D12_DESCRIPTOR_RANGE_TYPE types[] = {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_UAV,
                                                 D3D12_DESCRIPTOR_RANGE_TYPE_UAV};
    // Shader resource and unordered access registers are numbered separately, so register 0
    // appears twice; the offset in the table is what runs on through 0, 1, 2.
    const UINT registers[] = {0, 0, 1};
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(b.m_view_ranges[i].RangeType, types[i]) << i;
        EXPECT_EQ(b.m_view_ranges[i].BaseShaderRegister, registers[i]) << i;
        EXPECT_EQ(b.m_view_ranges[i].NumDescriptors, 1u);
        EXPECT_EQ(b.m_view_ranges[i].OffsetInDescriptorsFromTableStart, i);
    }
    EXPECT_EQ(m_signature.m_view_indices.size(), 3u);
    EXPECT_TRUE(m_signature.m_sampler_indices.empty());

    // For a resource, flags hold the shader input type times 4, plus 2 for a subresource uniform:
    // values_out gives 6 * 4 + 2 = 26. Place is a byte offset for a constant and a table slot for
    // a resource; value is the position in the uniform list.
    struct Expected
    {
        const char* name;
        NGL_uniform_type type;
        uint32_t size, flags;
        int32_t place, value;
    };
    const Expected expected[] = {{"weights", NGL_FLOAT4, 64, 0, 0, 0},
                                 {"values_in", NGL_BUFFER, 0, D3D_SIT_STRUCTURED * 4, 0, 1},
                                 {"values_out", NGL_BUFFER, 0, D3D_SIT_UAV_RWSTRUCTURED * 4 + 2, 1, 2},
                                 {"image", NGL_TEXTURE, 0, D3D_SIT_UAV_RWTYPED * 4, 2, 3}};
    ASSERT_EQ(m_lists[0].size(), std::size(expected));
    EXPECT_TRUE(m_lists[1].empty());
    for (const Expected& e : expected) {
        const auto records = Records(0, e.name);
        ASSERT_EQ(records.size(), 1u) << e.name;
        EXPECT_EQ(records[0]->m_type, e.type) << e.name;
        EXPECT_EQ(records[0]->m_size, e.size) << e.name;
        EXPECT_EQ(records[0]->m_binding_flags, e.flags) << e.name;
        EXPECT_EQ(records[0]->m_value_index, e.value) << e.name;
        // A place of -1 marks a stage that doesn't use the uniform, so each stage other than
        // compute must hold it.
        for (int stage = 0; stage < kStageCount; ++stage)
            EXPECT_EQ(records[0]->m_places[stage], stage == NGL_COMPUTE_SHADER ? e.place : -1) << e.name;
    }
}

TEST_F(D3D12RootSignatureTest, SixteenValueBufferBecomesTheLastParameterAsConstants)
{
    Build("depth_only.hlsl",
          {{NGL_VERTEX_SHADER, "vertex_main", "vs_5_0"}, {NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
          {Uniform("light_mvp", NGL_FLOAT4X4, 1), Uniform("shadow_map", NGL_TEXTURE, 1)});
    EXPECT_EQ(m_signature.m_flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                       D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS |
                                       D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                                       D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS);
    const D3D12_stage_bindings& vertex = m_signature.Bindings(0, NGL_VERTEX_SHADER);
    const D3D12_stage_bindings& fragment = m_signature.Bindings(0, NGL_FRAGMENT_SHADER);
    // The fragment table takes parameter 0 although the vertex buffer belongs to the same group,
    // since root constants are placed after the tables.
    EXPECT_EQ(fragment.m_view_table_parameter, 0u);
    EXPECT_EQ(fragment.m_view_count, 1u);
    // The only sampler is the static comparison one, which takes no descriptor, so the sampler
    // count stays zero.
    EXPECT_EQ(fragment.m_sampler_count, 0u);
    EXPECT_TRUE(vertex.m_as_root_constants);
    // A 4x4 float matrix is 64 bytes, which gives 16 values of 32 bits.
    EXPECT_EQ(vertex.m_constant_values, 16u);
    EXPECT_EQ(vertex.m_constant_buffer_parameter, 1u);
    EXPECT_EQ(vertex.m_root_constant_offset, 0u);
    EXPECT_TRUE(m_signature.m_has_root_constants);
    EXPECT_EQ(m_signature.m_root_constants.size(), 16u);
    const auto mvp = Records(0, "light_mvp");
    ASSERT_EQ(mvp.size(), 1u);
    EXPECT_EQ(mvp[0]->m_type, NGL_FLOAT4X4);
    EXPECT_EQ(mvp[0]->m_size, 64u);
    EXPECT_EQ(mvp[0]->m_places[NGL_VERTEX_SHADER], 0);

    // The comparison sampler is a static sampler of the fragment stage, not a record.
    ASSERT_EQ(m_signature.m_static_samplers.size(), 1u);
    EXPECT_EQ(m_signature.m_static_samplers[0].ShaderRegister, 0u);
    EXPECT_EQ(m_signature.m_static_samplers[0].ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);
    EXPECT_EQ(m_signature.m_static_samplers[0].ComparisonFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    const auto shadow = Records(0, "shadow_map");
    // One record, where an ordinary texture with a sampler gives two.
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_EQ(shadow[0]->m_binding_flags, D3D_SIT_TEXTURE * 4u);
}

TEST_F(D3D12RootSignatureTest, ComparisonSamplerIsAddedOncePerRegister)
{
    // Expected number of static samplers for a uniform list. The log count is compared with half
    // of not_set_lines, so 4 stands for two matching lines.
    struct Case
    {
        std::vector<NGL_shader_uniform> uniforms;
        size_t samplers, not_set_lines;
    };
    // In the first case the texture belongs to the second group only, yet nothing is logged for
    // the first. In the last it is listed under group 4, which neither pass takes, so there is no
    // sampler and no log line either.
    const Case cases[] = {
        {{Uniform("light_mvp", NGL_FLOAT4X4, 1), Uniform("shadow_map", NGL_TEXTURE, 2)}, 1, 0},
        // Absent from the list: both group passes see it, and it is still added once, so the
        // root signature serialises.
        {{Uniform("light_mvp", NGL_FLOAT4X4, 1)}, 1, 4},
        {{Uniform("light_mvp", NGL_FLOAT4X4, 1), Uniform("shadow_map", NGL_TEXTURE, 4)}, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts from an empty signature, so the sampler count can't include one from the previous
        // case.
        m_signature = {};
        Build("depth_only.hlsl",
              {{NGL_VERTEX_SHADER, "vertex_main", "vs_5_0"}, {NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
              c.uniforms);
        EXPECT_EQ(m_signature.m_static_samplers.size(), c.samplers) << c.uniforms.size();
        // The texture's range stays in each group's table; the log names it per group (the
        // sampler too, by the texture's name).
        EXPECT_EQ(CountLogged("DX12 - Uniform not set: shadow_map in test_pass"), c.not_set_lines / 2)
            << c.uniforms.size();
    }
}

TEST_F(D3D12RootSignatureTest, TextureAndSamplerGiveTwoRecordsAndMissingResourcesKeepTheirRanges)
{
    Build("textured_quad.hlsl",
          {{NGL_VERTEX_SHADER, "vertex_main", "vs_5_0"}, {NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
          {Uniform("albedo", NGL_TEXTURE, 1)});
    const auto albedo = Records(0, "albedo");
    // The same name yields one record for the texture and one for its sampler, both pointing at
    // value 0 and slot 0 of their own tables.
    ASSERT_EQ(albedo.size(), 2u);
    EXPECT_EQ(Flags(albedo), (std::set<uint32_t>{D3D_SIT_TEXTURE * 4u, D3D_SIT_SAMPLER * 4u}));
    for (const D3D12_uniform* record : albedo) {
        EXPECT_EQ(record->m_value_index, 0);
        EXPECT_EQ(record->m_type, NGL_TEXTURE);
        EXPECT_EQ(record->m_places[NGL_FRAGMENT_SHADER], 0);
    }
    EXPECT_TRUE(Records(0, "detail").empty());
    EXPECT_TRUE(m_lists[1].empty());

    // detail keeps its view and sampler range in both groups (they read texture 0).
    const D3D12_stage_bindings& g0 = m_signature.Bindings(0, NGL_FRAGMENT_SHADER);
    const D3D12_stage_bindings& g1 = m_signature.Bindings(1, NGL_FRAGMENT_SHADER);
    ASSERT_EQ(g0.m_view_ranges.size(), 2u);
    ASSERT_EQ(g0.m_sampler_ranges.size(), 2u);
    EXPECT_EQ(g0.m_view_ranges[1].BaseShaderRegister, 1u);
    EXPECT_EQ(g0.m_sampler_ranges[1].BaseShaderRegister, 1u);
    EXPECT_EQ(g0.m_sampler_ranges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER);
    // Group 1 holds only detail, because albedo is listed for group 0. Its range is therefore
    // first in the table while keeping shader register 1.
    ASSERT_EQ(g1.m_view_ranges.size(), 1u);
    ASSERT_EQ(g1.m_sampler_ranges.size(), 1u);
    EXPECT_EQ(g1.m_view_ranges[0].BaseShaderRegister, 1u);
    // Two groups times two resources, the texture and its sampler, give four lines.
    EXPECT_EQ(CountLogged("DX12 - Uniform not set: detail in test_pass"), 4u);
    // Tables in order: group 0 views, samplers; group 1 views, samplers.
    EXPECT_EQ(g0.m_view_table_parameter, 0u);
    EXPECT_EQ(g0.m_sampler_table_parameter, 1u);
    EXPECT_EQ(g1.m_view_table_parameter, 2u);
    EXPECT_EQ(g1.m_sampler_table_parameter, 3u);
    // Offsets count descriptors across groups: group 0 uses entries 0 and 1, so group 1 starts at
    // 2 and the index lists hold three entries.
    EXPECT_EQ(g1.m_view_offset, 2u);
    EXPECT_EQ(g1.m_sampler_offset, 2u);
    EXPECT_EQ(m_signature.m_view_indices, std::vector<uint32_t>(3, 0));
    EXPECT_EQ(m_signature.m_sampler_indices, std::vector<uint32_t>(3, 0));
}

TEST_F(D3D12RootSignatureTest, GroupsSplitBuffersAndGroupFourGetsNothing)
{
    Build("coloured_triangle.hlsl",
          {{NGL_VERTEX_SHADER, "vertex_main", "vs_5_0"}, {NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
          {Uniform("mvp", NGL_FLOAT4X4, 1), Uniform("offset", NGL_FLOAT2, 2), Uniform("scale", NGL_FLOAT, 2),
           Uniform("colour", NGL_FLOAT4, 2), Uniform("debug_colour", NGL_FLOAT4, 4)});
    ASSERT_EQ(m_lists[0].size(), 1u);
    EXPECT_EQ(m_lists[0][0].m_name, "mvp");
    ASSERT_EQ(m_lists[1].size(), 3u);
    const auto offset = Records(1, "offset");
    const auto scale = Records(1, "scale");
    ASSERT_EQ(offset.size(), 1u);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(offset[0]->m_type, NGL_FLOAT2);
    EXPECT_EQ(offset[0]->m_size, 8u);
    EXPECT_EQ(scale[0]->m_type, NGL_FLOAT);
    // A byte offset: scale follows the 8 bytes of offset in the same vertex buffer. The fragment
    // stage's colour is in another buffer and starts at 0 again.
    EXPECT_EQ(scale[0]->m_places[NGL_VERTEX_SHADER], 8);
    EXPECT_EQ(Records(1, "colour").at(0)->m_places[NGL_FRAGMENT_SHADER], 0);
    EXPECT_TRUE(Records(0, "debug_colour").empty() && Records(1, "debug_colour").empty());

    // Three buffers, all root constants: group 0 vertex, then group 1 fragment and vertex.
    EXPECT_EQ(m_signature.Bindings(0, NGL_FRAGMENT_SHADER).m_constant_buffer_size, 0u);
    // Listed in the expected parameter order, so the loop index doubles as the parameter number.
    const D3D12_stage_bindings* order[] = {&m_signature.Bindings(0, NGL_VERTEX_SHADER),
                                           &m_signature.Bindings(1, NGL_FRAGMENT_SHADER),
                                           &m_signature.Bindings(1, NGL_VERTEX_SHADER)};
    // The group 1 vertex buffer holds 8 + 4 = 12 bytes, but constant buffers are sized in 16-byte
    // steps, hence 4 values rather than 3.
    const uint32_t values[] = {16, 4, 4};
    // Running sums of the values before each buffer: 0, then 16, then 16 + 4 = 20. Adding the last
    // 4 gives the total of 24 checked below.
    const uint32_t offsets[] = {0, 16, 20};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(order[i]->m_as_root_constants) << i;
        EXPECT_EQ(order[i]->m_constant_buffer_parameter, i);
        EXPECT_EQ(order[i]->m_constant_values, values[i]);
        EXPECT_EQ(order[i]->m_root_constant_offset, offsets[i]);
    }
    EXPECT_EQ(m_signature.m_root_constants.size(), 24u);
    EXPECT_EQ(order[1]->m_constant_buffer_register, 1u);
}

TEST_F(D3D12RootSignatureTest, DomainStageTextureHasItsOwnTable)
{
    Build("displacement.hlsl",
          {{NGL_VERTEX_SHADER, "vertex_main", "vs_5_0"}, {NGL_TESS_CONTROL_SHADER, "hull_main", "hs_5_0"},
           {NGL_TESS_EVALUATION_SHADER, "domain_main", "ds_5_0"}, {NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
          {Uniform("displacement_map", NGL_TEXTURE_SUBRESOURCE, 1)});
    // Hull and domain shaders are present, so only the geometry stage is still denied.
    EXPECT_EQ(m_signature.m_flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                       D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS);
    const D3D12_stage_bindings& domain = m_signature.Bindings(0, NGL_TESS_EVALUATION_SHADER);
    EXPECT_EQ(domain.m_view_count, 1u);
    EXPECT_EQ(domain.m_sampler_count, 1u);
    const auto records = Records(0, "displacement_map");
    ASSERT_EQ(records.size(), 2u);
    for (const D3D12_uniform* record : records) {
        EXPECT_EQ(record->m_places[NGL_TESS_EVALUATION_SHADER], 0);
        EXPECT_EQ(record->m_places[NGL_FRAGMENT_SHADER], -1);
    }
    // The subresource mark is on both records: 2 * 4 + 2 = 10 for the texture and 3 * 4 + 2 = 14
    // for the sampler.
    EXPECT_EQ(Flags(records), (std::set<uint32_t>{D3D_SIT_TEXTURE * 4u + 2, D3D_SIT_SAMPLER * 4u + 2}));
}

TEST_F(D3D12RootSignatureTest, UnsupportedVariablesAreLoggedAndLeftOut)
{
    // The list declares direction and rotation with supported formats, yet the log reports 3
    // components and 2x2, so the shape comes from the shader and not from the list.
    Build("unsupported_uniforms.hlsl", {{NGL_FRAGMENT_SHADER, "fragment_main", "ps_5_0"}},
          {Uniform("colour", NGL_FLOAT4, 1), Uniform("direction", NGL_FLOAT4, 1), Uniform("rotation", NGL_FLOAT4X4, 1)});
    EXPECT_TRUE(Logged("DX12 - Unsupported vector type: 3")) << ::testing::PrintToString(LoggedLines());
    EXPECT_TRUE(Logged("DX12 - Unsupported matrix type: 2x2"));
    // Fatal, because the next line indexes the first record.
    ASSERT_EQ(Records(0, "colour").size(), 1u);
    EXPECT_EQ(Records(0, "colour")[0]->m_size, 16u);
    // Records of unsupported shapes have no bytes to copy.
    for (const char* name : {"direction", "rotation"})
        for (const D3D12_uniform* record : Records(0, name))
            EXPECT_EQ(record->m_size, 0u) << name;
    // Unsupported variables don't stop the buffer that holds them from becoming root constants.
    EXPECT_TRUE(m_signature.Bindings(0, NGL_FRAGMENT_SHADER).m_as_root_constants);
}
