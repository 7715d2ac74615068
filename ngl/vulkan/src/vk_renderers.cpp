// Renderer creation, resource layouts, descriptor pools and BindUniform.
#include "vk_renderers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "vk_errors.h"
#include "vk_jobs.h"
#include "vk_pipeline_state.h"

namespace VULKAN {

namespace {

// The uniform type and bytes of a block member's reflection code; false for codes without one.
bool MemberType(int32_t code, int32_t& type, uint32_t& size)
{
    // A code without a case leaves type and size untouched, so the caller must not read them after
    // false. VK_REFLECT_UINT + 3 follows the float codes' pattern, in which 3 is the
    // four-component form.
    switch (code) {
    case 0: type = NGL_FLOAT; size = 4; return true;
    case 1: type = NGL_FLOAT2; size = 8; return true;
    case 3: type = NGL_FLOAT4; size = 16; return true;
    case VK_REFLECT_MATRIX: type = NGL_FLOAT4X4; size = 64; return true;
    case VK_REFLECT_INT: type = NGL_INT; size = 4; return true;
    case VK_REFLECT_UINT: type = NGL_UINT; size = 4; return true;
    case VK_REFLECT_UINT + 3: type = NGL_UINT4; size = 16; return true;
    default: return false;
    }
}

// Uniform blocks handled member by member do not take their type from here: AddUniformObject
// passes the dynamic uniform buffer type itself. A format without a case becomes a storage image.
VkDescriptorType DescriptorType(int32_t format)
{
    switch (format) {
    case VK_REFLECT_UNIFORM_BLOCK: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case VK_REFLECT_STORAGE_BLOCK:
    case VK_REFLECT_READONLY_STORAGE_BLOCK: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case VK_REFLECT_SAMPLER:
    case VK_REFLECT_SHADOW_SAMPLER: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case VK_REFLECT_SUBPASS_INPUT: return VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT;
    default: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    }
}

uint32_t AlignUp(uint32_t value, VkDeviceSize alignment)
{
    // An alignment of 0 is raised to 1, which keeps the division below defined. The divide and
    // multiply also work for alignments that are not powers of two: 100 at alignment 64 gives 163
    // / 64 * 64 = 128.
    const auto a = uint32_t(std::max<VkDeviceSize>(alignment, 1));
    return (value + a - 1) / a * a;
}

// What GetActiveResources3 collects per binding set before the layouts exist.
struct PendingSet
{
    // Records are found by name while collecting, so a uniform that several stages read has one
    // record with a place per stage.
    std::vector<VK_uniform_record> uniforms;
    // Tells whether a push member was seen for the stage yet; the first one has to set the block's
    // start offset rather than be compared with it.
    bool push_used[NGL_NUM_SHADER_TYPES] = {};
    // One past the last pushed byte of the stage. Finish turns it into a size by taking off the
    // block's start offset.
    uint32_t push_end[NGL_NUM_SHADER_TYPES] = {};
};

// Sorts reflection records into the renderer's binding sets. Add is called for each record, and
// Finish once after the last, because sizes and stage lists are known only when everything has
// been seen. It holds references to the renderer and the uniform list, so both must outlive it.
class ResourceCollector
{
public:
    ResourceCollector(VK_renderer& renderer, const std::vector<NGL_shader_uniform>& uniforms)
        : m_renderer(renderer), m_uniforms(uniforms)
    {
    }

    void Add(const VK_reflection& record)
    {
        // Two stage numberings meet here: the table turns the compiler's stage into the NGL index
        // used for the arrays, while the shift below uses the compiler's own order, which is also
        // the order of Vulkan's stage bits.
        const int32_t stage = VK_compiler_stage_record[std::clamp(record.m_stage, 0, NGL_NUM_SHADER_TYPES - 1)];
        const auto stage_bit = VkShaderStageFlags(1u << record.m_stage);
        // Push constants have no buffer to bind whole: their members are uniforms whatever the
        // block's name.
        const bool push = record.m_set == VK_REFLECT_PUSH_CONSTANT_SET;
        // A block with this name part is split into its members, each a uniform of its own whose
        // bytes are copied. Other blocks stay whole and are bound as one buffer under the block's
        // name.
        if (record.m_format == VK_REFLECT_UNIFORM_BLOCK && (push || record.m_name.find("uniformObject") != std::string::npos)) {
            AddUniformObject(record, stage, stage_bit);
            return;
        }
        // Stays null for a resource that the uniform list lacks. Its value index is then -1, it
        // lands in set 0, and the type choices below fall back to the whole buffer or texture.
        const NGL_shader_uniform* entry = nullptr;
        const int32_t value_index = Entry(record.m_name, entry);
        const uint32_t set = SetOf(entry);
        VK_uniform_record& uniform = Uniform(set, record.m_name);
        uniform.m_value_index = value_index;
        switch (record.m_format) {
        case VK_REFLECT_UNIFORM_BLOCK:
        case VK_REFLECT_STORAGE_BLOCK:
        case VK_REFLECT_READONLY_STORAGE_BLOCK:
            // The shader cannot tell a whole buffer from a part of one, so the declared format
            // decides. It matters in BindUniform, which reads an offset and a size after the
            // buffer id only for the subresource type.
            uniform.m_type = entry && entry->m_format == NGL_BUFFER_SUBRESOURCE ? NGL_BUFFER_SUBRESOURCE : NGL_BUFFER;
            break;
        case VK_REFLECT_SAMPLER:
        case VK_REFLECT_SHADOW_SAMPLER:
            uniform.m_type = entry && entry->m_format == NGL_TEXTURE_SUBRESOURCE ? NGL_TEXTURE_SUBRESOURCE : NGL_TEXTURE;
            uniform.m_texture_binding = record.m_format == VK_REFLECT_SAMPLER ? VK_BIND_SAMPLED : VK_BIND_COMPARISON;
            break;
        // What is left are subpass inputs and storage images. Neither has a subresource form here,
        // so the type is a plain texture and m_texture_binding alone tells BindUniform which
        // layout to use.
        default:
            uniform.m_type = NGL_TEXTURE;
            uniform.m_texture_binding =
                record.m_format == VK_REFLECT_SUBPASS_INPUT ? VK_BIND_INPUT_ATTACHMENT : VK_BIND_STORAGE_IMAGE;
            uniform.m_count = record.m_count;
            break;
        }
        // For a resource the place is an index into the set's bindings, and so into its writes and
        // infos. For a block member, set in AddUniformObject, m_places holds a byte offset
        // instead; the uniform's type tells which one applies.
        uniform.m_places[stage] = AddBinding(set, record, DescriptorType(record.m_format), stage_bit);
    }

