/*
 * Builds the blit's vertex and fragment source and turns a set of per-stage sources into code for
 * one graphics API. CompileBlitStages works in place: each non-empty entry of sources is compiled,
 * the stages are linked together, and the generated text then replaces the input. A failure at any
 * step goes through Fail, which logs the reason and empties every entry.
 */
#include "testbase/blit_shader.h"

#include <memory>

#include "qxc/os.h"
#include "qxs/compiler.h"

namespace ORQ {

namespace {

// One orientation define has to stand in front of this text, because without it the preprocessor
// reaches #error. The rotated branch, for example, sends the corner (0, 0) to the texture
// coordinate (0, 1).
const char* const kBlitVertexProgram =
    "in float2 in_position;\nin float2 in_texcoord;\nout float2 v_texcoord;\nvoid main()\n{\n"
    "v_texcoord = in_texcoord;\ngl_Position = float4(in_position, 0.0, 1.0);\n"
    "#if defined SHADER_CODE_NORMAL\n#elif defined SHADER_CODE_ROTATED\n"
    "v_texcoord = float2(v_texcoord.y,1.0-v_texcoord.x);\n#elif defined SHADER_CODE_FLIPPED\n"
    "v_texcoord.y = 1.0-v_texcoord.y;\n#elif defined SHADER_CODE_FLIPPED_ROTATED\n"
    "v_texcoord = v_texcoord.yx;\n#else\n#error\n#endif\n}\n";

// Indexed by the blit orientation code, so the order has to stay 0 normal, 1 flipped, 2 rotated, 3
// flipped and rotated.
const char* const kOrientationDefines[] = {
    "#define SHADER_CODE_NORMAL\n",
    "#define SHADER_CODE_FLIPPED\n",
    "#define SHADER_CODE_ROTATED\n",
    "#define SHADER_CODE_FLIPPED_ROTATED\n",
};

void Log(const std::string& text) {
    if (QXC::g_os) {
        QXC::g_os->Log("%s", text.c_str());
    }
}

// What goes in front of a stage's generated text; false for an API without a shading language.
bool PrepareRecord(int32_t api, int32_t stage, NGL_shader_source& record) {
    // The GLSL targets need their version line ahead of all other code, so it goes into the record
    // before the generated text is appended. The Direct3D targets get an entry point and a profile
    // for the stage instead.
    switch (api) {
    case NGL_OPENGL: record.m_source_data = "#version 400\n"; return true;
    case NGL_OPENGL_ES: record.m_source_data = "#version 300 es\n"; return true;
    case NGL_VULKAN: record.m_source_data = "#version 430\n"; return true;
    case NGL_DIRECT3D_11:
    case NGL_DIRECT3D_12:
        if (stage == NGL_VERTEX_SHADER) {
            record.m_entry_point = "vertex_main";
            record.m_profile = "vs_5_0";
        } else if (stage == NGL_FRAGMENT_SHADER) {
            record.m_entry_point = "fragment_main";
            record.m_profile = "ps_5_0";
        } else if (stage == NGL_COMPUTE_SHADER) {
            record.m_entry_point = "compute_main";
            record.m_profile = "cs_5_0";
        }
        return true;
    default: return false;
    }
}

QXC::QXC_Status Fail(NGL_shader_source* sources, const std::string& message) {
    Log(message);
    // Some entries may already hold generated code and others still their input, so all are
    // emptied and no mixture reaches the caller.
    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        sources[stage].m_source_data.clear();
    }
    return QXC::QXC_SHADER_ERROR;
}

} // namespace

const char* const kBlitFragmentSource =
    "out float4 res{ color(0) }; in float2 v_texcoord; uniform sampler2D<float> tex; void main() { res = "
    "texture(tex, v_texcoord); }";

std::string BlitVertexSource(uint32_t shaderCode) {
    // A code of 4 or more gets no define, so the compile fails at #error instead of picking a
    // wrong orientation.
    std::string source = shaderCode < 4 ? kOrientationDefines[shaderCode] : "";
    return source + kBlitVertexProgram;
}

QXC::QXC_Status CompileBlitStages(int32_t api, NGL_shader_source* sources, const std::vector<NGL_shader_uniform>& uniforms) {
    std::vector<std::unique_ptr<QXSCompiler>> compilers(NGL_NUM_SHADER_TYPES);
    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        // An empty source marks an unused stage. Its compiler slot stays null, which the
        // generating loop checks for.
        if (sources[stage].m_source_data.empty()) {
            continue;
        }
        auto compiler = std::make_unique<QXSCompiler>();
        compiler->SetSource(sources[stage].m_source_data);
        compiler->SetTargetApi(api);
        compiler->SetStage(stage);
        compiler->SetUniformGroups(&uniforms);
        if (!compiler->Compile() || compiler->HasErrors()) {
            return Fail(sources, "Compile error:\n" + compiler->GetLog());
        }
        compilers[static_cast<size_t>(stage)] = std::move(compiler);
    }

    // The position in this list is the stage number, so unused stages stay in it as null entries.
    std::vector<QXSCompiler*> stages;
    for (const auto& compiler : compilers) {
        stages.push_back(compiler.get());
    }
    if (!QXSCompiler::LinkStages(stages)) {
        return Fail(sources, "Link error in the blit shader");
    }

    for (int32_t stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        QXSCompiler* compiler = compilers[static_cast<size_t>(stage)].get();
        if (!compiler) {
            continue;
        }
        if (!compiler->Generate()) {
            return Fail(sources, "Compile error:\n" + compiler->GetLog());
        }
        NGL_shader_source& record = sources[stage];
        // The entry still holds the input source. PrepareRecord sets no text for Direct3D, so
        // without clearing, the generated code would be appended to that input.
        record.m_source_data.clear();
        if (!PrepareRecord(api, stage, record)) {
            return Fail(sources, "Unhandled render api");
        }
        record.m_source_data += compiler->GetGeneratedCode();
    }
    return QXC::QXC_OK;
}

} // namespace ORQ
