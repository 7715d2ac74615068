/*
 * Builds the renderer for a job's requested state. CreateRenderer asks the shader callback for
 * sources, compiles them, creates the shader objects and reflects the compiled code. The reflected
 * vertex inputs are matched to the draw's vertex buffers to form the input layout; the other items
 * pass through UniformBuilder, which merges them by name into uniform records and allocates
 * constant buffers. UniformBuilder needs one Add per item and then a single Finish, which hands
 * the records over. The finished renderer belongs to the job.
 */
#include "d3d11_renderers.h"

#include <algorithm>
#include <set>

#include "d3d11_com.h"
#include "d3d11_instance.h"
#include "d3d11_shaders.h"
#include "ngl/dxgi/dxgi_vertex_format.h"

namespace D3D11 {

namespace {

constexpr int32_t kCompilerFragmentStage = 4;
constexpr int32_t kCompilerComputeStage = 5;

// The shader compiler's stage numbering to NGL_shader_type.
int32_t NglStage(int32_t compiler_stage)
{
    switch (compiler_stage) {
    case kCompilerFragmentStage: return NGL_FRAGMENT_SHADER;
    case kCompilerComputeStage: return NGL_COMPUTE_SHADER;
    // Any other number counts as the vertex stage, including the 0 that CreateRenderer passes for
    // vertex shaders.
    default: return NGL_VERTEX_SHADER;
    }
}

DXGI_FORMAT AttribFormat(NGL_format format)
{
    const DXGI_FORMAT converted = ngl::DxgiVertexFormat(format);
    if (converted == DXGI_FORMAT_UNKNOWN)
        NGL_log_callback("Unhandled attrib format!\n");
    return converted;
}

// Pairs each vertex-shader input with the first fitting attribute of the draw's vertex buffers;
// false at the first input without one (the elements matched before it are kept).
bool MatchInputs(const std::vector<D3D11_reflection>& inputs, uint32_t count, const uint32_t* ids,
                 std::vector<D3D11_INPUT_ELEMENT_DESC>& elements, std::set<uint32_t>& slots)
{
    D3D11_instance& instance = *Instance();
    for (const D3D11_reflection& input : inputs) {
        bool found = false;
        // Buffers are tried in slot order, so the lowest slot with a fitting attribute wins. For
        // ids {7, 9}, an attribute found in buffer 9 gets slot 1, its position in the list and not
        // its id.
        for (uint32_t j = 0; j < count && !found; ++j) {
            const D3D11_vertex_buffer* buffer = instance.m_vertex_buffers.Find(ids[j]);
            if (!buffer)
                continue;
            for (const NGL_vertex_attrib& attrib : buffer->m_attribs) {
                if (attrib.m_semantic != input.m_name ||
                    !ngl::VertexFormatFeeds(attrib.m_format, static_cast<uint32_t>(input.m_format)))
                    continue;
                // The element keeps a pointer to the attribute's own semantic text, so the
                // elements must be used while the vertex buffer exists and its attributes are
                // unchanged. The semantic index is 0, so attributes are told apart by name.
                elements.push_back({attrib.m_semantic.c_str(), 0, AttribFormat(attrib.m_format), j, attrib.m_offset,
                                    D3D11_INPUT_PER_VERTEX_DATA, 0});
                // A set, because several attributes of one interleaved buffer share a slot that
                // must be bound once.
                slots.insert(j);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Merges reflected items into uniform records by name within a group and allocates the
// constant buffers.
class UniformBuilder
{
public:
    UniformBuilder(D3D11_renderer& renderer, const std::vector<NGL_shader_uniform>& descriptions)
        : m_renderer(renderer), m_descriptions(descriptions)
    {
    }

    // Files one reflected item under its name. m_stages keeps the place for each stage: a byte
    // offset for constant-buffer members, a register for everything else.
    void Add(const D3D11_reflection& item)
    {
        const int32_t stage = NglStage(item.m_stage);
        switch (item.m_format) {
        case D3D11_REFLECT_CONSTANT_BUFFER: AddConstantBuffer(item, stage); break;
        case D3D11_REFLECT_RW_STRUCTURED_BUFFER:
        case D3D11_REFLECT_STRUCTURED_BUFFER: {
            const bool read_write = item.m_format == D3D11_REFLECT_RW_STRUCTURED_BUFFER;
            D3D11_uniform& uniform = Record(item.m_name, NGL_BUFFER, NGL_BUFFER_SUBRESOURCE);
            uniform.m_binding = read_write ? 1 : 0;
            uniform.m_stages[stage] = item.m_offset;
            // Read-write buffers occupy unordered-access slots and read-only ones shader-resource
            // slots, so the highest slot is tracked in separate counters.
            Raise(read_write ? m_renderer.m_max_uav_slot[stage] : m_renderer.m_max_srv_slot[stage], item.m_offset);
            break;
        }
        case D3D11_REFLECT_TEXTURE_SAMPLER:
        case D3D11_REFLECT_TEXTURE_COMPARISON_SAMPLER:
        case D3D11_REFLECT_TEXTURE: {
            D3D11_uniform& uniform = Record(item.m_name, NGL_TEXTURE, NGL_TEXTURE_SUBRESOURCE);
            // 0 is a texture without a sampler, 1 one with an ordinary sampler, 2 one with a
            // comparison sampler.
            uniform.m_binding = item.m_format == D3D11_REFLECT_TEXTURE_SAMPLER ? 1
                                : item.m_format == D3D11_REFLECT_TEXTURE_COMPARISON_SAMPLER ? 2 : 0;
            uniform.m_stages[stage] = item.m_offset;
            Raise(m_renderer.m_max_srv_slot[stage], item.m_offset);
            break;
        }
        case D3D11_REFLECT_IMAGE: {
            // Type and alternative are the same, so the caller's declaration does not change an
            // image's type.
            D3D11_uniform& uniform = Record(item.m_name, NGL_TEXTURE, NGL_TEXTURE);
            uniform.m_binding = 10;
            uniform.m_count = item.m_count;
            uniform.m_stages[stage] = item.m_offset;
            Raise(m_renderer.m_max_uav_slot[stage], item.m_offset);
            break;
        }
        default: NGL_log_callback("DX11 - GetActiveResources: unknown reflection format: %d", item.m_format);
        }
    }

    // Moves the records out, so it must come after the last Add. Only lists 0 and 1 are filled.
    void Finish()
    {
        for (int group = 0; group < 2; ++group)
            m_renderer.m_uniforms[group] = std::move(m_records[group]);
    }

private:
    static void Raise(int32_t& highest, int32_t slot) { highest = std::max(highest, slot); }

    // The position of the name in the caller's list (-1 when absent) and its uniform list.
    void Lookup(const std::string& name, int32_t& index, int32_t& group, int32_t& declared) const
    {
        // Values for a name the caller did not describe: it still gets a record, in list 0, with
        // value index -1.
        index = -1;
        group = 0;
        declared = NGL_UNIFORM_UNDECLARED;
        for (size_t i = 0; i < m_descriptions.size(); ++i) {
            if (m_descriptions[i].m_name == name) {
                index = static_cast<int32_t>(i);
                // Group 2 goes to the second list and every other group to the first.
                group = m_descriptions[i].m_group == 2 ? 1 : 0;
                declared = m_descriptions[i].m_format;
                return;
            }
        }
    }

    // The record of the name in its group; a new record gets the type, or the alternative type
    // when the caller declares that.
    D3D11_uniform& Record(const std::string& name, int32_t type, int32_t alternative)
    {
        int32_t index, group, declared;
        Lookup(name, index, group, declared);
        // AddConstantBuffer reads this to learn which list its members went to.
        m_last_group = group;
        // A uniform used by two stages ends up in one record: "mvp" at byte 0 in the vertex shader
        // and byte 64 in the fragment shader fills two entries of m_stages. The first use decides
        // the type.
        for (D3D11_uniform& uniform : m_records[group]) {
            if (uniform.m_name == name)
                return uniform;
        }
        D3D11_uniform uniform;
        uniform.m_name = name;
        uniform.m_type = declared == alternative ? alternative : type;
        uniform.m_value_index = index;
        m_records[group].push_back(uniform);
        // The reference lasts only until the next new record in this list, which may move the
        // vector's storage.
        return m_records[group].back();
    }

    void AddConstantBuffer(const D3D11_reflection& buffer, int32_t stage)
    {
        int32_t group = 0;
        for (const D3D11_reflection& member : buffer.m_members) {
            // Indexed by the number from MemberFormat: 2 gives NGL_FLOAT2, 5 gives NGL_FLOAT4X4. A
            // three-component member (3) is recorded as undeclared.
            static const int32_t kTypes[6] = {NGL_UNIFORM_UNDECLARED, NGL_FLOAT, NGL_FLOAT2,
                                              NGL_UNIFORM_UNDECLARED, NGL_FLOAT4, NGL_FLOAT4X4};
            const int32_t type = kTypes[std::clamp(member.m_format, 0, 5)];
            D3D11_uniform& uniform = Record(member.m_name, type, type);
            uniform.m_count = member.m_count;
            uniform.m_stages[stage] = member.m_offset;
            // The whole buffer goes to the list of its last member, so the members of one cbuffer
            // should share a group. Without members it goes to list 0.
            group = m_last_group;
        }
        // Each list has one buffer per stage; Allocate releases what an earlier cbuffer left in
        // the same place.
        m_renderer.m_ubos[group][stage].Allocate(Instance()->m_device, static_cast<uint32_t>(buffer.m_count), buffer.m_offset);
        Raise(m_renderer.m_max_cb_slot[stage], buffer.m_offset);
    }

    D3D11_renderer& m_renderer;
    const std::vector<NGL_shader_uniform>& m_descriptions;
    std::vector<D3D11_uniform> m_records[2];
    int32_t m_last_group = 0;
};

}  // namespace

// Drops any earlier buffer first. After a zero size or a raising CreateBuffer the record stays
// empty, with size 0 and slot -1, because both are set last.
void D3D11_ubo::Allocate(ID3D11Device* device, uint32_t size, int32_t slot)
{
    Release();
    if (size == 0) {
        NGL_log_callback("DX11 - D3D11_ubo::Allocate(): Warning UBO size is zero!");
        return;
    }
    D3D11_BUFFER_DESC desc{};
    // Direct3D wants constant buffers in multiples of 16 bytes; the reflected size of a cbuffer is
    // already rounded up to that.
    desc.ByteWidth = size;
    // Dynamic with write access, so that the CPU can refill the buffer by mapping it.
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    Check(device->CreateBuffer(&desc, nullptr, &m_buffer));
    m_size = size;
    m_slot = slot;
}

// Returns the record to its unallocated state; slot -1 marks that there is nothing to bind. The
// mapped pointer is invalid once the buffer is gone.
void D3D11_ubo::Release()
{
    SafeRelease(m_buffer);
    m_mapped = nullptr;
    m_size = 0;
    m_slot = -1;
}

D3D11_renderer::~D3D11_renderer()
{
    SafeRelease(m_vertex_shader);
    SafeRelease(m_pixel_shader);
    SafeRelease(m_compute_shader);
    SafeRelease(m_input_layout);
    for (auto& list : m_ubos) {
        for (D3D11_ubo& ubo : list)
            ubo.Release();
    }
}

D3D11_renderer* D3D11_job::CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    if (!m_descriptor.m_load_shader_callback)
        return nullptr;
    D3D11_instance& instance = *Instance();
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES + 1];
    std::vector<NGL_shader_uniform> descriptions;
    m_descriptor.m_load_shader_callback(m_descriptor, m_current_subpass,
                                        static_cast<uint32_t>(m_requested_state.m_shader_code), sources, descriptions);

    ID3DBlob* code[NGL_NUM_SHADER_TYPES] = {};
    bool compiled = true;
    // A stage without source is skipped. After a failure the loop goes on, so each stage that has
    // source is compiled before null is returned.
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        if (sources[stage].m_source_data.empty())
            continue;
        code[stage] = CompileShader(sources[stage]);
        compiled = compiled && code[stage];
    }
    if (!compiled)
        return nullptr;

    // Held by a unique_ptr, so when a later Check raises, the destructor releases the shaders
    // created so far.
    auto renderer = std::make_unique<D3D11_renderer>();
    ID3D11Device* device = instance.m_device;
    if (ID3DBlob* vs = code[NGL_VERTEX_SHADER])
        Check(device->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &renderer->m_vertex_shader));
    if (ID3DBlob* ps = code[NGL_FRAGMENT_SHADER])
        Check(device->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &renderer->m_pixel_shader));
    if (ID3DBlob* cs = code[NGL_COMPUTE_SHADER])
        Check(device->CreateComputeShader(cs->GetBufferPointer(), cs->GetBufferSize(), nullptr, &renderer->m_compute_shader));