    // Moves what was collected into the renderer.
    void Finish(VkDeviceSize alignment)
    {
        // The pending uniforms are moved out here, so a second call would replace the renderer's
        // lists with empty ones.
        for (uint32_t s = 0; s < kBindingSetCount; ++s) {
            VK_binding_set& set = m_renderer.m_binding_sets[s];
            m_renderer.m_uniforms[s] = std::move(m_pending[s].uniforms);
            // Each stage's block is rounded up by itself because each starts at an aligned offset.
            // Blocks of 80 and 20 bytes at alignment 64 take 128 + 64 = 192 bytes.
            if (!m_renderer.m_uniforms[s].empty()) {
                set.m_total_size = 0;
                for (const VK_stage_block& block : set.m_stages)
                    set.m_total_size += AlignUp(block.m_size, alignment);
            }
            // Lists the stages with a place of 0 or more, in ascending order, so that later loops
            // visit just these and need not test for a missing place.
            for (VK_uniform_record& uniform : m_renderer.m_uniforms[s]) {
                for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
                    if (uniform.m_places[stage] >= 0)
                        uniform.m_used_stages[uniform.m_used_stage_count++] = uint8_t(stage);
                }
            }
            for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
                if (!m_pending[s].push_used[stage])
                    continue;
                VK_stage_block& block = set.m_stages[stage];
                // The start offset is the lowest member's and push_end the highest end, so gaps
                // between members count too. Members at 16 to 32 and 64 to 80 give offset 16 and
                // size 64.
                block.m_push_size = m_pending[s].push_end[stage] - block.m_push_offset;
            }
        }
    }

private:
    // The index returned is the uniform's value index, its position in the declared list. The
    // first entry of that name wins; a name that is not declared gives -1 and a null entry.
    int32_t Entry(const std::string& name, const NGL_shader_uniform*& entry) const
    {
        for (size_t i = 0; i < m_uniforms.size(); ++i) {
            if (m_uniforms[i].m_name == name) {
                entry = &m_uniforms[i];
                return int32_t(i);
            }
        }
        entry = nullptr;
        return -1;
    }

    // Group 2 goes to binding set 1; other groups, and names without an entry, go to set 0.
    static uint32_t SetOf(const NGL_shader_uniform* entry) { return entry && entry->m_group == 2 ? 1 : 0; }

    // Finds the set's record of that name or appends one. The reference points into a vector that
    // may grow, so it must not be kept across another call for the same set.
    VK_uniform_record& Uniform(uint32_t set, const std::string& name)
    {
        std::vector<VK_uniform_record>& list = m_pending[set].uniforms;
        for (VK_uniform_record& uniform : list) {
            if (uniform.m_name == name)
                return uniform;
        }
        list.emplace_back();
        list.back().m_name = name;
        return list.back();
    }

    // The index of the binding's descriptor write in the set. A binding number the set has for
    // another stage already is shared, so that the layout names each binding once.
    int32_t AddBinding(uint32_t set, const VK_reflection& record, VkDescriptorType type, VkShaderStageFlags stage_bit)
    {
        std::vector<VkDescriptorSetLayoutBinding>& bindings = m_renderer.m_binding_sets[set].m_descriptor_set.m_bindings;
        for (size_t i = 0; i < bindings.size(); ++i) {
            // Number and type must both match for sharing. The new stage is then added to the
            // visibility flags, since a descriptor may be read only by the stages its layout
            // binding names.
            if (bindings[i].binding == uint32_t(record.m_slot) && bindings[i].descriptorType == type) {
                bindings[i].stageFlags |= stage_bit;
                return int32_t(i);
            }
        }
        VkDescriptorSetLayoutBinding binding = {};
        binding.binding = uint32_t(record.m_slot);
        binding.descriptorType = type;
        binding.descriptorCount = 1;
        binding.stageFlags = stage_bit;
        bindings.push_back(binding);
        // Bindings are only appended, never reordered or removed, so this index stays good.
        // CreateWriteDescriptorSets builds writes and infos in the same order, which lets one
        // index serve for all three.
        return int32_t(bindings.size() - 1);
    }

    // Makes a uniform of each member with a known type, and widens the stage's ring block or
    // push-constant span to cover it. A block that is not pushed then gets one dynamic uniform
    // buffer binding for all its members together.
    void AddUniformObject(const VK_reflection& block, int32_t stage, VkShaderStageFlags stage_bit)
    {
        const bool push = block.m_set == VK_REFLECT_PUSH_CONSTANT_SET;
        uint32_t last_set = 0;
        // The block has one binding although the set is chosen per member, so it goes to the set
        // of the last member with a known type, or to set 0 if there is none.
        for (const VK_reflection& member : block.m_members) {
            int32_t type = NGL_UNIFORM_UNDECLARED;
            uint32_t size = 0;
            if (!MemberType(member.m_format, type, size)) {
                NGL_log_callback("Warning!! unhandled reflection case!!\n");
                // A skipped member makes no uniform, adds nothing to the block's size and has no
                // say in the block's set.
                continue;
            }
            const NGL_shader_uniform* entry = nullptr;
            const int32_t value_index = Entry(member.m_name, entry);
            const uint32_t set = SetOf(entry);
            last_set = set;
            VK_uniform_record& uniform = Uniform(set, member.m_name);
            uniform.m_type = type;
            uniform.m_count = member.m_count;
            uniform.m_value_index = value_index;
            // For members the place is the byte offset within the block, counted from the start of
            // the block and not yet from the first pushed byte; DataPlace makes that correction.
            uniform.m_places[stage] = member.m_slot;
            // One past the member's last byte. A count of 0 means a single value, hence the max. A
            // 64-byte matrix at offset 64 with a count of 3 ends at 64 + 64 * 3 = 256.
            const uint32_t end = uint32_t(member.m_slot) + size * uint32_t(std::max(1, member.m_count));
            VK_stage_block& stage_block = m_renderer.m_binding_sets[set].m_stages[stage];
            if (push) {
                // This mask is indexed by NGL stage and is what DataPlace tests. The block's
                // m_push_stages below holds a Vulkan stage bit instead; the two must not be mixed.
                uniform.m_push_stages |= 1u << stage;
                PendingSet& pending = m_pending[set];
                // The first push member sets the start offset outright. Without this the minimum
                // below would compare with the field's earlier value, and a span starting above it
                // would begin too low.
                if (!pending.push_used[stage]) {
                    pending.push_used[stage] = true;
                    stage_block.m_push_stages = stage_bit;
                    stage_block.m_push_offset = uint32_t(member.m_slot);
                }
                stage_block.m_push_offset = std::min(stage_block.m_push_offset, uint32_t(member.m_slot));
                pending.push_end[stage] = std::max(pending.push_end[stage], end);
            } else {
                // The size is the highest end seen, not a sum, so the order of the members and the
                // gaps between them do not matter.
                stage_block.m_size = std::max(stage_block.m_size, end);
            }
        }
        // Push constants are recorded into the command buffer and take no descriptor, so no
        // binding is made and m_block_write keeps its value.
        if (push)
            return;
        // The dynamic type lets a bind supply the block's offset, so draws can read different
        // parts of one buffer without rewriting the descriptor. PlanDynamicOffsets later looks for
        // this index to find the stage that owns a binding.
        m_renderer.m_binding_sets[last_set].m_stages[stage].m_block_write =
            AddBinding(last_set, block, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, stage_bit);
    }

