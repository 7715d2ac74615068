// A shader as a recipe: the source file of each stage, the headers put in front of them, the
// defines, the compute work-group size and an optional uniform table of its own. A plain value:
// two descriptors that differ only in their name are the same shader.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ngl/ngl_descriptors.h"
#include "qxc/serializable.h"
#include "qxc/vector.h"

namespace VTRL {

class ShaderDescriptor : public QXC::Serializable
{
public:
    // Stage numbers: 0 vertex, 1 fragment, 2 geometry, 3 tessellation control,
    // 4 tessellation evaluation, 5 compute.
    static constexpr int kStageCount = 6;

    ShaderDescriptor() = default;
    ShaderDescriptor(const std::string& vertex_file, const std::string& fragment_file);
    explicit ShaderDescriptor(const std::string& compute_file);
    ShaderDescriptor(const ShaderDescriptor&) = default;
    ShaderDescriptor(ShaderDescriptor&&) = default;
    ShaderDescriptor& operator=(const ShaderDescriptor&) = default;
    ShaderDescriptor& operator=(ShaderDescriptor&&) = default;
    ~ShaderDescriptor() override = default;

    void Serialize(QXC::JsonSerializer& serializer) override;
    // "engine/" + name + ".json".
    std::string GetParameterFilename() override;

    // A null text empties the name.
    ShaderDescriptor& SetName(const char* name);
    ShaderDescriptor& SetName(const std::string& name) { return SetName(name.c_str()); }
    ShaderDescriptor& SetVertexShader(const std::string& file);
    ShaderDescriptor& SetFragmentShader(const std::string& file);
    ShaderDescriptor& SetComputeShader(const std::string& file);
    ShaderDescriptor& SetWorkgroupSize(uint32_t x, uint32_t y, uint32_t z);
    // Appended in call order; duplicates are kept.
    ShaderDescriptor& AddHeaderFile(const std::string& file);

    // Each sets or replaces the value of its name: "1", decimal, decimal + "u", fixed with 11
    // decimals (+ "h" for the half form), the text unchanged, "float2(x, y)".
    ShaderDescriptor& AddDefine(const std::string& name);
    ShaderDescriptor& AddDefine(const std::string& name, int value);
    ShaderDescriptor& AddDefine(const std::string& name, unsigned value);
    ShaderDescriptor& AddDefine(const std::string& name, float value);
    ShaderDescriptor& AddDefine(const std::string& name, const std::string& value);
    ShaderDescriptor& AddDefine(const std::string& name, const char* value);
    ShaderDescriptor& AddDefine(const std::string& name, const QXC::Vector2& value);
    ShaderDescriptor& AddHalfDefine(const std::string& name, float value);

    // "#define NAME VALUE\n" per define in name order; empty without defines.
    std::string GetDefinesText() const;
    // Everything but the name.
    bool Equals(const ShaderDescriptor& other) const;

    const std::string& Name() const { return m_name; }
    const std::vector<std::string>& HeaderFiles() const { return m_header_files; }
    const std::string& StageFile(int stage) const { return m_stage_files[stage]; }
    const std::map<std::string, std::string>& Defines() const { return m_defines; }
    uint32_t WorkgroupSizeX() const { return m_workgroup_size[0]; }
    uint32_t WorkgroupSizeY() const { return m_workgroup_size[1]; }
    uint32_t WorkgroupSizeZ() const { return m_workgroup_size[2]; }

    // The descriptor's own uniform table; when empty the built-in table is used.
    std::vector<NGL_shader_uniform>& UniformTable() { return m_uniform_table; }
    const std::vector<NGL_shader_uniform>& UniformTable() const { return m_uniform_table; }

private:
    std::string m_name;
    std::vector<std::string> m_header_files;
    std::array<std::string, kStageCount> m_stage_files;
    std::map<std::string, std::string> m_defines;
    std::vector<NGL_shader_uniform> m_uniform_table;
    uint32_t m_workgroup_size[3] = {0, 0, 0};
};

// Fixed notation with 11 digits after the point, as the float defines write numbers.
std::string FormatDefineFloat(float value);

}  // namespace VTRL
