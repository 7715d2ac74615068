// The HLSL generated from both corpora through the Direct3D compiler the reference device uses:
// every stage compiles for the 5.0 and 5.1 targets, and its reflection keeps the naming and
// register contract of the Direct3D back ends.
#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "hlsl_test_support.h"
#include "ngl/ngl_enums.h"

namespace {

constexpr const char* kSamplerSuffix = "__qxs_sampler__";

// The group beside each name decides which constant buffer the generator puts that uniform in.
const std::vector<NGL_shader_uniform> kCorpusGroups = UniformGroups({
    {"light_positions", 1}, {"light_colors", 1}, {"camera_position", 2}, {"shadow_matrix", 4}, {"mvp", 1},
    {"tints", 2}, {"exposure", 1}, {"view_rotation", 2}, {"world", 1}, {"view_projection", 1}, {"bones", 4},
});

// Stages the HLSL back end refuses; their error is checked by the HLSL corpus test.
const std::set<std::string> kRefusedStages = {"resolve.frag.qxs"};

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {QXS_GENERATE_CORPUS_DIR, QXS_HLSL_CORPUS_DIR}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// D3DCompile finds the entry point by name, so these must match the functions the generator
// writes. A stage other than 0 or 1 is taken as compute.
const char* EntryOf(int32_t stage)
{
    return stage == 0 ? "vertex_main" : stage == 1 ? "fragment_main" : "compute_main";
}

// The length comes from the blob itself. D3DCompile may leave the error blob null when it has
// nothing to say, and that gives an empty string.
std::string TextOf(ID3DBlob* blob)
{
    return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize()) : std::string();
}

// Holds one COM reference and releases it at the end of the scope, also when a failed ASSERT
// returns early. Calls fill p through its address, so it must still be null at that point. Copying
// is barred because two holders would release the same reference twice.
template <class T>
struct Released
{
    T* p = nullptr;
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

// Checks one compiled stage's reflection against the generated text.
void ExpectReflectionFollowsText(ID3DBlob* code, const std::string& text, int32_t stage, int& comparisons)
{
    Released<ID3D11ShaderReflection> reflection;
    ASSERT_EQ(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), IID_ID3D11ShaderReflection,
                         reinterpret_cast<void**>(&reflection.p)),
              S_OK);
    D3D11_SHADER_DESC desc;
    ASSERT_EQ(reflection.p->GetDesc(&desc), S_OK);
    const UINT expectedType = stage == 0 ? D3D12_SHVER_VERTEX_SHADER : stage == 1 ? D3D12_SHVER_PIXEL_SHADER
                                                                                   : D3D12_SHVER_COMPUTE_SHADER;
    EXPECT_EQ(D3D12_SHVER_GET_TYPE(desc.Version), expectedType);
    if (stage == 0) {
        EXPECT_GT(desc.InputParameters, 0u) << "a corpus vertex stage reads attributes";
    }
    if (stage == 5) {
        UINT x = 0, y = 0, z = 0;
        reflection.p->GetThreadGroupSize(&x, &y, &z);
        // The product is above zero only if none of the three thread counts is zero.
        EXPECT_GT(x * y * z, 0u);
    }

    // Collected by name before any check, so a sampler finds its texture whatever order the
    // reflection lists them in.
    std::map<std::string, D3D11_SHADER_INPUT_BIND_DESC> bound;
    for (UINT i = 0; i < desc.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC binding;
        ASSERT_EQ(reflection.p->GetResourceBindingDesc(i, &binding), S_OK);
        bound[binding.Name] = binding;
    }
    for (const auto& [name, binding] : bound) {
        SCOPED_TRACE(name);
        // Every resource the text declares with an explicit register keeps that register.
        const char classLetter = binding.Type == D3D_SIT_CBUFFER ? 'b'
                                 : binding.Type == D3D_SIT_SAMPLER ? 's'
                                 : (binding.Type == D3D_SIT_UAV_RWTYPED || binding.Type == D3D_SIT_UAV_RWSTRUCTURED ||
                                    binding.Type == D3D_SIT_UAV_RWBYTEADDRESS)
                                     ? 'u'
                                     : 't';
        // A texture at bind point 2 gives ": register(t2". Read-only structured buffers share the
        // letter t with textures, as they share its registers.
        const std::string reg = ": register(" + std::string(1, classLetter) + std::to_string(binding.BindPoint);
        // The blanks on both sides keep a texture's name from matching inside its sampler's longer
        // name.
        const size_t declared = text.find(" " + name + " ");
        ASSERT_NE(declared, std::string::npos);
        // The search stops at the end of the declaration's line, so the register of a later
        // resource cannot satisfy it.
        const size_t lineEnd = text.find('\n', declared);
        EXPECT_NE(text.substr(declared, lineEnd - declared).find(reg), std::string::npos)
            << reg << " in: " << text.substr(declared, lineEnd - declared);

        if (binding.Type != D3D_SIT_SAMPLER)
            continue;
        const std::string suffix = kSamplerSuffix;
        ASSERT_GT(name.size(), suffix.size());
        ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix);
        const auto texture = bound.find(name.substr(0, name.size() - suffix.size()));
        ASSERT_NE(texture, bound.end()) << "a sampler without its texture";
        // Textures and samplers are numbered in separate register classes, so t2 and s2 can exist
        // side by side; the contract is that the two numbers agree.
        EXPECT_EQ(texture->second.BindPoint, binding.BindPoint);
        const bool declaredForShadows = text.find("SamplerComparisonState " + name) != std::string::npos;
        EXPECT_EQ((binding.uFlags & D3D_SIF_COMPARISON_SAMPLER) != 0, declaredForShadows);
        comparisons += declaredForShadows ? 1 : 0;
    }

    // Each constant buffer reflects with variables that fit in it.
    for (UINT i = 0; i < desc.ConstantBuffers; ++i) {
        // This interface has no reference count of its own and lives as long as the reflection
        // object, so it is held as a plain pointer and not in Released.
        ID3D11ShaderReflectionConstantBuffer* buffer = reflection.p->GetConstantBufferByIndex(i);
        D3D11_SHADER_BUFFER_DESC bufferDesc;
        ASSERT_EQ(buffer->GetDesc(&bufferDesc), S_OK);
        SCOPED_TRACE(bufferDesc.Name);
        // Constant buffers are laid out in 16-byte registers: a float4x4 followed by one float
        // uses 68 bytes and is reported as 80.
        EXPECT_EQ(bufferDesc.Size % 16, 0u);
        for (UINT v = 0; v < bufferDesc.Variables; ++v) {
            D3D11_SHADER_VARIABLE_DESC variable;
            ASSERT_EQ(buffer->GetVariableByIndex(v)->GetDesc(&variable), S_OK);
            EXPECT_LE(variable.StartOffset + variable.Size, bufferDesc.Size) << variable.Name;
        }
    }
}

}  // namespace