    VK_renderer& m_renderer;
    const std::vector<NGL_shader_uniform>& m_uniforms;
    PendingSet m_pending[kBindingSetCount];
};

// The bytes of a data uniform's value; 0 for textures, buffers and unknown types.
uint32_t DataSize(const VK_uniform_record& uniform)
{
    switch (uniform.m_type) {
    case NGL_FLOAT4X4: case NGL_FLOAT4: case NGL_INT4: case NGL_UINT4:
    case NGL_FLOAT2: case NGL_INT2: case NGL_UINT2:
    case NGL_FLOAT: case NGL_INT: case NGL_UINT:
        // The count is raised to at least 1 exactly as in AddUniformObject, so the bytes copied
        // match the bytes reserved there.
        return uint32_t(NGL_uniform_value_size(uniform.m_type)) * uint32_t(std::max(1, uniform.m_count));
    default: return 0;
    }
}

bool HasRingBlock(const VK_stage_block& block)
{
    // Both parts are needed: the size says that there are bytes to copy, the write index that a
    // descriptor exists through which the shader reads them.
    return block.m_size != 0 && block.m_block_write >= 0;
}

// Where a stage reads a data uniform of the given bytes: its offset in the stage's ring block or
// push-constant staging. False for a stage with neither or a place past its end.
bool DataPlace(const VK_stage_block& block, const VK_uniform_record& uniform, uint32_t stage, size_t size,
               size_t& offset, bool& push)
{
    // Push wins over the ring for a stage, and offset is set only once the early returns are
    // passed, so callers must not use it after false.
    push = (uniform.m_push_stages & (1u << stage)) != 0;
    if (!push && !HasRingBlock(block))
        return false;
    const auto place = size_t(uniform.m_places[stage]);
    if (push && place < block.m_push_offset)
        return false;
    // Staging begins at the stage's first pushed byte, not at byte 0 of the block. With
    // m_push_offset 64, a member at 80 is staged at offset 16.
    offset = push ? place - block.m_push_offset : place;
    const size_t capacity = push ? kPushConstantStaging : block.m_size;
    // Checking the offset first keeps the subtraction from wrapping below zero, and subtracting
    // instead of adding keeps a large offset plus size from overflowing.
    return offset <= capacity && size <= capacity - offset;
}

// The copy plan of a set whose value steps all copy into the ring; empty for any other set.
void PlanRingCopies(VK_binding_set& set)
{
    set.m_ring_copies.clear();
    set.m_copy_plan = VK_copy_plan();
    // Leaving the plan empty here is why callers have to look at m_ring_steps_only or m_ring_draws
    // before relying on the copies.
    if (!set.m_ring_steps_only)
        return;
    for (const VK_value_step& step : set.m_value_steps)
        set.m_ring_copies.push_back({step.m_value_index, step.m_offset, step.m_size});
    const auto rank = [](const VK_ring_copy& copy) { return copy.m_size == 64 ? 0 : copy.m_size == 16 ? 1 : 2; };
    // Groups the copies into 64-byte ones, then 16-byte ones, then the rest, keeping step order
    // within a group. The reordering cannot change the result, because m_ring_steps_only also
    // requires that no two steps write the same byte.
    std::stable_sort(set.m_ring_copies.begin(), set.m_ring_copies.end(),
                     [&](const VK_ring_copy& a, const VK_ring_copy& b) { return rank(a) < rank(b); });
    const auto count_of_rank = [&](int r) {
        return uint32_t(std::count_if(set.m_ring_copies.begin(), set.m_ring_copies.end(),
                                      [&](const VK_ring_copy& copy) { return rank(copy) == r; }));
    };
    // The pointer is taken after the last push_back and the sort. The plan keeps pointing into
    // m_ring_copies, so that vector must not be changed afterwards without planning again.
    const VK_ring_copy* const copies = set.m_ring_copies.data();
    const uint32_t of_64 = count_of_rank(0);
    const uint32_t of_16 = count_of_rank(1);
    // The three spans lie back to back in the sorted list. Copies of 4, 64, 16 and 64 bytes sort
    // to 64, 64, 16, 4, giving spans of 2, 1 and 1 that start at 0, 2 and 3.
    set.m_copy_plan.m_of_64 = {copies, of_64};
    set.m_copy_plan.m_of_16 = {copies + of_64, of_16};
    set.m_copy_plan.m_others = {copies + of_64 + of_16, uint32_t(set.m_ring_copies.size()) - of_64 - of_16};
}

// The plan of a ring-draws renderer's draws, from its set 0 once that is planned.
VK_ring_draw_plan RingDrawPlan(const VK_binding_set& set)
{
    VK_ring_draw_plan plan;
    // This copies the spans, not the copies themselves: the plan still points into the set's
    // m_ring_copies and depends on that set staying as it is.
    plan.m_copies = set.m_copy_plan;
    plan.m_size = set.m_total_size;
    plan.m_dynamic_count = uint32_t(set.m_dynamic_stages.size());
    plan.m_zeroes = !set.m_zero_ranges.empty();
    return plan;
}

