// The interface reflection over the words of a SPIR-V module.
#include <map>

#include "vk_spirv.h"

namespace VULKAN {
namespace {

// The SPIR-V numbers the reflection reads.
enum : uint32_t
{
    OP_NAME = 5,
    OP_MEMBER_NAME = 6,
    OP_TYPE_INT = 21,
    OP_TYPE_FLOAT = 22,
    OP_TYPE_VECTOR = 23,
    OP_TYPE_MATRIX = 24,
    OP_TYPE_IMAGE = 25,
    OP_TYPE_SAMPLER = 26,
    OP_TYPE_SAMPLED_IMAGE = 27,
    OP_TYPE_ARRAY = 28,
    OP_TYPE_RUNTIME_ARRAY = 29,
    OP_TYPE_STRUCT = 30,
    OP_TYPE_POINTER = 32,
    OP_CONSTANT = 43,
    OP_VARIABLE = 59,
    OP_DECORATE = 71,
    OP_MEMBER_DECORATE = 72,
};
enum : uint32_t
{
    DECORATION_BLOCK = 2,
    DECORATION_BUFFER_BLOCK = 3,
    DECORATION_NON_WRITABLE = 24,
    DECORATION_LOCATION = 30,
    DECORATION_BINDING = 33,
    DECORATION_DESCRIPTOR_SET = 34,
    DECORATION_OFFSET = 35,
};
enum : uint32_t
{
    STORAGE_UNIFORM_CONSTANT = 0,
    STORAGE_INPUT = 1,
    STORAGE_UNIFORM = 2,
    STORAGE_PUSH_CONSTANT = 9,
    STORAGE_STORAGE_BUFFER = 12,
};
constexpr uint32_t DIM_SUBPASS_DATA = 6;
constexpr uint32_t IMAGE_STORAGE = 2;  // the Sampled operand of an image used without a sampler

// What ReadModule gathers from one stage's module, keyed by SPIR-V ids. Names and decorations come
// before the types and variables they describe, so the walk just collects them and the report
// functions join them by id afterwards.
struct Module
{
    // Index 0 is the opcode, index 1 the result id and index 2 the first operand after it: a vec3
    // is (23, id, component type id, 3).
    std::map<uint32_t, std::vector<uint32_t>> types;  // id: the type instruction's words
    // Read as array lengths by StripArrays, for which one word is enough.
    std::map<uint32_t, uint32_t> constants;  // id: first value word
    std::map<uint32_t, std::string> names;
    std::map<std::pair<uint32_t, uint32_t>, std::string> member_names;
    // A flag decoration such as Block is stored with 0, the same as a literal 0, so test for
    // presence with Decorated and not by the value.
    std::map<uint32_t, std::map<uint32_t, uint32_t>> decorations;  // id: decoration: first literal (or 0)
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, uint32_t>> member_decorations;
    struct Variable
    {
        uint32_t id, pointer_type, storage;
    };
    std::vector<Variable> variables;  // in declaration order

