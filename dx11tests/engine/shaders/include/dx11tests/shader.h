#pragma once
// Precompiled vertex and pixel shaders. Nothing is compiled at run time: a shader is the compiled
// file below "shaders_dx_bin/" in the read root named after its source (shader directory and
// source name), the short names of its defines and ".cso". Loaded files are cached three ways
// (vertex shaders and pixel shaders by file, pairs by both files) until ClearCache. Test thread
// only, no locks.

#include <d3d11.h>

#include <array>
#include <set>
#include <string>
#include <vector>

// A define is a name, optionally followed by a blank and a value ("NEED_HIGHP 1"); a set iterates
// in ascending byte order, which fixes the order of the short names in a file name.
using ShaderDefines = std::set<std::string>;

struct ShaderDefineShortName {
    const char* define;
    const char* shortName;
};

// The defines that have a short name in compiled file names, in table order.
extern const std::array<ShaderDefineShortName, 28> kShaderDefineShortNames;

// Copies hold their own reference on the shader object.
struct VertexShaderStruct {
    std::string name;
    ID3D11VertexShader* shader = nullptr;
    // The whole compiled file, for input layouts made against it.
    std::vector<unsigned char> byteCode;

    VertexShaderStruct() = default;
    VertexShaderStruct(const VertexShaderStruct& other);
    VertexShaderStruct& operator=(const VertexShaderStruct& other);
    ~VertexShaderStruct();
};

struct PixelShaderStruct {
    std::string name;
    ID3D11PixelShader* shader = nullptr;

    PixelShaderStruct() = default;
    PixelShaderStruct(const PixelShaderStruct& other);
    PixelShaderStruct& operator=(const PixelShaderStruct& other);
    ~PixelShaderStruct();
};

// A vertex and pixel shader pair, owned by the pair cache.
struct Shader {
    VertexShaderStruct vertex;
    PixelShaderStruct pixel;

    // "es3" gives "shaders.30/", "es2" "shaders.20/", "lowlevel" "lowlevel/", any other word
    // (compared exactly) the empty directory.
    static void SetShaderDirectory(const std::string& version);
    static std::string GetCurrentDirectory();
    // Any text, as saved from GetCurrentDirectory.
    static void SetCurrentDirectory(const std::string& directory);

    // The pair for two source names in the shader directory and the defines (null: none). Null,
    // after "couldn't load <source>" on standard output, when a source has no compiled file; null
    // as well when a compiled file is empty. The last argument is not used.
    static Shader* CreateShader(const char* vertexSource, const char* pixelSource, const ShaderDefines* defines,
                                const void* unused = nullptr);
    // Binds the pair's shaders to the vertex and pixel stages; nothing for null.
    static void Bind(const Shader* shader);
    // Releases every cached shader and deletes every pair: pointers handed out before are invalid.
    static void ClearCache();

    // From the cache, else read from the file (relative to "shaders_dx_bin/") and created. An
    // empty file logs "Missing shader" and leaves the struct unchanged. Throws std::runtime_error
    // "File not found." when the file cannot be opened, "Unexpected error code at: ..." when the
    // device refuses it.
    static void LoadVertexShader(const std::string& name, VertexShaderStruct& shader);
    static void LoadPixelShader(const std::string& name, PixelShaderStruct& shader);
    // The cached pair for two compiled file names, loading and caching it on a miss; null (nothing
    // cached) when either part has no shader object.
    static Shader* FindOrLoad(const std::string& vertexFile, const std::string& pixelFile);

    // The compiled file for a source path (shader directory and source name): the one with the
    // define suffix when it exists, else the one without defines, else empty. Relative to
    // "shaders_dx_bin/"; a candidate that would leave that folder (a ".." segment, an absolute
    // name) counts as missing.
    static std::string GetCompiledFileName(const std::string& sourcePath, const ShaderDefines* defines);
    // "." and the short name (else the name itself) of each define, in set order; empty for null.
    static std::string GetDefinesSuffix(const ShaderDefines* defines);
    static bool FileExists(const std::string& name, const std::string& directory);
    // The bytes of directory + name, searched through the data paths.
    static std::vector<unsigned char> ReadFile(const std::string& name, const std::string& directory);
};