// The set's ring blocks, each dynamic binding's block, the value steps of its uniforms with a value
// index and what of the blocks those leave unfilled.
void PlanDraws(VK_binding_set& set, std::vector<VK_uniform_record>& uniforms, VkDeviceSize alignment)
{
    // Starts from empty lists, so planning again replaces the old plan. PlanDynamicOffsets must
    // have run before, since m_dynamic_stages is read below.
    set.m_ring_blocks.clear();
    set.m_zero_ranges.clear();
    set.m_value_steps.clear();
    int32_t block_offsets[NGL_NUM_SHADER_TYPES];  // by stage; -1 for a stage without a ring block
    uint32_t set_offset = 0;
    std::vector<bool> filled[NGL_NUM_SHADER_TYPES];
    for (uint32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        const VK_stage_block& block = set.m_stages[stage];
        block_offsets[stage] = -1;
        if (!HasRingBlock(block))
            continue;
        VK_ring_block ring_block;
        ring_block.m_stage = uint8_t(stage);
        ring_block.m_info = uint32_t(block.m_block_write);
        ring_block.m_size = block.m_size;
        // Offsets are relative to the start of the set's own area of the ring. At alignment 256, a
        // 200-byte vertex block sits at 0 and the fragment block after it at 256.
        ring_block.m_set_offset = set_offset;
        block_offsets[stage] = int32_t(set_offset);
        set_offset += AlignUp(block.m_size, alignment);
        set.m_ring_blocks.push_back(ring_block);
        // One flag per byte of the block. They serve twice: to notice two steps writing the same
        // byte, and to find the bytes that no step writes.
        filled[stage].assign(block.m_size, false);
    }
    // Runs over the fixed array length and not the stage list, so unused slots get defined values
    // too and a list longer than the limit cannot write past the arrays.
    for (size_t slot = 0; slot < kMaxDynamicBlocksPerSet; ++slot) {
        const int32_t stage = slot < set.m_dynamic_stages.size() ? set.m_dynamic_stages[slot] : -1;
        const bool owned = stage >= 0 && block_offsets[stage] >= 0;
        set.m_dynamic_set_offsets[slot] = owned ? uint32_t(block_offsets[stage]) : 0;
        // An all-ones mask keeps an offset it is ANDed with and a zero mask turns it into 0, so
        // slots with and without a block can be handled without a branch.
        set.m_dynamic_masks[slot] = owned ? ~0u : 0;
    }
    set.m_first_ring_info = set.m_ring_blocks.empty() ? -1 : int32_t(set.m_ring_blocks.front().m_info);
    bool ring_bytes_once = true;  // no two ring steps write the same byte
    for (size_t record = 0; record < uniforms.size(); ++record) {
        VK_uniform_record& uniform = uniforms[record];
        // Set for every record, also those skipped just below for having no value index.
        uniform.m_data_size = DataSize(uniform);
        // A uniform that the declared list lacks has no value to copy and gets no step. Its bytes
        // stay unmarked and so end up in the zero ranges.
        if (uniform.m_value_index < 0)
            continue;
        VK_value_step step;
        step.m_value_index = uniform.m_value_index;
        step.m_record = uint32_t(record);
        step.m_size = uniform.m_data_size;
        const size_t first_step = set.m_value_steps.size();
        // Textures and buffers take a single step however many stages read them, because
        // BindUniform itself goes through all their descriptor places.
        if (uniform.m_data_size == 0) {
            step.m_kind = VK_value_step::kResource;
            set.m_value_steps.push_back(step);
            continue;
        }
        // Data needs one step per stage, since each stage has its own block. A stage where
        // DataPlace finds no room is left out.
        for (uint32_t used = 0; used < uniform.m_used_stage_count; ++used) {
            const uint8_t stage = uniform.m_used_stages[used];
            size_t offset = 0;
            bool push = false;
            if (!DataPlace(set.m_stages[stage], uniform, stage, uniform.m_data_size, offset, push))
                continue;
            step.m_kind = push ? VK_value_step::kPush : VK_value_step::kRing;
            step.m_stage = stage;
            // A ring offset counts from the start of the set's area, a push offset from the start
            // of the stage's staging. A uniform at byte 16 of a fragment block placed at 256 gets
            // ring offset 272.
            step.m_offset = uint32_t(push ? offset : size_t(block_offsets[stage]) + offset);
            // True only for the uniform's first step, whichever stage that turns out to be; later
            // steps of the same uniform get false.
            step.m_first = set.m_value_steps.size() == first_step;
            set.m_value_steps.push_back(step);
            if (!push) {
                const auto first = filled[stage].begin() + std::ptrdiff_t(offset);
                const auto last = first + std::ptrdiff_t(uniform.m_data_size);
                // The test must come before the fill, or each step would find its own bytes
                // already marked and count as an overlap.
                ring_bytes_once = ring_bytes_once && std::none_of(first, last, [](bool byte) { return byte; });
                std::fill(first, last, true);
            }
        }
        // A uniform with a value that no stage can take still gets one step, so every
        // value-indexed uniform appears in the list. That step also keeps the set from counting as
        // ring-only.
        if (set.m_value_steps.size() == first_step) {
            step.m_kind = VK_value_step::kNothing;
            set.m_value_steps.push_back(step);
        }
    }
    // With no steps at all this is true as well, so a reader that needs ring data must also check
    // that there are ring blocks, as GetActiveResources3 does for m_ring_draws.
    set.m_ring_steps_only =
        ring_bytes_once && std::all_of(set.m_value_steps.begin(), set.m_value_steps.end(),
                                       [](const VK_value_step& step) { return step.m_kind == VK_value_step::kRing; });
    PlanRingCopies(set);
    // Collects each run of unwritten bytes as an offset in the set's area and a length. A 96-byte
    // block at set offset 256 with its first 64 bytes filled gives the range 320, 32.
    for (const VK_ring_block& block : set.m_ring_blocks) {
        const std::vector<bool>& bytes = filled[block.m_stage];
        for (uint32_t begin = 0; begin < block.m_size;) {
            if (bytes[begin]) {
                ++begin;
                continue;
            }
            uint32_t end = begin;
            while (end < block.m_size && !bytes[end])
                ++end;
            set.m_zero_ranges.push_back({block.m_set_offset + begin, end - begin});
            begin = end;
        }
    }
}

VkShaderModule CreateModule(VkDevice device, const std::vector<uint32_t>& words, const char* func)
{
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan wants the size in bytes while the vector counts 32-bit words.
    info.codeSize = words.size() * sizeof(uint32_t);
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (!VK_CHECK(vkCreateShaderModule(device, &info, nullptr, &module), func))
        return VK_NULL_HANDLE;
    return module;
}

// Indexed by NGL stage, whose order differs from that of Vulkan's bits, so a shift by the NGL
// stage would give the wrong flag.
constexpr VkShaderStageFlagBits kStageBits[NGL_NUM_SHADER_TYPES] = {
    VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT, VK_SHADER_STAGE_GEOMETRY_BIT,
    VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, VK_SHADER_STAGE_COMPUTE_BIT};

// Stage order: the compiler's (vertex, tessellation, geometry, fragment, compute).
constexpr int32_t kStageOrder[NGL_NUM_SHADER_TYPES] = {NGL_VERTEX_SHADER, NGL_TESS_CONTROL_SHADER,
                                                      NGL_TESS_EVALUATION_SHADER, NGL_GEOMETRY_SHADER,
                                                      NGL_FRAGMENT_SHADER, NGL_COMPUTE_SHADER};

