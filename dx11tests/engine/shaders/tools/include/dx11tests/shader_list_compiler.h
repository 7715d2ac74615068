#pragma once
// The build-time step that turns the library's HLSL sources into the compiled files that
// Shader::CreateShader looks up.
//
// A shader list names one compiled shader a line: a source path relative to the source folder
// (the shader directory and the source name, "shaders.30/mesh.vs"), optionally followed by ':' and
// defines separated by ','; a define is a name, optionally a blank and a value ("NEED_HIGHP 1").
// '#' starts a comment. ".vs" sources are vertex shaders, ".fs" sources pixel shaders; both have
// the entry point "main". A define without a value is defined as 1. A source's "#include" names a file
// relative to the source folder.

#include <ostream>
#include <string>

#include "dx11tests/shader.h"

namespace dx11 {

struct ShaderListEntry {
    std::string source;
    ShaderDefines defines;
    // The file below the output folder: source, define suffix, ".cso".
    std::string compiledName;
};

// One line of a shader list; false, with a message, for a malformed line. An empty or comment
// line gives true with an empty source.
bool ParseShaderListLine(const std::string& line, ShaderListEntry& entry, std::string& error);

// Compiles every entry of the list into the output folder, creating subfolders. Stops at the
// first failure after writing "<list>:<line>: <message>" (and the compiler's messages) to
// `errors`; false then.
bool CompileShaderList(const std::string& sourceFolder, const std::string& listFile, const std::string& outputFolder,
                       std::ostream& errors);

} // namespace dx11
