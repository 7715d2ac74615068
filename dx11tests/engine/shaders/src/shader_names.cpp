// How a source name and its defines become a compiled file, and reading that file.

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <qxc/file.h>

#include "dx11tests/shader.h"

// GetDefinesSuffix takes the first match, so each define should appear once; the order of the rows
// does not affect file names. The array size must match the number of rows, because a spare
// element would hold a null name that the lookup then compares against. Changing a short name
// changes which compiled files are found.
const std::array<ShaderDefineShortName, 28> kShaderDefineShortNames = {{
    {"AALIGNED", "AA"},
    {"ALPHA_TEST", "AT"},
    {"ANIMATE_NORMAL", "AN"},
    {"DEP_TEXTURING", "DT"},
    {"EMISSION", "EM"},
    {"FOG", "FOG"},
    {"FRESNEL", "FR"},
    {"INSTANCING", "IN"},
    {"LIGHTING", "LT"},
    {"LIGHTMAP", "LM"},
    {"MASK", "MK"},
    {"NEED_HIGHP", "HP"},
    {"POINT_LIGHT", "PT"},
    {"REFLECTION", "REF"},
    {"RELIEF", "REL"},
    {"RGB_ENCODED", "RGB"},
    {"SHADOW_MAP", "SM"},
    {"SKELETAL", "SK"},
    {"SOFT_SHADOW", "SS"},
    {"SPECIAL_DIFFUSE_CLAMP", "SC"},
    {"SPOT_LIGHT", "SP"},
    {"STIPPLE", "ST"},
    {"TRANSITION_EFFECT", "TE"},
    {"TRANSLATE_UV", "UV"},
    {"TRANSPARENCY", "TR"},
    {"WIDE_DIFFUSE_CLAMP", "WC"},
    {"ZPREPASS", "ZP"},
    {"UBYTE_NORMAL_TANGENT", "UBNT"},
}};

namespace {

constexpr const char* kCompiledFolder = "shaders_dx_bin/";

std::string& ShaderDirectory() {
    static std::string directory;
    return directory;
}

} // namespace

void Shader::SetShaderDirectory(const std::string& version) {
    if (version == "es3") {
        ShaderDirectory() = "shaders.30/";
    } else if (version == "es2") {
        ShaderDirectory() = "shaders.20/";
    } else if (version == "lowlevel") {
        ShaderDirectory() = "lowlevel/";
    } else {
        // An unknown word drops the directory set before instead of keeping it; sources are then
        // looked up directly below the compiled folder.
        ShaderDirectory().clear();
    }
}

std::string Shader::GetCurrentDirectory() {
    return ShaderDirectory();
}

void Shader::SetCurrentDirectory(const std::string& directory) {
    // No slash is added. CreateShader puts this text straight before the source name, so
    // "lowlevel" and "quad.vs" would become "lowlevelquad.vs".
    ShaderDirectory() = directory;
}

std::string Shader::GetDefinesSuffix(const ShaderDefines* defines) {
    std::string suffix;
    if (!defines) {
        return suffix;
    }
    for (const std::string& define : *defines) {
        // Only the part before the blank counts, so the value never reaches the file name:
        // "NEED_HIGHP 1" and "SHADOW_MAP" give ".HP.SM". Without a blank, find returns npos and
        // substr keeps the whole define.
        std::string name = define.substr(0, define.find(' '));
        for (const ShaderDefineShortName& entry : kShaderDefineShortNames) {
            if (name == entry.define) {
                name = entry.shortName;
                break;
            }
        }
        suffix += '.';
        suffix += name;
    }
    return suffix;
}

std::string Shader::GetCompiledFileName(const std::string& sourcePath, const ShaderDefines* defines) {
    const std::string folder = QXC::File::GetWorkingDirectory() + kCompiledFolder;
    // With LIGHTING, "shaders.30/tint.fs" is tried as "shaders.30/tint.fs.LT.cso", then as
    // "shaders.30/tint.fs.cso". The fallback drops all defines at once; no smaller set of them is
    // tried.
    for (const std::string& candidate : {sourcePath + GetDefinesSuffix(defines) + ".cso", sourcePath + ".cso"}) {
        if (QXC::File::IsSafeRelativeName(candidate) && FileExists(candidate, folder)) {
            return candidate;
        }
    }
    return std::string();
}

bool Shader::FileExists(const std::string& name, const std::string& directory) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen((directory + name).c_str(), "rb"), std::fclose);
    // A folder opens for reading here but holds no shader.
    struct stat info {};
    // The null test must come first, since fileno needs an open stream.
    return file && fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<unsigned char> Shader::ReadFile(const std::string& name, const std::string& directory) {
    QXC::AssetFile file(directory + name, true);
    if (!file.Opened()) {
        throw std::runtime_error("File not found.");
    }
    const std::int32_t length = file.GetLength();
    const char* bytes = file.GetBuffer();
    // An empty file gives an empty vector rather than an exception; ReadCompiled relies on that
    // difference to report it.
    if (!bytes || length <= 0) {
        return {};
    }
    return std::vector<unsigned char>(bytes, bytes + length);
}
