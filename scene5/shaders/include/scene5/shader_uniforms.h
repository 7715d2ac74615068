// The built-in uniform table: one fixed numbering of every uniform a scene shader may use.
// A uniform's slot is its position; passes hand the graphics layer one value pointer per slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ngl/ngl_descriptors.h"

namespace VTRL {

constexpr size_t kBuiltinUniformCount = 170;

struct BuiltinUniform
{
    const char* name;
    int32_t format;  // NGL_uniform_type; 14 takes the form the compiled shader declares
    int32_t group;  // group mask
};

extern const std::array<BuiltinUniform, kBuiltinUniformCount> kBuiltinUniforms;

// Resizes the table to exactly 170 entries (new ones: "", format 14, count 0, group 1) and
// overwrites every entry with the built-in one.
void BuildUniformTable(std::vector<NGL_shader_uniform>& table);

// The slot of a built-in uniform; -1 for a name that is in no slot.
int32_t FindUniformSlot(std::string_view name);

// The value pointers of one draw or dispatch, indexed by slot; a null slot gives no value.
using UniformValues = std::array<const void*, kBuiltinUniformCount>;

}  // namespace VTRL