bool CreateGraphicsPipeline(VK_instance& instance, const VK_job& job, VK_renderer& renderer,
                            const std::vector<VkPipelineShaderStageCreateInfo>& stages, const VK_vertex_input& input)
{
    const VK_pass& pass = job.m_passes[0];
    // A negative subpass becomes 0 and one past the end becomes the last. The pass must have at
    // least one subpass, as the size minus one would wrap otherwise.
    const size_t subpass_index = std::min<size_t>(size_t(std::max(renderer.m_key.m_subpass, 0)), pass.m_subpasses.size() - 1);
    // Kept in a local because the create info below points into it; it has to live until
    // vkCreateGraphicsPipelines returns.
    const VK_pipeline_state state = PlanPipelineState(renderer.m_key, pass.m_subpasses[subpass_index]);

    VkPipelineVertexInputStateCreateInfo vertex_input = {};
    vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertex_input.vertexBindingDescriptionCount = uint32_t(input.m_bindings.size());
    vertex_input.pVertexBindingDescriptions = input.m_bindings.data();
    vertex_input.vertexAttributeDescriptionCount = uint32_t(input.m_attributes.size());
    vertex_input.pVertexAttributeDescriptions = input.m_attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly = {};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = state.m_topology;

    VkPipelineTessellationStateCreateInfo tessellation = {};
    tessellation.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO;
    tessellation.patchControlPoints = state.m_patch_control_points;
    // Tessellation state is passed only when the device has the feature and the key asks for
    // patches; otherwise the pointer is null, which Vulkan allows for a pipeline without
    // tessellation stages.
    const bool tessellated = instance.m_features.tessellationShader && state.m_patch_control_points != 0;

    VkPipelineViewportStateCreateInfo viewport = {};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // Only the counts are fixed. The rectangles themselves are dynamic state, so their pointers
    // stay null and the command buffer has to set both before a draw.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic = {};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineColorBlendStateCreateInfo blend = {};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = uint32_t(state.m_blend_attachments.size());
    blend.pAttachments = state.m_blend_attachments.data();

    VkGraphicsPipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pTessellationState = tessellated ? &tessellation : nullptr;
    info.pViewportState = &viewport;
    info.pRasterizationState = &state.m_rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &state.m_depth_stencil;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = renderer.m_pipeline_layout;
    // Ties the pipeline to this render pass and subpass: it may be used only there or in a render
    // pass compatible with it.
    info.renderPass = pass.m_render_pass;
    info.subpass = uint32_t(subpass_index);
    return VK_CHECK(vkCreateGraphicsPipelines(instance.m_device, instance.m_saved_pipelines.Cache(), 1, &info, nullptr,
                                              &renderer.m_pipeline),
                    "VULKAN::VK_job::CreateRenderer");
}

// The dynamic bindings of the set in binding-number order (the order of a bind's dynamic
// offsets), each with the stage whose block it holds (the last stage sharing it, whose buffer
// info a draw writes last), or -1.
bool PlanDynamicOffsets(VK_binding_set& set)
{
    const std::vector<VkDescriptorSetLayoutBinding>& bindings = set.m_descriptor_set.m_bindings;
    // Holds indices into the bindings, not binding numbers, because m_block_write is such an index
    // too.
    std::vector<int32_t> dynamic;
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].descriptorType == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC)
            dynamic.push_back(int32_t(i));
    }
    // Bindings stand in the order in which reflection met them, while Vulkan takes dynamic offsets
    // by ascending binding number. Dynamic bindings met as 3, then 1, give the index order 1, 0.
    std::sort(dynamic.begin(), dynamic.end(),
              [&bindings](int32_t a, int32_t b) { return bindings[size_t(a)].binding < bindings[size_t(b)].binding; });
    set.m_dynamic_stages.clear();
    for (int32_t write : dynamic) {
        int32_t owner = -1;
        // There is no break on purpose: the loop runs on so that the last stage sharing the
        // binding becomes its owner.
        for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            if (set.m_stages[stage].m_block_write == write)
                owner = stage;
        }
        // A binding whose stage has no ring block reads at offset 0.
        if (owner < 0 || !HasRingBlock(set.m_stages[owner]))
            owner = -1;
        // A binding without an owner still takes an entry, since a bind needs one offset for every
        // dynamic descriptor.
        set.m_dynamic_stages.push_back(owner);
    }
    if (set.m_dynamic_stages.size() <= kMaxDynamicBlocksPerSet)
        return true;
    NGL_log_callback("!!!error: a binding set with %zu uniform blocks; at most %u are supported.",
                     set.m_dynamic_stages.size(), kMaxDynamicBlocksPerSet);
    // False makes GetActiveResources3 fail, so no renderer is created with more dynamic blocks
    // than the fixed slot arrays can hold.
    return false;
}

}  // namespace

bool VK_descriptor_set::CreateWriteDescriptorSets(VkDevice device)
{
    // The infos get their final size before any write takes their addresses. Resizing or
    // reassigning m_infos later would leave the writes pointing at freed memory.
    m_infos.assign(m_bindings.size(), VK_descriptor_info());
    m_writes.assign(m_bindings.size(), VkWriteDescriptorSet());
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        VkWriteDescriptorSet& write = m_writes[i];
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstBinding = m_bindings[i].binding;
        write.descriptorCount = 1;
        write.descriptorType = m_bindings[i].descriptorType;
        // All three pointers are set whatever the type, since Vulkan reads only the one that fits
        // descriptorType. The target set is not filled in here, as it changes with the sets handed
        // out.
        write.pImageInfo = &m_infos[i].m_image;
        write.pBufferInfo = &m_infos[i].m_buffer;
        write.pTexelBufferView = &m_infos[i].m_texel_view;
    }
    VkDescriptorSetLayoutCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = uint32_t(m_bindings.size());
    info.pBindings = m_bindings.data();
    if (VK_CHECK(vkCreateDescriptorSetLayout(device, &info, nullptr, &m_layout),
                 "VULKAN::VK_descriptor_set::CreateWriteDescriptorSets"))
        return true;
    // A null handle is ignored by vkDestroyDescriptorSetLayout, so the renderer's destructor can
    // run on a set that failed here.
    m_layout = VK_NULL_HANDLE;
    return false;
}

