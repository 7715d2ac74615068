/*
 * Holds the recipe for one shader: a source file per stage, extra headers, defines, a uniform
 * table and a compute workgroup size. Setters return the descriptor itself, so calls can be
 * chained, and the AddDefine forms turn their values into text and store it by name.
 * GetDefinesText renders the defines as source lines, which Equals also uses for its comparison.
 * Serialize carries the recipe to or from JSON but does not touch the uniform table.
 */
#include "scene5/shader_descriptor.h"

#include <iomanip>
#include <sstream>

namespace VTRL {
namespace {

// JSON keys of the stage files, in the order the JSON form visits them.
struct StageKey
{
    const char* key;
    int stage;
};
// The numbers index m_stage_files and do not follow the key order: "shader_tcs" comes second but
// fills slot 3, "shader_fs" comes fifth but fills slot 1. A changed number would put a file into
// another stage.
constexpr StageKey kStageKeys[] = {
    {"shader_vs", 0}, {"shader_tcs", 3}, {"shader_tes", 4}, {"shader_gs", 2}, {"shader_fs", 1}, {"shader_cs", 5},
};
constexpr const char* kSizeKeys[] = {"compute_workgroup_size_x", "compute_workgroup_size_y", "compute_workgroup_size_z"};

// Gives an empty string for a JSON value that is not a string.
std::string TextOr(const hexrt::JsonValue& value)
{
    return value.isString() ? value.text() : std::string();
}

}  // namespace

// Fixed notation keeps exponents out of the define text: 0.5 gives "0.50000000000" and 0.1f gives
// "0.10000000149". Magnitudes below about 5e-12 round to zero.
std::string FormatDefineFloat(float value)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(11) << value;
    return text.str();
}

ShaderDescriptor::ShaderDescriptor(const std::string& vertex_file, const std::string& fragment_file)
{
    m_stage_files[0] = vertex_file;
    m_stage_files[1] = fragment_file;
}

ShaderDescriptor::ShaderDescriptor(const std::string& compute_file)
{
    m_stage_files[5] = compute_file;
}

std::string ShaderDescriptor::GetParameterFilename()
{
    // A descriptor named "blur" gives "engine/blur.json".
    return "engine/" + m_name + ".json";
}

ShaderDescriptor& ShaderDescriptor::SetName(const char* name)
{
    // A std::string must not be built from a null pointer, so null becomes the empty name.
    m_name = name ? name : "";
    return *this;
}

ShaderDescriptor& ShaderDescriptor::SetVertexShader(const std::string& file)
{
    m_stage_files[0] = file;
    return *this;
}

ShaderDescriptor& ShaderDescriptor::SetFragmentShader(const std::string& file)
{
    m_stage_files[1] = file;
    return *this;
}

ShaderDescriptor& ShaderDescriptor::SetComputeShader(const std::string& file)
{
    m_stage_files[5] = file;
    return *this;
}

ShaderDescriptor& ShaderDescriptor::SetWorkgroupSize(uint32_t x, uint32_t y, uint32_t z)
{
    m_workgroup_size[0] = x;
    m_workgroup_size[1] = y;
    m_workgroup_size[2] = z;
    return *this;
}

ShaderDescriptor& ShaderDescriptor::AddHeaderFile(const std::string& file)
{
    m_header_files.push_back(file);
    return *this;
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name)
{
    return AddDefine(name, std::string("1"));
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, int value)
{
    return AddDefine(name, std::to_string(value));
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, unsigned value)
{
    // The suffix keeps the literal unsigned in the shader: 3 becomes "3u", while the int form
    // writes "3".
    return AddDefine(name, std::to_string(value) + "u");
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, float value)
{
    return AddDefine(name, FormatDefineFloat(value));
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, const std::string& value)
{
    // Defining a name again replaces its earlier value, so the text never holds two lines for one
    // name.
    m_defines[name] = value;
    return *this;
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, const char* value)
{
    return AddDefine(name, std::string(value ? value : ""));
}

ShaderDescriptor& ShaderDescriptor::AddDefine(const std::string& name, const QXC::Vector2& value)
{
    // The vector (0.5, 2) becomes "float2(0.50000000000, 2.00000000000)".
    return AddDefine(name, "float2(" + FormatDefineFloat(value.x) + ", " + FormatDefineFloat(value.y) + ")");
}

ShaderDescriptor& ShaderDescriptor::AddHalfDefine(const std::string& name, float value)
{
    return AddDefine(name, FormatDefineFloat(value) + "h");
}

std::string ShaderDescriptor::GetDefinesText() const
{
    std::string text;
    for (const auto& [name, value] : m_defines)
        text += "#define " + name + " " + value + "\n";
    return text;
}

// The name is not compared, so two descriptors that differ only in name count as equal. Header
// order does matter. For uniforms only names and formats are compared, position by position.
bool ShaderDescriptor::Equals(const ShaderDescriptor& other) const
{
    if (m_stage_files != other.m_stage_files || m_header_files != other.m_header_files)
        return false;
    if (GetDefinesText() != other.GetDefinesText())
        return false;
    // Equal sizes must be established first, because the loop indexes both tables with one
    // counter.
    if (m_uniform_table.size() != other.m_uniform_table.size())
        return false;
    for (size_t i = 0; i < m_uniform_table.size(); ++i) {
        if (m_uniform_table[i].m_name != other.m_uniform_table[i].m_name ||
            m_uniform_table[i].m_format != other.m_uniform_table[i].m_format)
            return false;
    }
    return m_workgroup_size[0] == other.m_workgroup_size[0] && m_workgroup_size[1] == other.m_workgroup_size[1] &&
           m_workgroup_size[2] == other.m_workgroup_size[2];
}

void ShaderDescriptor::Serialize(QXC::JsonSerializer& serializer)
{
    serializer.Serialize("name", m_name);
    for (const StageKey& stage : kStageKeys)
        serializer.Serialize(stage.key, m_stage_files[stage.stage]);

    if (serializer.writing) {
        hexrt::JsonValue headers = hexrt::JsonValue::array();
        for (const std::string& header : m_header_files)
            headers.push_back(header);
        serializer.value["header_files"] = headers;

        hexrt::JsonValue defines = hexrt::JsonValue::array();
        for (const auto& [key, value] : m_defines) {
            hexrt::JsonValue entry = hexrt::JsonValue::object();
            entry["key"] = key;
            entry["value"] = value;
            defines.push_back(entry);
        }
        serializer.value["defines"] = defines;
    } else {
        // Reading replaces the header list, so a missing or non-array member leaves it empty.
        m_header_files.clear();
        const hexrt::JsonValue& headers = serializer.Member("header_files");
        if (headers.isArray()) {
            for (size_t i = 0; i < headers.size(); ++i)
                m_header_files.push_back(TextOr(headers[i]));
        }
        const hexrt::JsonValue& defines = serializer.Member("defines");
        if (defines.isArray()) {
            for (size_t i = 0; i < defines.size(); ++i) {
                const hexrt::JsonValue& entry = defines[i];
                const bool object = entry.isObject();
                // When a key occurs twice in the array, the later entry wins.
                m_defines[object ? TextOr(entry["key"]) : std::string()] = object ? TextOr(entry["value"]) : std::string();
            }
        }
    }

    for (int axis = 0; axis < 3; ++axis)
        serializer.Serialize(kSizeKeys[axis], m_workgroup_size[axis]);
}

}  // namespace VTRL