    const std::vector<uint32_t>* Type(uint32_t id) const
    {
        const auto found = types.find(id);
        return found == types.end() ? nullptr : &found->second;
    }
    // On false, value is left as it was. Callers rely on this by presetting a default, such as
    // descriptor set 0.
    bool Decorated(uint32_t id, uint32_t decoration, uint32_t* value = nullptr) const
    {
        const auto found = decorations.find(id);
        if (found == decorations.end())
            return false;
        const auto entry = found->second.find(decoration);
        if (entry == found->second.end())
            return false;
        if (value)
            *value = entry->second;
        return true;
    }
    bool MemberDecorated(uint32_t type, uint32_t member, uint32_t decoration, uint32_t* value = nullptr) const
    {
        const auto found = member_decorations.find({type, member});
        if (found == member_decorations.end())
            return false;
        const auto entry = found->second.find(decoration);
        if (entry == found->second.end())
            return false;
        if (value)
            *value = entry->second;
        return true;
    }
    std::string Name(uint32_t id) const
    {
        const auto found = names.find(id);
        return found == names.end() ? std::string() : found->second;
    }
    // The element type below any array levels, and the product of their sizes.
    uint32_t StripArrays(uint32_t id, int32_t& count) const
    {
        // The count is reset here, so the caller's value does not matter. A float[2][3] gives 1 *
        // 2 * 3 = 6 and the id of float; a type that is not an array gives 1 and its own id.
        count = 1;
        for (const auto* type = Type(id); type && ((*type)[0] == OP_TYPE_ARRAY || (*type)[0] == OP_TYPE_RUNTIME_ARRAY);
             type = Type(id)) {
            // A runtime array has no length operand and leaves the count alone, so an unsized
            // float[] counts as 1.
            if ((*type)[0] == OP_TYPE_ARRAY) {
                const auto length = constants.find((*type)[3]);
                // ReadModule keeps lengths from OpConstant alone, so an array sized by a
                // specialization constant is not found here and counts as 1.
                count *= length == constants.end() ? 1 : int32_t(length->second);
            }
            id = (*type)[2];
        }
        return id;
    }
};

// SPIR-V packs text four bytes to a word, lowest byte first, ending with a zero byte. The word
// 0x00636261 gives "abc" and stops at its top byte. Text without a zero byte ends after count
// words.
std::string LiteralString(const uint32_t* words, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        for (int byte = 0; byte < 4; ++byte) {
            const char c = char((words[i] >> (8 * byte)) & 0xFF);
            if (c == 0)
                return text;
            text += c;
        }
    return text;
}

// A single pass over the instruction stream that skips the opcodes it has no use for. The module
// header takes the first five words, so a shorter input gives an empty Module, which reports
// nothing.
Module ReadModule(const std::vector<uint32_t>& words)
{
    Module module;
    for (size_t at = 5; at < words.size();) {
        // The first word of an instruction holds its length in words, itself included, above its
        // opcode: 0x0004003B is 4 words of opcode 59, OpVariable, and the next instruction starts
        // 4 words on.
        const uint32_t length = words[at] >> 16;
        const uint32_t opcode = words[at] & 0xFFFF;
        // A zero length would keep the loop on the same word for good, and a length past the end
        // would read outside the vector. Either one ends the walk, and what was gathered so far is
        // still returned.
        if (length == 0 || at + length > words.size())
            break;
        const uint32_t* operands = &words[at + 1];
        const size_t operand_count = length - 1;
        switch (opcode) {
        case OP_NAME:
            module.names[operands[0]] = LiteralString(operands + 1, operand_count - 1);
            break;
        case OP_MEMBER_NAME:
            module.member_names[{operands[0], operands[1]}] = LiteralString(operands + 2, operand_count - 2);
            break;
        case OP_DECORATE:
            // The operands are target, decoration and then literals. NonWritable and Block have no
            // literal, so their entry gets 0 and its existence is what counts.
            module.decorations[operands[0]][operands[1]] = operand_count > 2 ? operands[2] : 0;
            break;
        case OP_MEMBER_DECORATE:
            module.member_decorations[{operands[0], operands[1]}][operands[2]] = operand_count > 3 ? operands[3] : 0;
            break;
        case OP_CONSTANT:
            // The operands are result type, result id and value words, so the value starts at
            // index 2.
            if (operand_count > 2)
                module.constants[operands[1]] = operands[2];
            break;
        case OP_VARIABLE:
            // OpVariable puts the result type before the result id, while Variable starts with the
            // id; the order is swapped here.
            module.variables.push_back({operands[1], operands[0], operands[2]});
            break;
        default:
            // The range from 21 to 32 takes in the type opcodes listed above, and their first
            // operand is the result id. Another type opcode inside the range is stored too, which
            // costs nothing because the readers test the opcode first.
            if (opcode >= OP_TYPE_INT && opcode <= OP_TYPE_POINTER && operand_count > 0) {
                // Stored as (opcode, operands...) so that index 1 is the result id.
                std::vector<uint32_t> type(1, opcode);
                type.insert(type.end(), operands, operands + operand_count);
                module.types[operands[0]] = std::move(type);
            }
        }
        at += length;
    }
    return module;
}

// A vertex attribute's format is its float component count less one: a vec3 gives 2. Other types,
// the scalar float among them, give 0.
int32_t InputFormat(const Module& module, uint32_t type_id)
{
    const auto* type = module.Type(type_id);
    if (!type)
        return 0;
    if ((*type)[0] == OP_TYPE_VECTOR) {
        const auto* component = module.Type((*type)[2]);
        if (component && (*component)[0] == OP_TYPE_FLOAT && (*type)[3] >= 1 && (*type)[3] <= 4)
            return int32_t((*type)[3]) - 1;
    }
    return 0;
}

// Takes the element type, with arrays already stripped. A vec4 gives 3, an ivec3 gives 10 + 3 - 1
// = 12, a uint gives 20 and a matrix of any shape gives 4. Nested structs and unknown ids give 0.
int32_t MemberFormat(const Module& module, uint32_t type_id)
{
    const auto* type = module.Type(type_id);
    if (!type)
        return 0;
    uint32_t components = 1;
    if ((*type)[0] == OP_TYPE_MATRIX)
        return VK_REFLECT_MATRIX;
    if ((*type)[0] == OP_TYPE_VECTOR) {
        components = (*type)[3];
        // From here type is the component type, so the switch below handles vectors and scalars
        // alike, with components at 1 for a scalar.
        type = module.Type((*type)[2]);
        if (!type || components < 1 || components > 4)
            return 0;
    }
    switch ((*type)[0]) {
    case OP_TYPE_FLOAT: return int32_t(components) - 1;
    // Index 3 of an integer type is its signedness, after the width at index 2.
    case OP_TYPE_INT: return ((*type)[3] ? VK_REFLECT_INT : VK_REFLECT_UINT) + int32_t(components) - 1;
    default: return 0;
    }
}

// In an image type's words, index 3 is the dimension, 4 the depth flag and 7 the Sampled operand.
// A combined sampler is first followed to the image it wraps.
int32_t ImageFormat(const Module& module, const std::vector<uint32_t>& type)
{
    const std::vector<uint32_t>* image = &type;
    if (type[0] == OP_TYPE_SAMPLED_IMAGE)
        image = module.Type(type[2]);
    // A bare sampler type has no image behind it and ends here.
    if (!image || (*image)[0] != OP_TYPE_IMAGE)
        return VK_REFLECT_SAMPLER;
    // This test has to come before the storage test: Vulkan's subpass inputs also carry 2 in the
    // Sampled operand and would otherwise be reported as storage images.
    if ((*image)[3] == DIM_SUBPASS_DATA)
        return VK_REFLECT_SUBPASS_INPUT;
    if ((*image)[7] == IMAGE_STORAGE)
        return VK_REFLECT_STORAGE_IMAGE;
    if ((*image)[4] == 1)
        return VK_REFLECT_SHADOW_SAMPLER;
    return VK_REFLECT_SAMPLER;
}

// Read-only means that NonWritable is on the variable itself or on every member of the struct. A
// single writable member makes the whole block writable, and a struct without members counts as
// writable unless the variable is decorated.
bool ReadOnlyBlock(const Module& module, uint32_t variable, const std::vector<uint32_t>& block)
{
    if (module.Decorated(variable, DECORATION_NON_WRITABLE))
        return true;
    // The struct's words are opcode, id and then one type id per member, hence the 2.
    const uint32_t members = uint32_t(block.size() - 2);
    for (uint32_t member = 0; member < members; ++member)
        if (!module.MemberDecorated(block[1], member, DECORATION_NON_WRITABLE))
            return false;
    return members > 0;
}

// Call this after the block itself has been reported with the same name, stage and set, since
// SpirvReflectionCallback looks the block up by these and drops a member whose block it cannot
// find.
void ReportBlockMembers(const Module& module, const std::vector<uint32_t>& block, const std::string& name,
                        int32_t stage, int32_t set, VK_reflection_lists& lists)
{
    for (uint32_t member = 0; member + 2 < block.size(); ++member) {
        int32_t count = 1;
        // Format and count are reported apart: a member vec4 lights[8] becomes the format of vec4,
        // 3, with count 8.
        const uint32_t element = module.StripArrays(block[member + 2], count);
        uint32_t offset = 0;
        module.MemberDecorated(block[1], member, DECORATION_OFFSET, &offset);
        const auto found = module.member_names.find({block[1], member});
        const std::string member_name = found == module.member_names.end() ? std::string() : found->second;
        SpirvReflectionCallback(name.c_str(), member_name.c_str(), VK_REFLECT_MEMBER, MemberFormat(module, element),
                                count, int32_t(offset), stage, set, lists);
    }
}

// The storage class and the pointed-to type decide what a variable is reported as. Other kinds,
// such as stage outputs and private variables, fall through without a report, as do resources
// without a binding, push constants excepted.
void ReportVariable(const Module& module, const Module::Variable& variable, int32_t stage, VK_reflection_lists& lists)
{
    const auto* pointer = module.Type(variable.pointer_type);
    if (!pointer || (*pointer)[0] != OP_TYPE_POINTER)
        return;
    uint32_t binding = 0, set = 0;
    const bool has_binding = module.Decorated(variable.id, DECORATION_BINDING, &binding);
    module.Decorated(variable.id, DECORATION_DESCRIPTOR_SET, &set);
    const std::string name = module.Name(variable.id);

    if (variable.storage == STORAGE_INPUT) {
        uint32_t location = 0;
        // Built-in inputs such as gl_VertexIndex have no location and are skipped here. Inputs of
        // later stages are passed on too, and the callback drops them.
        if (module.Decorated(variable.id, DECORATION_LOCATION, &location))
            SpirvReflectionCallback(nullptr, name.c_str(), VK_REFLECT_INPUT, InputFormat(module, (*pointer)[3]), 1,
                                    int32_t(location), stage, VK_REFLECT_INPUT_SET, lists);
        return;
    }
    int32_t count = 1;
    // An array of images or blocks is reported once, as its element type; the count found here
    // does not go into the report.
    const uint32_t element_id = module.StripArrays((*pointer)[3], count);
    const auto* element = module.Type(element_id);
    if (!element)
        return;
    const uint32_t opcode = (*element)[0];
    if (variable.storage == STORAGE_UNIFORM_CONSTANT &&
        (opcode == OP_TYPE_IMAGE || opcode == OP_TYPE_SAMPLED_IMAGE || opcode == OP_TYPE_SAMPLER)) {
        if (has_binding)
            SpirvReflectionCallback(nullptr, name.c_str(), VK_REFLECT_IMAGE, ImageFormat(module, *element), 1,
                                    int32_t(binding), stage, int32_t(set), lists);
        return;
    }
    if (opcode != OP_TYPE_STRUCT)
        return;
    // The name comes from the struct type and not from the variable: for "uniform Scene { ... }
    // u;" it is Scene. The members use it to find their block.
    const std::string block_name = module.Name(element_id);
    const bool buffer_block = module.Decorated(element_id, DECORATION_BUFFER_BLOCK);
    const bool uniform_block = module.Decorated(element_id, DECORATION_BLOCK);
    // Push constants have no binding or descriptor set, so they get the reserved slot 255 and set
    // 3, ahead of the branches that ask for a binding.
    if (variable.storage == STORAGE_PUSH_CONSTANT) {
        SpirvReflectionCallback(nullptr, block_name.c_str(), VK_REFLECT_BLOCK, VK_REFLECT_UNIFORM_BLOCK, 1,
                                VK_REFLECT_NO_BINDING, stage, VK_REFLECT_PUSH_CONSTANT_SET, lists);
        // Members are reported for push constants and uniform blocks; storage blocks get just the
        // block record.
        ReportBlockMembers(module, *element, block_name, stage, VK_REFLECT_PUSH_CONSTANT_SET, lists);
    } else if (has_binding && ((variable.storage == STORAGE_UNIFORM && buffer_block) ||
                               (variable.storage == STORAGE_STORAGE_BUFFER && uniform_block))) {
        const int32_t format = ReadOnlyBlock(module, variable.id, *element) ? VK_REFLECT_READONLY_STORAGE_BLOCK
                                                                             : VK_REFLECT_STORAGE_BLOCK;
        SpirvReflectionCallback(nullptr, block_name.c_str(), VK_REFLECT_BLOCK, format, 1, int32_t(binding), stage,
                                int32_t(set), lists);
    } else if (has_binding && variable.storage == STORAGE_UNIFORM && uniform_block) {
        SpirvReflectionCallback(nullptr, block_name.c_str(), VK_REFLECT_BLOCK, VK_REFLECT_UNIFORM_BLOCK, 1,
                                int32_t(binding), stage, int32_t(set), lists);
        ReportBlockMembers(module, *element, block_name, stage, int32_t(set), lists);
    }
}

}  // namespace

void ReflectSpirv(const std::vector<uint32_t>& words, int32_t stage, VK_reflection_lists& lists)
{
    const Module module = ReadModule(words);
    for (const auto& variable : module.variables)
        ReportVariable(module, variable, stage, lists);
}

void SpirvReflectionCallback(const char* parent, const char* name, int32_t class_code, int32_t format, int32_t count,
                             int32_t slot, int32_t stage, int32_t set, VK_reflection_lists& lists)
{
    VK_reflection record;
    record.m_name = name ? name : "";
    record.m_format = format;
    record.m_class = class_code;
    record.m_slot = slot;
    record.m_count = count;
    record.m_stage = stage;
    record.m_set = set;
    if (parent) {
        // The search compares stage and set as well as name, so a block used by both the vertex
        // and the fragment stage keeps separate member lists. The loop goes on after a match,
        // which is why the record is copied and not moved.
        for (auto& block : lists.m_resources)
            if (block.m_name == parent && block.m_stage == stage && block.m_set == set)
                block.m_members.push_back(record);
    } else if (class_code == VK_REFLECT_BLOCK || class_code == VK_REFLECT_IMAGE) {
        lists.m_resources.push_back(std::move(record));
    } else if (class_code == VK_REFLECT_INPUT && stage == 0) {
        lists.m_inputs.push_back(std::move(record));
    }
}

}  // namespace VULKAN