bool GetActiveResources3(VK_renderer& renderer, const VK_reflection_lists& reflection,
                         const std::vector<NGL_shader_uniform>& uniforms)
{
    VK_instance& instance = *Instance();
    ResourceCollector collector(renderer, uniforms);
    for (const VK_reflection& record : reflection.m_resources)
        collector.Add(record);
    // Sizes and stage lists must be complete before the planning below. The alignment is the same
    // device limit that PlanDraws uses, so total size and block offsets are rounded alike.
    collector.Finish(instance.m_properties.limits.minUniformBufferOffsetAlignment);

    // A failed set is remembered, not returned at once; the function gives up only after the
    // planning, before the pipeline layout.
    bool created = true;
    for (VK_binding_set& set : renderer.m_binding_sets) {
        // A set without bindings, such as one with only push constants, gets neither a layout nor
        // a share of the descriptor sets per draw.
        if (set.m_descriptor_set.m_bindings.empty())
            continue;
        if (!PlanDynamicOffsets(set) || !set.m_descriptor_set.CreateWriteDescriptorSets(instance.m_device)) {
            created = false;
            continue;
        }
        // The index counts only sets that have a layout: when set 0 has no bindings, set 1 gets
        // index 0. The pipeline layout below uses the same order.
        set.m_layout_index = uint32_t(renderer.m_set_layouts.size());
        renderer.m_set_layouts.push_back(set.m_descriptor_set.m_layout);
        ++renderer.m_sets_per_draw;
    }
    // Vulkan lets a stage appear in only one push-constant range of a layout, so the spans of both
    // sets are merged per stage. Bytes 0 to 64 from one and 64 to 80 from the other become a range
    // of offset 0 and size 80.
    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        bool used = false;
        uint32_t begin = 0, end = 0;
        for (const VK_binding_set& set : renderer.m_binding_sets) {
            const VK_stage_block& block = set.m_stages[stage];
            if (!block.m_push_stages)
                continue;
            begin = used ? std::min(begin, block.m_push_offset) : block.m_push_offset;
            end = std::max(end, block.m_push_offset + block.m_push_size);
            used = true;
        }
        if (used)
            renderer.m_push_ranges.push_back({VkShaderStageFlags(kStageBits[stage]), begin, end - begin});
    }
    // A separate pass, because it needs the finished ranges of all stages. Vulkan requires a push
    // to name every stage whose range overlaps the bytes written: if vertex and fragment ranges
    // both cover bytes 0 to 16, pushing them for one must name both.
    for (VK_binding_set& set : renderer.m_binding_sets) {
        for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
            VK_stage_block& block = set.m_stages[stage];
            if (block.m_push_size == 0)
                continue;
            set.m_pushing_stages.push_back(stage);
            for (const VkPushConstantRange& range : renderer.m_push_ranges) {
                if (range.offset < block.m_push_offset + block.m_push_size && block.m_push_offset < range.offset + range.size)
                    block.m_push_range_stages |= range.stageFlags;
            }
        }
    }
    // Runs after PlanDynamicOffsets has filled m_dynamic_stages, and covers sets without bindings
    // too, since their push constants need value steps as well.
    for (uint32_t s = 0; s < kBindingSetCount; ++s) {
        VK_binding_set& set = renderer.m_binding_sets[s];
        PlanDraws(set, renderer.m_uniforms[s], instance.m_properties.limits.minUniformBufferOffsetAlignment);
        set.m_is_used = !renderer.m_uniforms[s].empty() || !set.m_descriptor_set.m_bindings.empty() ||
                        !set.m_pushing_stages.empty();
    }
    const VK_binding_set& first = renderer.m_binding_sets[0];
    // True when a draw has exactly one descriptor set to deal with, that of set 0, and nothing is
    // pushed or used in set 1.
    renderer.m_set0_only = renderer.m_sets_per_draw == 1 && !first.m_descriptor_set.m_writes.empty() &&
                           first.m_pushing_stages.empty() && !renderer.m_binding_sets[1].m_is_used;
    // Stricter still: every binding is a dynamic uniform block with an owning stage, and every
    // value goes to the ring. What differs between draws is then just ring bytes and dynamic
    // offsets.
    renderer.m_ring_draws = renderer.m_set0_only && first.m_ring_steps_only && !first.m_ring_blocks.empty() &&
                            first.m_dynamic_stages.size() == first.m_descriptor_set.m_bindings.size() &&
                            std::none_of(first.m_dynamic_stages.begin(), first.m_dynamic_stages.end(),
                                         [](int32_t stage) { return stage < 0; });
    if (renderer.m_ring_draws)
        renderer.m_ring_plan = RingDrawPlan(first);
    // Returning here leaks nothing: layouts already made are stored in the renderer, whose
    // destructor destroys them.
    if (!created)
        return false;
    VkPipelineLayoutCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = uint32_t(renderer.m_set_layouts.size());
    info.pSetLayouts = renderer.m_set_layouts.data();
    info.pushConstantRangeCount = uint32_t(renderer.m_push_ranges.size());
    info.pPushConstantRanges = renderer.m_push_ranges.data();
    if (VK_CHECK(vkCreatePipelineLayout(instance.m_device, &info, nullptr, &renderer.m_pipeline_layout),
                 "VULKAN::VK_renderer::GetActiveResources3"))
        return true;
    renderer.m_pipeline_layout = VK_NULL_HANDLE;
    return false;
}

VK_renderer::~VK_renderer()
{
    // Also runs for a renderer whose creation stopped halfway; Vulkan's destroy calls ignore null
    // handles. The GPU must be done with the pipeline and the descriptor sets by now.
    const VkDevice device = Instance()->m_device;
    for (VK_binding_set& set : m_binding_sets)
        vkDestroyDescriptorSetLayout(device, set.m_descriptor_set.m_layout, nullptr);
    // Destroying a pool frees the sets allocated from it, so the handles in m_sets need no call of
    // their own.
    for (std::vector<VK_descriptor_block>& blocks : m_descriptor_blocks) {
        for (VK_descriptor_block& block : blocks)
            vkDestroyDescriptorPool(device, block.m_pool, nullptr);
    }
    vkDestroyPipeline(device, m_pipeline, nullptr);
    vkDestroyPipelineLayout(device, m_pipeline_layout, nullptr);
}

