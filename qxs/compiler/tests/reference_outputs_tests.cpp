// Every corpus shader, and every stage of the shipped scene that compiles without the scene's
// settings, through the whole compiler for each target language, compared byte for byte with its
// reference output in tests/reference/<target>/<folder>/<file>.<glsl|hlsl>: the generated code,
// or the messages of a refused stage. After an intended change of the generated code, write the references anew with
//
//   QXS_WRITE_REFERENCES=1 build/test/bin/qxs_reference_tests
//
// (in the test tree) and review their diff with the change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "generate_helper.h"
#include "ngl/ngl_enums.h"
#include "vulkan_link_helper.h"

namespace {

namespace fs = std::filesystem;

struct Target
{
    const char* name;
    int32_t api;
    const char* extension;
};

const Target kTargets[] = {
    {"gl", NGL_OPENGL, ".glsl"},
    {"vulkan", NGL_VULKAN, ".glsl"},
    {"hlsl", NGL_DIRECT3D_11, ".hlsl"},
};

// The plain uniforms of the corpora spread over the three groups.
const std::vector<NGL_shader_uniform> kGroups = UniformGroups({
    {"light_positions", 1}, {"light_colors", 1}, {"camera_position", 2}, {"shadow_matrix", 4}, {"mvp", 1},
    {"tints", 2}, {"exposure", 1}, {"view_rotation", 2}, {"world", 1}, {"view_projection", 1}, {"bones", 4},
});

// One stage to compile: where its reference lives and the text the compiler gets.
struct Case
{
    std::string folder;
    std::string file;
    int32_t stage = 0;
    std::string source;
    // A scene stage that no target compiles needs defines of the scene's settings; it has no
    // reference.
    bool scene = false;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int32_t StageOfExtension(const std::string& extension)
{
    return extension == ".vert" ? 0 : extension == ".frag" ? 1 : 5;
}

// The headers the scene's shader list gives a shader of that name, beyond the shared one.
const std::map<std::string, std::vector<std::string>> kSceneHeaders = {
    {"main", {"velocity.h"}},
    {"fire", {"billboard.h"}},
    {"glow", {"billboard.h"}},
    {"final", {"tonemapper.h", "fog.h"}},
};

// The scene's stages as its shader factory puts them together without the settings' defines:
// the stage's type define, the shared header, the shader's own headers, the stage file.
std::vector<Case> SceneCases()
{
    static const char* const kTypeDefines[] = {"TYPE_vertex", "TYPE_fragment", "", "", "", "TYPE_compute"};
    const fs::path root = QXS_SCENE_SHADER_DIR;
    const std::string common = ReadText(root / "common.h");
    std::vector<Case> cases;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".vert" && extension != ".frag" && extension != ".comp")
            continue;
        Case c;
        const fs::path below = fs::relative(entry.path().parent_path(), root);
        c.folder = below == "." ? "scene5" : "scene5/" + below.generic_string();
        c.file = entry.path().filename().string();
        c.stage = StageOfExtension(extension);
        c.source = std::string("#define ") + kTypeDefines[c.stage] + " 1\n" + common + "\n";
        if (const auto headers = kSceneHeaders.find(entry.path().stem().string()); headers != kSceneHeaders.end()) {
            for (const std::string& header : headers->second)
                c.source += ReadText(root / header) + "\n";
        }
        c.source += ReadText(entry.path());
        c.scene = true;
        cases.push_back(std::move(c));
    }
    return cases;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const CorpusShader& shader : LoadCorpus(CorpusFoldersUnder(QXS_TESTS_DIR)))
        cases.push_back({shader.folder, shader.file, shader.stage, shader.source});
    for (Case& scene : SceneCases())
        cases.push_back(std::move(scene));
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.folder + "/" + a.file < b.folder + "/" + b.file; });
    return cases;
}

std::string Refusal(const QXSMessageList& messages)
{
    std::string text = "// refused\n";
    for (const QXSMessage& message : messages)
        text += std::to_string(message.first_line) + ": " + message.text + "\n";
    return text;
}

std::string StemOf(const Case& c)
{
    return c.file.substr(0, c.file.find('.'));
}

// The vertex stage of a fragment stage's pipeline, or the fragment stage of a vertex stage's:
// the other graphics stage of the same folder and name.
const Case* PartnerOf(const Case& c, const std::vector<Case>& cases)
{
    if (c.stage != 0 && c.stage != 1)
        return nullptr;
    for (const Case& other : cases) {
        if (other.folder == c.folder && other.stage == 1 - c.stage && StemOf(other) == StemOf(c))
            return &other;
    }
    return nullptr;
}

