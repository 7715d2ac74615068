// The generator corpus: shader files named <stem>.<vert|frag|comp>.qxs in one or more
// folders. A fragment shader and the vertex shader of the same stem form one pipeline.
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
    std::string folder;
    std::string file;
    std::string stem;
    int32_t stage = 0;  // 0 vertex, 1 fragment, 5 compute
    std::string source;
};

inline CorpusShader ReadCorpusShader(const std::filesystem::path& path)
{
    const std::filesystem::path named = path.stem();
    const std::string kind = named.extension().string();
    CorpusShader shader;
    shader.folder = path.parent_path().filename().string();
    shader.file = path.filename().string();
    shader.stem = named.stem().string();
    shader.stage = kind == ".vert" ? 0 : kind == ".frag" ? 1 : 5;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    shader.source = text.str();
    return shader;
}

inline std::vector<CorpusShader> LoadCorpus(const std::vector<std::filesystem::path>& folders)
{
    std::vector<CorpusShader> shaders;
    for (const std::filesystem::path& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".qxs")
                shaders.push_back(ReadCorpusShader(entry.path()));
        }
    }
    std::sort(shaders.begin(), shaders.end(), [](const CorpusShader& a, const CorpusShader& b) { return a.file < b.file; });
    return shaders;
}

// Every corpus folder of the tests: the subfolders of tests whose names end in "corpus".
inline std::vector<std::filesystem::path> CorpusFoldersUnder(const std::filesystem::path& tests)
{
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(tests)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.size() >= 6 && name.compare(name.size() - 6, 6, "corpus") == 0)
            folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The stages of one pipeline, in stage order.
struct CorpusPipeline
{
    std::string name;
    std::vector<const CorpusShader*> stages;

    bool IsGraphicsPair() const { return stages.size() == 2; }
};

// A vertex and fragment pair per fragment shader (the fragment shader alone when its stem
// has no vertex shader), a compute shader alone, and a vertex shader without a fragment
// shader of its stem alone.
inline std::vector<CorpusPipeline> CorpusPipelines(const std::vector<CorpusShader>& corpus)
{
    auto find = [&corpus](const std::string& stem, int32_t stage) -> const CorpusShader* {
        for (const CorpusShader& shader : corpus) {
            if (shader.stem == stem && shader.stage == stage)
                return &shader;
        }
        return nullptr;
    };
    std::vector<CorpusPipeline> pipelines;
    for (const CorpusShader& shader : corpus) {
        if (shader.stage == 0 && find(shader.stem, 1))
            continue;
        CorpusPipeline pipeline{shader.file, {&shader}};
        if (const CorpusShader* vertex = shader.stage == 1 ? find(shader.stem, 0) : nullptr) {
            pipeline.name = vertex->file + " + " + shader.file;
            pipeline.stages.insert(pipeline.stages.begin(), vertex);
        }
        pipelines.push_back(std::move(pipeline));
    }
    return pipelines;
}