// Adds one pool to list n with the descriptor sets of count draws, all allocated at once. The list
// changes only on success.
bool VK_renderer::Alloc(uint32_t n, uint32_t count)
{
    const char* func = "VULKAN::VK_renderer::Alloc";
    const VkDevice device = Instance()->m_device;
    // A pool is sized per descriptor type, so bindings of the same type in both sets are summed.
    // Two dynamic uniform buffers per draw and 64 draws need 128 descriptors.
    std::map<VkDescriptorType, uint32_t> counts;
    for (const VK_binding_set& set : m_binding_sets) {
        for (const VkDescriptorSetLayoutBinding& binding : set.m_descriptor_set.m_bindings)
            counts[binding.descriptorType] += count;
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, total] : counts)
        sizes.push_back({type, total});
    VkDescriptorPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.maxSets = count * m_sets_per_draw;
    info.poolSizeCount = uint32_t(sizes.size());
    info.pPoolSizes = sizes.data();
    VK_descriptor_block block;
    if (!VK_CHECK(vkCreateDescriptorPool(device, &info, nullptr, &block.m_pool), func))
        return false;
    // The layouts are repeated draw by draw, not set by set, which puts the sets of one draw next
    // to each other. NextDescriptorSets relies on this to return a single pointer.
    std::vector<VkDescriptorSetLayout> layouts;
    for (uint32_t draw = 0; draw < count; ++draw)
        layouts.insert(layouts.end(), m_set_layouts.begin(), m_set_layouts.end());
    block.m_sets.assign(layouts.size(), VK_NULL_HANDLE);
    VkDescriptorSetAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocate.descriptorPool = block.m_pool;
    allocate.descriptorSetCount = uint32_t(layouts.size());
    allocate.pSetLayouts = layouts.data();
    if (!VK_CHECK(vkAllocateDescriptorSets(device, &allocate, block.m_sets.data()), func)) {
        // The block is not in the list yet, so the destructor would not find its pool; it has to
        // be destroyed here.
        vkDestroyDescriptorPool(device, block.m_pool, nullptr);
        return false;
    }
    m_descriptor_blocks[n].push_back(std::move(block));
    return true;
}

const VkDescriptorSet* VK_renderer::NextDescriptorSets(uint32_t n)
{
    // Null covers a renderer without bindings, an index past the command buffers and a failed
    // allocation, so callers cannot tell these apart from the result.
    if (m_sets_per_draw == 0 || n >= kCommandBufferCount)
        return nullptr;
    // The counter numbers the draws of list n and is split into a block and a place in it. Were
    // there 64 draws per block, draw 130 would be block 2, place 2, and with two sets per draw its
    // handles would start at index 4.
    const uint32_t counter = m_descriptor_counters[n]++;
    const uint32_t block = counter / kDrawsPerDescriptorBlock;
    const uint32_t draw = counter % kDrawsPerDescriptorBlock;
    // A block is made only when the counter first reaches it; one that already exists is used
    // again.
    if (block >= m_descriptor_blocks[n].size() && !Alloc(n, kDrawsPerDescriptorBlock))
        return nullptr;
    // Points at m_sets_per_draw handles in a row, in the order of m_set_layouts. The renderer owns
    // them.
    return &m_descriptor_blocks[n][block].m_sets[size_t(draw) * m_sets_per_draw];
}

// What value points to depends on the uniform's type: the raw bytes for data, otherwise 32-bit
// words of which the first is a texture or buffer id, followed by a mip level, or an offset and a
// size, for subresources.
void BindUniform(VK_binding_set& set, const VK_job& job, const VK_uniform_record& uniform, const void* value)
{
    VK_instance& instance = *Instance();
    VK_descriptor_set& descriptors = set.m_descriptor_set;
    std::vector<VK_descriptor_info>& infos = descriptors.m_infos;
    // Each descriptor place of the uniform.
    const auto for_each_info = [&](auto&& apply) {
        // For resources m_places holds indices into infos. Stages sharing a binding have the same
        // index, so an info may be set twice with the same content.
        for (uint32_t used = 0; used < uniform.m_used_stage_count; ++used) {
            const int32_t place = uniform.m_places[uniform.m_used_stages[used]];
            if (size_t(place) < infos.size())
                apply(infos[size_t(place)]);
        }
    };
    switch (uniform.m_type) {
    case NGL_FLOAT4X4: case NGL_FLOAT4: case NGL_INT4: case NGL_UINT4:
    case NGL_FLOAT2: case NGL_INT2: case NGL_UINT2:
    case NGL_FLOAT: case NGL_INT: case NGL_UINT: {
        // The caller's value must hold at least this many bytes, the full array when the uniform
        // has a count.
        const size_t size = DataSize(uniform);
        for (uint32_t used = 0; used < uniform.m_used_stage_count; ++used) {
            const uint8_t stage = uniform.m_used_stages[used];
            VK_stage_block& block = set.m_stages[stage];
            size_t offset = 0;
            bool push = false;
            uint8_t* destination = nullptr;
            // The ring pointer may be null, in which case the copy is skipped for that stage. Push
            // data goes to staging in the block and is not sent to the command buffer here.
            if (DataPlace(block, uniform, stage, size, offset, push))
                destination = push ? block.m_push_data : block.m_write_pointer;
            if (destination)
                std::memcpy(destination + offset, value, size);
        }
        return;
    }
    case NGL_TEXTURE:
    case NGL_TEXTURE_SUBRESOURCE: {
        const auto* words = static_cast<const uint32_t*>(value);
        const VK_texture* texture = instance.m_textures.Find(words[0]);
        // Id 0 stands for no texture and is refused even if the lookup returns something. The
        // descriptor keeps what it held before.
        if (!texture || words[0] == 0) {
            NGL_log_callback("!!!error: uniform %s of %s names no texture (%u).", uniform.m_name.c_str(),
                             job.CurrentSubpass().m_name.c_str(), words[0]);
            return;
        }
        VkImageView view = texture->m_view;
        // The second word picks the mip level's view; a level past the end gives a null view
        // instead of reading outside the array.
        if (uniform.m_type == NGL_TEXTURE_SUBRESOURCE)
            view = words[1] < texture->m_level_views.size() ? texture->m_level_views[words[1]] : VK_NULL_HANDLE;
        // Starts with no sampler and the general layout, which is what a storage image needs; the
        // other kinds of binding change it below.
        VkDescriptorImageInfo image = {VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_GENERAL};
        switch (uniform.m_texture_binding) {
        case VK_BIND_SAMPLED:
            image.sampler = texture->m_sampler;
            // Plain sampling uses the layout recorded for the texture, while comparison sampling
            // below always names the read-only one. The layout given must be the one the image is
            // in when the shader runs.
            image.imageLayout = texture->m_layout;
            break;
        case VK_BIND_COMPARISON:
            image.sampler = texture->m_compare_sampler;
            image.imageLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            break;
        case VK_BIND_INPUT_ATTACHMENT:
            // Input attachments are read without a sampler. Colour and depth images have different
            // read-only layouts, hence the choice.
            image.imageLayout = texture->m_is_color ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL
                                                    : VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
            break;
        default: break;
        }
        for_each_info([&](VK_descriptor_info& info) { descriptors.SetImage(info, image); });
        return;
    }
    case NGL_BUFFER:
    case NGL_BUFFER_SUBRESOURCE: {
        const auto* words = static_cast<const uint32_t*>(value);
        const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(words[0]);
        if (!buffer) {
            NGL_log_callback("!!!error: uniform %s of %s names no buffer (%u).", uniform.m_name.c_str(),
                             job.CurrentSubpass().m_name.c_str(), words[0]);
            return;
        }
        VkDescriptorBufferInfo range = {buffer->m_buffer, 0, buffer->m_size};
        if (uniform.m_type == NGL_BUFFER_SUBRESOURCE) {
            // The second word is the byte offset and the third the byte size, where all bits set
            // means up to the end. A 1000-byte buffer at offset 256 then gives a range of 744.
            range.offset = words[1];
            // The rest of the buffer from the offset, not its whole size.
            range.range = words[2] == 0xFFFFFFFFu ? buffer->m_size - std::min<VkDeviceSize>(words[1], buffer->m_size) : words[2];
            // Because the offset is tested first, the subtraction cannot wrap, and no sum is
            // formed that could overflow. An offset equal to the buffer size is refused too.
            if (range.offset >= buffer->m_size || range.range > buffer->m_size - range.offset) {
                NGL_log_callback("!!!error: uniform %s of %s: range %u, %u is outside the buffer's %llu bytes.",
                                 uniform.m_name.c_str(), job.CurrentSubpass().m_name.c_str(), words[1], words[2],
                                 static_cast<unsigned long long>(buffer->m_size));
                return;
            }
        }
        for_each_info([&](VK_descriptor_info& info) { descriptors.SetBuffer(info, range); });
        return;
    }
    default: NGL_log_callback("Warning!! Unhandled bind uniform!!\n"); return;
    }
}