// Vulkan reads the uniform groups and a fragment stage's inputs when the stages of a pipeline are
// linked: the stage is linked with its partner (unless the partner needs the scene's settings to
// compile), and every resource they declare gets a group (samplers kind 2, buffers and images
// kind 4, the rest kind 1).
std::string VulkanOutput(const Case& c, const std::vector<Case>& cases)
{
    std::vector<const Case*> stages = {&c};
    if (const Case* partner = PartnerOf(c, cases))
        stages.push_back(partner);
    std::vector<NGL_shader_uniform> groups;
    std::vector<std::unique_ptr<QXSCompiler>> compilers;
    std::vector<QXSCompiler*> slots(6, nullptr);
    for (const Case* stage : stages) {
        compilers.push_back(std::make_unique<QXSCompiler>());
        QXSCompiler& compiler = *compilers.back();
        compiler.SetSource(stage->source);
        compiler.SetStage(stage->stage);
        compiler.SetTargetApi(NGL_VULKAN);
        compiler.SetUniformGroups(&groups);
        if (!compiler.Compile()) {
            if (stage == &c)
                return Refusal(compiler.GetMessages());
            compilers.pop_back();
            continue;
        }
        slots[static_cast<size_t>(stage->stage)] = &compiler;
    }
    groups = UniformGroups(compilers, true);
    QXSCompiler::LinkStages(slots);
    QXSCompiler& compiler = *compilers.front();
    if (!compiler.Generate())
        return Refusal(compiler.GetMessages());
    return compiler.GetGeneratedCode();
}

// The generated code, or the messages of a refused stage (one per line, with its line). For the
// other targets a plain uniform that the list leaves out takes group kind 1, as the back end
// that needs a group for each asks.
std::string Output(const Case& c, const Target& target, const std::vector<Case>& cases)
{
    if (target.api == NGL_VULKAN)
        return VulkanOutput(c, cases);
    static const std::string kMissingGroup = "Uniform info not set for: ";
    std::vector<NGL_shader_uniform> groups = kGroups;
    while (true) {
        const Generated generated = GenerateStage(c.source, c.stage, target.api, &groups);
        if (generated.ok)
            return generated.code;
        const auto missing = std::find_if(generated.messages.begin(), generated.messages.end(), [](const QXSMessage& m) {
            return m.text.rfind(kMissingGroup, 0) == 0;
        });
        if (missing == generated.messages.end() || groups.size() > kGroups.size() + 64)
            return Refusal(generated.messages);
        NGL_shader_uniform entry;
        entry.m_name = missing->text.substr(kMissingGroup.size());
        entry.m_group = 1;
        groups.push_back(entry);
    }
}

bool IsRefusal(const std::string& output)
{
    return output.rfind("// refused\n", 0) == 0;
}

fs::path ReferencePath(const Target& target, const Case& c)
{
    return fs::path(QXS_TESTS_DIR) / "reference" / target.name / c.folder / (c.file + target.extension);
}

TEST(ReferenceOutputs, EveryStageGeneratesItsReferenceForEachTarget)
{
    const bool writing = std::getenv("QXS_WRITE_REFERENCES") != nullptr;
    const std::vector<Case> cases = AllCases();
    int sceneStages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + "/" + c.file);
        std::vector<std::string> outputs;
        for (const Target& target : kTargets)
            outputs.push_back(Output(c, target, cases));
        if (c.scene && std::all_of(outputs.begin(), outputs.end(), IsRefusal))
            continue;
        sceneStages += c.scene ? 1 : 0;
        for (size_t t = 0; t < std::size(kTargets); ++t) {
            const fs::path path = ReferencePath(kTargets[t], c);
            SCOPED_TRACE(path.string());
            if (writing) {
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << outputs[t];
                continue;
            }
            ASSERT_TRUE(fs::exists(path)) << "no reference: write them with QXS_WRITE_REFERENCES=1";
            EXPECT_EQ(outputs[t], ReadText(path));
        }
    }
    EXPECT_GE(sceneStages, 40) << "most of the scene's stages compile without its settings";
}

TEST(ReferenceOutputs, EveryReferenceBelongsToAStage)
{
    std::vector<fs::path> expected;
    for (const Target& target : kTargets) {
        for (const Case& c : AllCases())
            expected.push_back(ReferencePath(target, c));
    }
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QXS_TESTS_DIR) / "reference")) {
        if (entry.is_regular_file()) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), entry.path()), expected.end())
                << entry.path() << " has no stage: remove it";
        }
    }
}

}  // namespace
