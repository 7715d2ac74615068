// The hand-written test shaders of ngl/tests/shaders/gl with their uniform lists and reflection
// lists, served to jobs through m_load_shader_callback (the library is the job's user pointer).
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl.h"

// Maps shader codes to GLSL file names, uniform lists and read-only lists, and hands them to a job
// when it asks for a shader. TestShaders builds the map, a job's user pointer refers to the
// library, and LoadShader looks a code up, reads the files through ShaderText and fills the job's
// sources and uniforms. Because LoadShader writes through that pointer, the library must still
// exist whenever a job loads a shader.
struct ShaderSet
{
    // Indexed by shader stage. The brace lists in TestShaders name a vertex and then a fragment
    // file, so they rely on those stages having the indices 0 and 1.
    std::string files[NGL_NUM_SHADER_TYPES];  // per stage; empty: absent
    // The order matters: callers of Draw and Dispatch pass their value pointers in this same
    // order.
    std::vector<NGL_shader_uniform> uniforms;
    // (stage, name): storage buffers and images the stage only reads.
    std::vector<std::pair<int, std::string>> read_only_buffers;
    // A name listed here or in the buffer list also stays in the uniforms; these lists add to that
    // one.
    std::vector<std::pair<int, std::string>> read_only_images;
    // Replaces only the text; a fragment file name given in files still goes into m_info.
    std::string replaced_source;  // stands for the fragment file when not empty
};

struct ShaderLibrary
{
    std::map<uint32_t, ShaderSet> sets;  // by shader code
    // Counts each LoadShader call, including calls with a code the map does not hold.
    int loads = 0;
};

// Returns the whole file as text. A file that cannot be opened gives an empty string, not an
// error.
inline std::string ShaderText(const std::string& file)
{
    std::ifstream in(std::string(NGL_GL_TEST_SHADERS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The declared argument ends up in m_format; it is given only where a test states a subresource,
// as for sub_tex and Source.
inline NGL_shader_uniform Uniform(const char* name, int32_t group = 1, int32_t declared = NGL_UNIFORM_UNDECLARED)
{
    NGL_shader_uniform uniform;
    uniform.m_name = name;
    uniform.m_format = declared;
    uniform.m_group = group;
    return uniform;
}

inline void LoadShader(const NGL_job_descriptor& job, uint32_t /*subpass*/, uint32_t shader_code,
                       NGL_shader_source* sources, std::vector<NGL_shader_uniform>& uniforms)
{
    // The cast is unchecked, so a job using this callback must set m_user_data to a ShaderLibrary.
    auto& library = *static_cast<ShaderLibrary*>(job.m_user_data);
    ++library.loads;
    const auto found = library.sets.find(shader_code);
    // An unknown code leaves sources and uniforms as they came in; the statistics tests use code
    // 99 to make a dispatch fail this way.
    if (found == library.sets.end())
        return;
    const ShaderSet& set = found->second;
    for (int stage = 0; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        if (set.files[stage].empty())
            continue;
        sources[stage].m_source_data = ShaderText(set.files[stage]);
        sources[stage].m_info = set.files[stage];
    }
    // Must follow the loop, which would otherwise overwrite the replacement with the file's text.
    if (!set.replaced_source.empty())
        sources[NGL_FRAGMENT_SHADER].m_source_data = set.replaced_source;
    for (const auto& [stage, name] : set.read_only_buffers)
        sources[stage].m_readonly_buffers.push_back(Uniform(name.c_str()));
    for (const auto& [stage, name] : set.read_only_images)
        sources[stage].m_readonly_images.push_back(Uniform(name.c_str()));
    // Replaces the caller's list as a whole, while the read-only names above are appended.
    uniforms = set.uniforms;
}

// Shader codes of the test shaders.
enum TestShader : uint32_t
{
    // The values are the map's keys. Keep 99 free, since a test counts on it being unknown.
    kTexturedQuad = 1,
    kColouredTriangle = 2,
    kSampledTriangle = 3,
    kTwoOutputs = 4,
    kDepthOnly = 5,
    kStorageAndImage = 6,
    kUnits = 7,
    kCopyUniforms = 8,
    kBroken = 9,
    kTwoImages = 10,
    kOddInputs = 11,
};

inline ShaderLibrary TestShaders()
{
    ShaderLibrary library;
    // The braces fill ShaderSet by position: files, uniforms, read-only buffers, read-only images,
    // replaced source. Reordering the fields breaks these entries.
    library.sets[kTexturedQuad] = {{"textured_quad.vert", "textured_quad.frag"}, {Uniform("tex")}, {}, {}, ""};
    library.sets[kColouredTriangle] = {{"coloured_triangle.vert", "coloured_triangle.frag"},
                                       {Uniform("M", 2), Uniform("color", 1), Uniform("W", 1)}, {}, {}, ""};
    library.sets[kSampledTriangle] = {{"coloured_triangle.vert", "sampled_triangle.frag"},
                                      {Uniform("T"), Uniform("M")}, {}, {}, ""};
    library.sets[kTwoOutputs] = {{"coloured_triangle.vert", "two_outputs.frag"},
                                 {Uniform("M"), Uniform("first_color"), Uniform("second_color")}, {}, {}, ""};
    library.sets[kDepthOnly] = {{"depth_only.vert", "depth_only.frag"}, {Uniform("depth")}, {}, {}, ""};
    // Compute sets are filled field by field, because a positional file list would put the name at
    // the vertex index.
    ShaderSet compute;
    compute.files[NGL_COMPUTE_SHADER] = "storage_and_image.comp";
    compute.uniforms = {Uniform("Output"), Uniform("target"), Uniform("scale")};
    library.sets[kStorageAndImage] = compute;
    ShaderSet units;
    units.files[NGL_COMPUTE_SHADER] = "units.comp";
    units.uniforms = {Uniform("first_tex"), Uniform("second_tex"), Uniform("lookup"), Uniform("Input"),
                      Uniform("Output")};
    units.read_only_buffers = {{NGL_COMPUTE_SHADER, "Input"}};
    units.read_only_images = {{NGL_COMPUTE_SHADER, "lookup"}};
    library.sets[kUnits] = units;
    ShaderSet copy;
    copy.files[NGL_COMPUTE_SHADER] = "copy_uniforms.comp";
    copy.uniforms = {Uniform("m"),   Uniform("v4"),  Uniform("v2"),  Uniform("f"),   Uniform("i1"),
                     Uniform("i2"),  Uniform("i4"),  Uniform("u1"),  Uniform("u2"),  Uniform("u4"),
                     Uniform("tex"), Uniform("sub_tex", 1, NGL_TEXTURE_SUBRESOURCE), Uniform("Block"),
                     Uniform("Source", 1, NGL_BUFFER_SUBRESOURCE), Uniform("Destination")};
    copy.read_only_buffers = {{NGL_COMPUTE_SHADER, "Source"}};
    library.sets[kCopyUniforms] = copy;
    ShaderSet images;
    images.files[NGL_COMPUTE_SHADER] = "two_images.comp";
    images.uniforms = {Uniform("first"), Uniform("second")};
    library.sets[kTwoImages] = images;
    library.sets[kOddInputs] = {{"odd_inputs.vert", "odd_inputs.frag"}, {Uniform("tint")}, {}, {}, ""};
    library.sets[kBroken] = {{"textured_quad.vert", "broken.frag"}, {}, {}, {}, ""};
    return library;
}