NGL_renderer* VK_job::CreateRenderer()
{
    // Without vertex buffers the vertex input is planned from the shader's inputs alone; a compute
    // job skips that step entirely.
    return CreateRenderer(0, nullptr);
}

VK_renderer* VK_job::FindRenderer() const
{
    return NGL_job::FindRenderer<VK_renderer>();
}

VK_renderer* VK_job::CreateRenderer(uint32_t vertex_buffer_count, const uint32_t* vertex_buffers)
{
    const char* func = "VULKAN::VK_job::CreateRenderer";
    VK_instance& instance = *Instance();
    const std::string& pass_name = CurrentSubpass().m_name;
    if (!m_descriptor.m_load_shader_callback) {
        NGL_log_callback("!!!error: m_load_shader_callback is not set for %s.", Name().c_str());
        return nullptr;
    }
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    std::vector<NGL_shader_uniform> uniforms;
    // The callback fills both the sources and the declared uniforms. The order of that list
    // matters, as a uniform's position in it becomes its value index. A negative subpass is passed
    // on as 0.
    m_descriptor.m_load_shader_callback(m_descriptor, uint32_t(std::max(m_requested_state.m_subpass, 0)),
                                        uint32_t(m_requested_state.m_shader_code), sources, uniforms);
    VK_reflection_lists reflection;
    // Has to come before everything below: the vertex input and the resource layouts are planned
    // from the reflection, and the modules are made from each source's m_binary.
    CompileGLSLToSpirv(sources, reflection);

    auto renderer = std::make_unique<VK_renderer>();
    // CreateGraphicsPipeline reads the subpass and the fixed state from this key, so it must be
    // set before the pipeline is made.
    renderer->m_key = m_requested_state;
    renderer->m_layout_sum = m_requested_state.m_layout_sum;
    renderer->m_shader_code = m_requested_state.m_shader_code;

    VK_vertex_input input;
    if (!IsCompute()) {
        std::vector<const NGL_vertex_buffer*> buffers;
        for (uint32_t i = 0; i < vertex_buffer_count; ++i) {
            // An id that names no buffer is left out of the list, and PlanVertexInput decides
            // whether the remaining ones are enough.
            if (const VK_vertex_buffer* buffer = instance.m_vertex_buffers.Find(vertex_buffers[i]))
                buffers.push_back(buffer);
        }
        // Done before any shader module exists, so returning directly needs no cleanup.
        if (!PlanVertexInput(reflection.m_inputs, buffers, pass_name, input))
            return nullptr;
    }

    std::vector<VkShaderModule> modules;
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    // From here on a failure only clears this flag. The function must still reach the loop that
    // destroys the modules, so it does not return early.
    bool made = true;
    for (int32_t stage : kStageOrder) {
        if (sources[stage].m_binary.empty())
            continue;
        const VkShaderModule module = CreateModule(instance.m_device, sources[stage].m_binary, func);
        made = made && module != VK_NULL_HANDLE;
        // A null module is stored as well; destroying it later does nothing, and the flag keeps it
        // from reaching pipeline creation.
        modules.push_back(module);
        VkPipelineShaderStageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        info.stage = kStageBits[stage];
        info.module = module;
        info.pName = "main";
        stages.push_back(info);
    }
    if (stages.empty()) {
        NGL_log_callback("!!!error: shader code %d of %s gave no shader stage.", m_requested_state.m_shader_code,
                         pass_name.c_str());
        made = false;
    }
    // Skipped once something has failed. It creates the pipeline layout that both kinds of
    // pipeline below need.
    made = made && GetActiveResources3(*renderer, reflection, uniforms);
    // Only a warning, since a shader without uniforms is valid and its renderer is still created.
    if (made && std::all_of(std::begin(renderer->m_uniforms), std::end(renderer->m_uniforms),
                            [](const std::vector<VK_uniform_record>& list) { return list.empty(); }))
        NGL_log_callback("Warning: no uniforms in renderer of pass %s\n", pass_name.c_str());
    if (made && IsCompute()) {
        VkComputePipelineCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        info.stage = stages[0];
        info.layout = renderer->m_pipeline_layout;
        made = VK_CHECK(vkCreateComputePipelines(instance.m_device, instance.m_saved_pipelines.Cache(), 1, &info, nullptr,
                                                 &renderer->m_pipeline),
                        func);
    } else if (made) {
        made = CreateGraphicsPipeline(instance, *this, *renderer, stages, input);
    }
    // Modules are needed only while the pipeline is being created, so they are destroyed on
    // success and failure alike.
    for (VkShaderModule module : modules)
        vkDestroyShaderModule(instance.m_device, module, nullptr);
    // Dropping the unique_ptr runs the renderer's destructor, which releases the set layouts and
    // the pipeline layout made so far.
    if (!made)
        return nullptr;
    // The job owns the renderer from here on. The caller gets a plain pointer that it must not
    // delete.
    m_renderers.push_back(std::move(renderer));
    return static_cast<VK_renderer*>(m_renderers.back().get());
}

}  // namespace VULKAN
