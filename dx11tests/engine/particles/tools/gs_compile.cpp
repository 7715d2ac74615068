// dx11_particles_gscompile <source folder> <output folder> <source> [define ...]: compiles one
// geometry shader (entry point "main", gs_5_0) into <output folder>/<source><define suffix>.cso,
// the name Shader::GetCompiledFileName looks up. A define is a name, optionally "=value"
// (without a value it is 1).

#include <d3dcompiler.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "dx11/shader.h"

namespace {

std::string BlobText(ID3DBlob* blob) {
    return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize()) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: " << argv[0] << " <source folder> <output folder> <source> [define ...]\n";
        return 2;
    }
    const std::filesystem::path sourceFolder = argv[1];
    const std::filesystem::path outputFolder = argv[2];
    const std::string source = argv[3];

    std::ifstream in(sourceFolder / source, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << (sourceFolder / source).string() << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ShaderDefines defines;
    std::vector<std::string> names;
    std::vector<std::string> values;
    // Each argument is split twice, once for the compiler and once for the file name. "COUNT=4"
    // gives the macro COUNT with value 4 and the set entry "COUNT 4"; plain "COUNT" gives the
    // value 1 but the entry stays "COUNT". When there is no '=', substr(0, npos) yields the whole
    // argument.
    for (int i = 4; i < argc; ++i) {
        const std::string define = argv[i];
        const std::size_t equals = define.find('=');
        names.push_back(define.substr(0, equals));
        values.push_back(equals == std::string::npos ? "1" : define.substr(equals + 1));
        defines.insert(equals == std::string::npos ? define : names.back() + " " + values.back());
    }
    std::vector<D3D_SHADER_MACRO> macros;
    // This runs as a second loop because the macros hold raw c_str() pointers into names and
    // values. Growing either vector after this point could move the strings and leave those
    // pointers dangling.
    for (std::size_t i = 0; i < names.size(); ++i) {
        macros.push_back({names[i].c_str(), values[i].c_str()});
    }
    // D3DCompile takes no macro count; it reads entries until it meets this null pair.
    macros.push_back({nullptr, nullptr});

    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    // With a null include handler, a shader that uses #include fails to compile. The source name
    // passed here serves for the compiler's messages; the text itself comes from memory.
    const HRESULT result =
        D3DCompile(text.data(), text.size(), source.c_str(), macros.data(), nullptr, "main", "gs_5_0", 0, 0, &code, &messages);
    const std::string messageText = BlobText(messages);
    if (messages) {
        messages->Release();
    }
    // messageText is already a copy, so it outlives the released blob. It is printed on failure
    // alone; warnings from a successful compilation are dropped.
    if (FAILED(result) || !code) {
        std::cerr << source << ": compilation failed\n" << messageText;
        if (code) {
            code->Release();
        }
        return 1;
    }
    const std::filesystem::path output = outputFolder / (source + Shader::GetDefinesSuffix(&defines) + ".cso");
    // The error_code overload keeps a failed directory creation from throwing. The failure then
    // surfaces below, when the file cannot be opened. Taking parent_path() of the full output path
    // also covers a source name that contains subfolders.
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(code->GetBufferPointer()), static_cast<std::streamsize>(code->GetBufferSize()));
    code->Release();
    // Closing flushes the buffered bytes, so the check after it catches a failed open, a failed
    // write and a failed flush together.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << output.string() << "\n";
        return 1;
    }
    return 0;
}