TEST(HlslCorpusThroughD3DCompile, EveryStageCompilesAndReflectsForBothTargets)
{
    // The target decides both the API the text is generated for and the shader model it is
    // compiled with, so the text is generated anew for each pair.
    const struct
    {
        int32_t api;
        const char* version;
    } targets[] = {{NGL_DIRECT3D_11, "_5_0"}, {NGL_DIRECT3D_12, "_5_1"}};
    int judged = 0;
    int comparisons = 0;
    for (const auto& target : targets) {
        for (const auto& path : CorpusFiles()) {
            if (kRefusedStages.count(path.filename().string()))
                continue;
            SCOPED_TRACE(path.filename().string() + " " + target.version);
            const int32_t stage = StageOfFile(path);
            const Generated generated = GenerateHlsl(ReadFile(path), stage, &kCorpusGroups, target.api);
            ASSERT_TRUE(generated.ok) << generated.log;
            // Only the two-letter stage prefix of the profile is kept: one that starts with vs
            // becomes vs_5_0 for the first target and vs_5_1 for the second.
            const std::string profile = std::string(ProfileOf(stage)).substr(0, 2) + target.version;
            Released<ID3DBlob> code;
            Released<ID3DBlob> errors;
            const HRESULT hr = D3DCompile(generated.code.data(), generated.code.size(), path.filename().c_str(), nullptr,
                                          nullptr, EntryOf(stage), profile.c_str(), 0, 0, &code.p, &errors.p);
            ASSERT_EQ(hr, S_OK) << TextOf(errors.p) << "\n" << generated.code;
            ExpectReflectionFollowsText(code.p, generated.code, stage, comparisons);
            ++judged;
        }
    }
    // Both counters run over the two targets, so the minimums are twice the 6 stages and 2
    // comparison samplers that the corpus test asks for in a single pass.
    EXPECT_GE(judged, 12);
    EXPECT_GE(comparisons, 4) << "the corpus samples 2D and cube shadow maps";
}
