// The shader objects, their three caches and binding.

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include <qxc/os.h>

#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"

namespace {

constexpr const char* kCompiledFolder = "shaders_dx_bin/";

// The incoming object gains its reference before the held one loses its own, so assigning a struct
// to itself cannot destroy the object in between. Null is skipped on either side, which lets the
// destructors release by passing null.
template <typename T>
void Replace(T*& held, T* incoming) {
    if (incoming) {
        incoming->AddRef();
    }
    if (held) {
        held->Release();
    }
    held = incoming;
}

// One shader object can be referenced from here several times: by its entry under its file name
// and by the pairs that use it. Pairs sit behind unique_ptr, so the plain pointers FindOrLoad
// hands out stay valid while the map grows.
struct Caches {
    std::map<std::string, VertexShaderStruct> vertex;
    std::map<std::string, PixelShaderStruct> pixel;
    std::map<std::string, std::unique_ptr<Shader>> pairs;
};

Caches& TheCaches() {
    static Caches caches;
    return caches;
}

// The bytes of a compiled file; empty, after the missing-shader messages, when the file is empty.
std::vector<unsigned char> ReadCompiled(const std::string& name) {
    std::vector<unsigned char> bytes = Shader::ReadFile(name, kCompiledFolder);
    // A file that cannot be opened does not get this far, because ReadFile throws; this handles
    // one that opens but has no content.
    if (bytes.empty()) {
        if (QXC::g_os) {
            QXC::g_os->Log("Missing shader: '%s'", name.c_str());
        }
        std::printf("Missing shader: '%s'\n", name.c_str());
    }
    return bytes;
}

} // namespace

VertexShaderStruct::VertexShaderStruct(const VertexShaderStruct& other) : name(other.name), byteCode(other.byteCode) {
    // The default member initializer has already made shader null, so Replace adds a reference
    // here and releases nothing.
    Replace(shader, other.shader);
}

VertexShaderStruct& VertexShaderStruct::operator=(const VertexShaderStruct& other) {
    name = other.name;
    byteCode = other.byteCode;
    Replace(shader, other.shader);
    return *this;
}

VertexShaderStruct::~VertexShaderStruct() {
    Replace<ID3D11VertexShader>(shader, nullptr);
}

PixelShaderStruct::PixelShaderStruct(const PixelShaderStruct& other) : name(other.name) {
    Replace(shader, other.shader);
}

PixelShaderStruct& PixelShaderStruct::operator=(const PixelShaderStruct& other) {
    name = other.name;
    Replace(shader, other.shader);
    return *this;
}

PixelShaderStruct::~PixelShaderStruct() {
    Replace<ID3D11PixelShader>(shader, nullptr);
}

// On a miss the struct keeps the reference that CreateVertexShader returns, and the copy put into
// the cache adds a second, so caller and cache can let go independently. A failed load caches
// nothing, so the next call reads the file again.
void Shader::LoadVertexShader(const std::string& name, VertexShaderStruct& shader) {
    auto& cache = TheCaches().vertex;
    if (const auto found = cache.find(name); found != cache.end()) {
        shader = found->second;
        return;
    }
    std::vector<unsigned char> bytes = ReadCompiled(name);
    if (bytes.empty()) {
        return;
    }
    shader.byteCode = std::move(bytes);
    // CreateVertexShader overwrites the pointer without releasing what it held, so a reused struct
    // must give up its old object first.
    Replace<ID3D11VertexShader>(shader.shader, nullptr);
    if (FAILED(ORQ::GetD3DDevice()->CreateVertexShader(shader.byteCode.data(), shader.byteCode.size(), nullptr,
                                                        &shader.shader))) {
        // Leaves nothing for the destructor to release while the exception unwinds.
        shader.shader = nullptr;
        throw std::runtime_error(
            "Unexpected error code at: void __cdecl Shader::LoadVertexShader(class std::basic_string<char,struct "
            "std::char_traits<char>,class std::allocator<char> >,struct VertexShaderStruct &)");
    }
    shader.name = name;
    cache.emplace(name, shader);
}

// Works as LoadVertexShader does, except that the bytes are dropped once the object exists, since
// input layouts need only the vertex shader's code.
void Shader::LoadPixelShader(const std::string& name, PixelShaderStruct& shader) {
    auto& cache = TheCaches().pixel;
    if (const auto found = cache.find(name); found != cache.end()) {
        shader = found->second;
        return;
    }
    const std::vector<unsigned char> bytes = ReadCompiled(name);
    if (bytes.empty()) {
        return;
    }
    Replace<ID3D11PixelShader>(shader.shader, nullptr);
    if (FAILED(ORQ::GetD3DDevice()->CreatePixelShader(bytes.data(), bytes.size(), nullptr, &shader.shader))) {
        shader.shader = nullptr;
        throw std::runtime_error(
            "Unexpected error code at: void __cdecl Shader::LoadPixelShader(class std::basic_string<char,struct "
            "std::char_traits<char>,class std::allocator<char> >,struct PixelShaderStruct &)");
    }
    shader.name = name;
    cache.emplace(name, shader);
}

Shader* Shader::FindOrLoad(const std::string& vertexFile, const std::string& pixelFile) {
    auto& pairs = TheCaches().pairs;
    // The vertex file comes first, for example "quad.vs.cso quad.fs.cso".
    const std::string key = vertexFile + " " + pixelFile;
    if (const auto found = pairs.find(key); found != pairs.end()) {
        return found->second.get();
    }
    auto pair = std::make_unique<Shader>();
    LoadVertexShader(vertexFile, pair->vertex);
    LoadPixelShader(pixelFile, pair->pixel);
    // An empty file leaves its part null. The pair is destroyed on return, but a part that did
    // load stays in its own cache.
    if (!pair->vertex.shader || !pair->pixel.shader) {
        return nullptr;
    }
    return pairs.emplace(key, std::move(pair)).first->second.get();
}

Shader* Shader::CreateShader(const char* vertexSource, const char* pixelSource, const ShaderDefines* defines,
                             const void* /*unused*/) {
    const std::string directory = GetCurrentDirectory();
    // Neither source name may be null, because both are appended to a std::string. The same
    // defines apply to both stages, yet each stage falls back to its plain file independently.
    const std::string vertexFile = GetCompiledFileName(directory + vertexSource, defines);
    const std::string pixelFile = GetCompiledFileName(directory + pixelSource, defines);
    if (vertexFile.empty()) {
        std::printf("couldn't load %s\n", vertexSource);
    }
    if (pixelFile.empty()) {
        std::printf("couldn't load %s\n", pixelSource);
    }
    // Tested after both messages, so a call with two missing sources reports both.
    if (vertexFile.empty() || pixelFile.empty()) {
        return nullptr;
    }
    return FindOrLoad(vertexFile, pixelFile);
}

void Shader::Bind(const Shader* shader) {
    // Null leaves the shaders bound earlier in place; it does not unbind them.
    if (!shader) {
        return;
    }
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->VSSetShader(shader->vertex.shader, nullptr, 0);
    context->PSSetShader(shader->pixel.shader, nullptr, 0);
}

void Shader::ClearCache() {
    Caches& caches = TheCaches();
    // Each container drops only its own references, so the order of the three does not matter, and
    // a struct copied out by a caller keeps its object alive.
    caches.vertex.clear();
    caches.pixel.clear();
    caches.pairs.clear();
}
