// The generator corpus: shader files named <stem>.<vert|frag|comp>.qxs. A fragment shader
// and the vertex shader of the same stem form one pipeline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusShader
{
    std::string file;
    std::string stem;
    int32_t stage = 0;  // 0 vertex, 1 fragment, 5 compute
    std::string source;
};

inline std::vector<CorpusShader> LoadCorpus(const std::filesystem::path& folder)
{
    std::vector<CorpusShader> shaders;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".qxs")
            continue;
        const std::filesystem::path named = entry.path().stem();
        const std::string kind = named.extension().string();
        CorpusShader shader;
        shader.file = entry.path().filename().string();
        shader.stem = named.stem().string();
        shader.stage = kind == ".vert" ? 0 : kind == ".frag" ? 1 : 5;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        shader.source = text.str();
        shaders.push_back(std::move(shader));
    }
    std::sort(shaders.begin(), shaders.end(), [](const CorpusShader& a, const CorpusShader& b) { return a.file < b.file; });
    return shaders;
}

// The vertex shader of a fragment shader's pipeline, or null.
inline const CorpusShader* VertexPartner(const std::vector<CorpusShader>& corpus, const CorpusShader& fragment)
{
    for (const CorpusShader& shader : corpus) {
        if (shader.stage == 0 && shader.stem == fragment.stem)
            return &shader;
    }
    return nullptr;
}
