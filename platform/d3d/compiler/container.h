#pragma once
// The compiled-shader container: SPIR-V plus the reflection record D3DReflect serves.
// The byte layout is written down in CONTAINER.md.

#include <d3d11.h>
#include <directx/d3d12shader.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d3dref::shader {

inline constexpr uint32_t kMagic = 0x43443356;  // "V3DC"
inline constexpr uint32_t kVersion = 1;

struct Type {
    uint32_t typeClass = 0;  // D3D_SHADER_VARIABLE_CLASS
    uint32_t baseType = 0;   // D3D_SHADER_VARIABLE_TYPE
    uint32_t rows = 0, columns = 0, elements = 0;
    uint32_t offset = 0;  // within the enclosing structure
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<Type> members;
};

struct Variable {
    std::string name;
    uint32_t offset = 0, size = 0, flags = 0;  // flags: D3D_SVF_USED
    Type type;
};

struct ConstantBuffer {
    std::string name;
    uint32_t type = 0;  // D3D_CBUFFER_TYPE
    uint32_t size = 0;
    std::vector<Variable> variables;
};

struct Binding {
    std::string name;
    uint32_t type = 0;  // D3D_SHADER_INPUT_TYPE
    uint32_t bindPoint = 0, bindCount = 1, flags = 0;
    uint32_t returnType = 0, dimension = 0, numSamples = 0, space = 0;
    uint32_t id = 0;
};

struct Parameter {
    std::string semanticName;
    uint32_t semanticIndex = 0, reg = 0;
    uint32_t systemValue = 0;    // D3D_NAME
    uint32_t componentType = 0;  // D3D_REGISTER_COMPONENT_TYPE
    uint32_t mask = 0;
};

struct Reflection {
    uint32_t version = 0;  // D3D12_SHVER_GET_TYPE in bits 16 and up, model in the low byte
    uint32_t threadGroup[3] = {0, 0, 0};
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Binding> bindings;
    std::vector<Parameter> inputs, outputs;
};

struct Container {
    std::vector<uint32_t> spirv;
    Reflection reflection;
};

std::vector<uint8_t> write(const Container& container);
// Nothing when the bytes are not a whole, well-formed container.
std::optional<Container> read(const void* bytes, size_t length);

} // namespace d3dref::shader
