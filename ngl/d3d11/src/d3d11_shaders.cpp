/*
 * Turns HLSL text into bytecode once per distinct source, entry point and profile. CompileShader
 * looks in the instance's cache first; on a miss it compiles, passes any compiler text to
 * LogCompilerErrors and stores a successful result. Callers borrow the returned blob, and a stage
 * that failed is compiled again on the next request.
 */
#include "d3d11_shaders.h"

#include <sstream>

#include "d3d11_instance.h"

namespace D3D11 {

namespace {

// Compiler warnings the generated shaders always raise and that say nothing about them.
bool IsHarmlessWarning(const std::string& line)
{
    return line.find("pow(f, e) will not work for negative") != std::string::npos ||
           line.find("loop only executes for 1 iteration") != std::string::npos;
}

}  // namespace

std::string ShaderKey(const NGL_shader_source& source)
{
    return source.m_source_data + "#_|_#" + source.m_entry_point + "#_|_#" + source.m_profile;
}

void LogCompilerErrors(const std::string& errors, const std::string& info)
{
    std::istringstream lines(errors);
    std::string line;
    int logged = 0;
    while (std::getline(lines, line)) {
        // Skipped lines do not advance the counter, so a text of nothing but harmless warnings
        // leaves it at 0 and logs nothing.
        if (line.empty() || IsHarmlessWarning(line))
            continue;
        NGL_log_callback("%d: %s", ++logged, line.c_str());
    }
    if (logged > 0) {
        NGL_log_callback("Shader log:: %s", errors.c_str());
        NGL_log_callback("Info: %s", info.c_str());
    }
}

ID3DBlob* CompileShader(const NGL_shader_source& source)
{
    D3D11_instance& instance = *Instance();
    const std::string key = ShaderKey(source);
    const auto cached = instance.m_shader_cache.find(key);
    if (cached != instance.m_shader_cache.end())
        return cached->second;

    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result = D3DCompile(source.m_source_data.data(), source.m_source_data.size(), nullptr, nullptr,
                                      nullptr, source.m_entry_point.c_str(), source.m_profile.c_str(), 0, 0, &code,
                                      &errors);
    if (errors) {
        const char* text = static_cast<const char*>(errors->GetBufferPointer());
        // The compiler's text ends in a null, and c_str() cuts the copy there so that it stays out
        // of the logged lines. Warnings take this path too, even when compilation succeeds.
        LogCompilerErrors(std::string(text, text + errors->GetBufferSize()).c_str(), source.m_info);
        errors->Release();
    }
    if (FAILED(result) || !code) {
        if (code)
            code->Release();
        return nullptr;
    }
    instance.m_shader_cache.emplace(key, code);
    return code;
}

}  // namespace D3D11