    std::vector<D3D11_reflection> inputs;
    std::vector<D3D11_reflection> items;
    // A compute job reflects its compute shader alone. In a graphics job the vertex stage comes
    // first, so its uniforms lead the merged records.
    if (!IsCompute()) {
        if (ID3DBlob* vs = code[NGL_VERTEX_SHADER]) {
            ReflectVertexInputs(vs->GetBufferPointer(), vs->GetBufferSize(), inputs);
            ReflectResources(vs->GetBufferPointer(), vs->GetBufferSize(), 0, items);
        }
        if (ID3DBlob* ps = code[NGL_FRAGMENT_SHADER])
            ReflectResources(ps->GetBufferPointer(), ps->GetBufferSize(), kCompilerFragmentStage, items);
    } else if (ID3DBlob* cs = code[NGL_COMPUTE_SHADER]) {
        ReflectResources(cs->GetBufferPointer(), cs->GetBufferSize(), kCompilerComputeStage, items);
    }

    renderer->m_state = m_requested_state;
    renderer->m_layout_sum = m_requested_state.m_layout_sum;
    renderer->m_shader_code = m_requested_state.m_shader_code;

    if (!IsCompute()) {
        std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
        std::set<uint32_t> slots;
        // A null array counts as no buffers. A shader without inputs then still matches, while one
        // with inputs logs the mismatch and goes on with the elements found.
        if (!MatchInputs(inputs, vertex_buffers ? vertex_buffer_count : 0, vertex_buffers, elements, slots))
            NGL_log_callback("Error: shader-mesh mismatch in job (%s)\n", SubpassName().c_str());
        // Without elements there is no layout, as for a shader that works from SV_VertexID alone.
        // Creating one needs the vertex shader's code, because Direct3D checks the elements
        // against its input signature.
        if (!elements.empty() && code[NGL_VERTEX_SHADER]) {
            ID3DBlob* vs = code[NGL_VERTEX_SHADER];
            Check(device->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()), vs->GetBufferPointer(),
                                            vs->GetBufferSize(), &renderer->m_input_layout));
        }
        // The set is sorted, so the bindings come in ascending slot order.
        for (uint32_t slot : slots)
            renderer->m_vertex_bindings.emplace_back(slot, slot);
    }

    UniformBuilder builder(*renderer, descriptions);
    for (const D3D11_reflection& item : items)
        builder.Add(item);
    builder.Finish();
    if (renderer->m_uniforms[0].empty() && renderer->m_uniforms[1].empty() && renderer->m_uniforms[2].empty())
        NGL_log_callback("Warning: no uniforms in renderer of job (%s)\n", SubpassName().c_str());

    // Taken before the move, which leaves renderer null. The job owns the object, so the returned
    // pointer ends when the job clears its renderers.
    D3D11_renderer* built = renderer.get();
    m_renderers.push_back(std::move(renderer));
    return built;
}

}  // namespace D3D11
