/*
 * Turns registered shader descriptors into finished stage sources for the graphics layer. The
 * layer enters through LoadShaderCallback; LoadShader then finds the descriptor, picks the uniform
 * table, assembles the text of each stage and compiles it, linking the stages together on Vulkan
 * and handling them one by one elsewhere. Both paths work in place on the caller's six records,
 * whose source is first the assembled text, then the generated code. Each path has its own cache,
 * looked up by the assembled text. Directories, headers, defines and descriptors must be set up
 * before a shader is loaded.
 */
#include "scene5/shader_factory.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxs/compiler.h"

namespace VTRL {
namespace {

ShaderFactory* g_factory = nullptr;

constexpr const char* kMissingFactory = "WARNING! Shader factory not exists error or shaders shouldn't be compiled here.";

constexpr const char* kStageTypeNames[ShaderDescriptor::kStageCount] = {
    "TYPE_vertex",
    "TYPE_fragment",
    "TYPE_geometry",
    "TYPE_tessellation_control",
    "TYPE_tessellation_evalulation",
    "TYPE_compute",
};

// Without an OS object the message is dropped, so the factory can be used before one exists.
template <typename... Args>
void Log(const char* format, Args... args)
{
    if (QXC::g_os)
        QXC::g_os->Log(format, args...);
}

bool IsTessellation(int stage)
{
    return stage == NGL_TESS_CONTROL_SHADER || stage == NGL_TESS_EVALUATION_SHADER;
}

// The attachments a subpass reads as inputs.
bool IsInputUsage(int32_t usage)
{
    return usage == NGL_READ_ONLY_INPUT_ATTACHMENT || usage == NGL_READ_ONLY_DEPTH_ATTACHMENT ||
           usage == NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE;
}

void LogReport(const char* what, const ShaderDescriptor& descriptor, int stage, QXSCompiler& compiler)
{
    Log("%s", what);
    for (const std::string& header : descriptor.HeaderFiles())
        Log("%s ", header.c_str());
    Log("%s\n\n", descriptor.StageFile(stage).c_str());
    Log("%s\n", compiler.GetLog().c_str());
}

// Both compile paths set up their compilers here. The uniform table is passed by address; the
// callers hold it by reference for longer than the compiler lives.
std::unique_ptr<QXSCompiler> MakeCompiler(const NGL_shader_source& record, int stage, const ShaderDescriptor& descriptor,
                                          const std::vector<NGL_shader_uniform>& uniforms)
{
    auto compiler = std::make_unique<QXSCompiler>();
    compiler->SetSource(record.m_source_data);
    compiler->SetStage(stage);
    compiler->SetTargetApi(GetInteger(NGL_API));
    compiler->SetUniformGroups(&uniforms);
    compiler->SetSubpassInputs(GetInteger(NGL_SUBPASS_SUPPORT) != 0);
    Log("compile %s...", descriptor.StageFile(stage).c_str());
    return compiler;
}

// A tessellation stage is handed over uncompiled, behind the version header; OpenGL ES gets the
// extension lines after the header's first line.
std::string TessellationText(const std::string& version_header, const std::string& source)
{
    const size_t line_feed = version_header.find('\n');
    const char* extensions = GetInteger(NGL_API) == NGL_OPENGL_ES
                                 ? "#extension GL_EXT_tessellation_shader : enable\n#extension GL_OES_tessellation_shader : enable\n"
                                 : "";
    // A header without a line feed gets one, so that what follows starts on its own line:
    // "#version 320 es" must not run into "#extension". An empty header adds nothing.
    if (line_feed == std::string::npos)
        return version_header + (version_header.empty() ? "" : "\n") + extensions + source;
    return version_header.substr(0, line_feed + 1) + extensions + version_header.substr(line_feed) + source;
}

}  // namespace

ShaderFactory* ShaderFactory::CreateInstance()
{
    if (g_factory)
        Log("Shader factory already exists.");
    else
        g_factory = new ShaderFactory();
    return g_factory;
}

ShaderFactory* ShaderFactory::GetInstance()
{
    if (!g_factory)
        Log("%s", kMissingFactory);
    return g_factory;
}

void ShaderFactory::DestroyInstance()
{
    // Deleting null does nothing. Clearing the pointer afterwards lets CreateInstance build a new
    // factory; descriptor pointers obtained from the old one are dead from here on.
    delete g_factory;
    g_factory = nullptr;
}

void ShaderFactory::LoadShaderCallback(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shader_code,
                                       NGL_shader_source* records, std::vector<NGL_shader_uniform>& uniforms)
{
    // Without a factory the records and the uniform table stay as the caller passed them.
    if (ShaderFactory* factory = GetInstance())
        factory->LoadShader(job, subpass, shader_code, records, uniforms);
}

// The force-highp switch, the registered descriptors and both caches are kept.
ShaderFactory& ShaderFactory::ResetEnvironment()
{
    m_version_header.clear();
    m_shader_directories.clear();
    m_header_files.clear();
    m_defines.clear();
    return *this;
}

ShaderFactory& ShaderFactory::AddShaderDirectory(const char* path)
{
    if (!path || !*path)
        return *this;
    std::string directory = path;
    // LoadShaderFile joins directory and file name directly, so "shaders" has to become
    // "shaders/".
    if (directory.back() != '/')
        directory += '/';
    // The order of these calls is the search order: a file in an earlier directory hides one of
    // the same name in a later one.
    m_shader_directories.push_back(directory);
    return *this;
}

ShaderFactory& ShaderFactory::AddHeaderFile(const std::string& file)
{
    // Headers are pasted in the order they were added, so one that relies on another must be added
    // after it.
    m_header_files.push_back(file);
    return *this;
}

ShaderFactory& ShaderFactory::SetVersionHeader(const std::string& text)
{
    m_version_header = text;
    return *this;
}

ShaderFactory& ShaderFactory::SetForceHighp(bool on)
{
    m_force_highp = on;
    return *this;
}

ShaderFactory& ShaderFactory::AddDefine(const std::string& name)
{
    m_defines[name] = "1";
    return *this;
}

ShaderFactory& ShaderFactory::AddDefine(const std::string& name, int value)
{
    m_defines[name] = std::to_string(value);
    return *this;
}

std::string ShaderFactory::GetDefinesText() const
{
    std::string text;
    // The map is sorted by name, so the same set of defines gives the same text whatever order
    // they were added in. That matters because this text becomes part of the cache keys.
    for (const auto& [name, value] : m_defines)
        text += "#define " + name + " " + value + "\n";
    return text;
}

// Codes start at 1 and rise by one per new descriptor. Registering A, B and A again gives 1, 2 and
// 1. Since equality ignores the name, a descriptor that differs from a registered one only in name
// gets that one's code, and its own name is not stored.
uint32_t ShaderFactory::AddDescriptor(const ShaderDescriptor& descriptor)
{
    for (const auto& [code, registered] : m_descriptors) {
        if (registered.Equals(descriptor))
            return code;
    }
    const uint32_t code = m_next_shader_code++;
    m_descriptors.emplace(code, descriptor);
    return code;
}

const ShaderDescriptor* ShaderFactory::FindDescriptor(const std::string& name) const
{
    for (const auto& [code, registered] : m_descriptors) {
        // The returned pointer refers to the map's own element. It stays valid while more
        // descriptors are added, since std::map does not move its elements, and ends with the
        // factory.
        if (registered.Name() == name)
            return &registered;
    }
    return nullptr;
}

bool ShaderFactory::LoadShaderFile(const std::string& name, std::ostream& stream) const
{
    for (const std::string& directory : m_shader_directories) {
        QXC::AssetFile file(directory + name, true);
        if (file.GetError() != QXC::File::kOk)
            continue;
        // A file without a buffer still counts as found and adds just the line feed.
        if (const char* text = file.GetBuffer())
            stream << text;
        // Keeps the last line of a file that has no final line feed from running into the first
        // line of the next file.
        stream << '\n';
        return true;
    }
    Log("Unable to load shaderfile: %s", name.c_str());
    Log("Searched in directories:");
    for (const std::string& directory : m_shader_directories)
        Log("%s", directory.c_str());
    return false;
}

// Builds the text in a fixed order: force-highp line, factory defines, stage define, workgroup
// size, descriptor defines, common headers, descriptor headers, stage file. Defines come before
// the files so that the files can test them. The record gets its source only if the stage file is
// found.
void ShaderFactory::AssembleStage(int stage, const ShaderDescriptor& descriptor, NGL_shader_source& record) const
{
    std::ostringstream source;
    if (m_force_highp)
        source << "force_highp;\n";
    source << GetDefinesText();
    // This line also makes the text differ between stages, so one file used for two stages gets
    // two separate entries in the stage cache.
    source << "#define " << kStageTypeNames[stage] << " 1\n";
    if (stage == NGL_COMPUTE_SHADER) {
        const uint32_t x = descriptor.WorkgroupSizeX();
        const uint32_t y = descriptor.WorkgroupSizeY();
        const uint32_t z = descriptor.WorkgroupSizeZ();
        // A zero in any axis stops here before the record is touched, so the compute stage gets no
        // source from this call.
        if (x == 0 || y == 0 || z == 0) {
            Log("ShaderFactory - Error! Incorrectly defined workgroup size: %d %d %d", static_cast<int>(x),
                static_cast<int>(y), static_cast<int>(z));
            return;
        }
        // A size of 8 is written as "8u", an unsigned literal. The same three numbers go into the
        // record for the graphics layer.
        source << "#define WORKGROUP_SIZE_X " << x << "u\n";
        source << "#define WORKGROUP_SIZE_Y " << y << "u\n";
        source << "#define WORKGROUP_SIZE_Z " << z << "u\n";
        record.m_workgroup_size[0] = x;
        record.m_workgroup_size[1] = y;
        record.m_workgroup_size[2] = z;
    }
    source << descriptor.GetDefinesText();
    // Tessellation stages are later passed on without QXS compilation, and they get only the
    // descriptor's own headers.
    if (!IsTessellation(stage)) {
        for (const std::string& header : m_header_files)
            LoadShaderFile(header, source);
    }
    // With header "a.h" and stage file "b.vs" the text ends up as "File(s): a.h, b.vs".
    record.m_info = "File(s): ";
    for (const std::string& header : descriptor.HeaderFiles()) {
        LoadShaderFile(header, source);
        record.m_info += header + ", ";
    }
    if (LoadShaderFile(descriptor.StageFile(stage), source)) {
        record.m_info += descriptor.StageFile(stage);
        record.m_source_data = source.str();
    }
}

void ShaderFactory::AssembleStages(const NGL_job_descriptor& job, uint32_t subpass, const ShaderDescriptor& descriptor,
                                   NGL_shader_source* records) const
{
    for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage) {
        if (!descriptor.StageFile(stage).empty())
            AssembleStage(stage, descriptor, records[stage]);
    }

    // Input attachments are numbered by their order among the inputs, not by their attachment
    // index. If attachments 1 and 3 are inputs of this subpass, the lines are "#define
    // JOB_ATTACHMENT1 0" and "#define JOB_ATTACHMENT3 1".
    if (job.m_subpasses.size() >= 2 && subpass < job.m_subpasses.size()) {
        std::string lines;
        int written = 0;
        for (size_t attachment = 0; attachment < job.m_attachments.size(); ++attachment) {
            if (IsInputUsage(NGL_attachment_usage(job.m_subpasses[subpass], attachment)))
                lines += "#define JOB_ATTACHMENT" + std::to_string(attachment) + " " + std::to_string(written++) + "\n";
        }
        NGL_shader_source& fragment = records[NGL_FRAGMENT_SHADER];
        // The lines go in front because the shader text behind them uses the names. They also make
        // the cache key differ between subpasses with different inputs.
        fragment.m_source_data = lines + fragment.m_source_data;
    }
}

void ShaderFactory::LoadShader(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shader_code,
                               NGL_shader_source* records, std::vector<NGL_shader_uniform>& uniforms)
{
    // An unknown code is logged and leaves records and uniforms untouched.
    const auto found = m_descriptors.find(shader_code);
    if (found == m_descriptors.end()) {
        Log("Shader descriptor not found for shader code: %d!", static_cast<int>(shader_code));
        return;
    }
    const ShaderDescriptor& descriptor = found->second;

    // Skips the copy when the caller passed the descriptor's own table.
    if (&uniforms != &descriptor.UniformTable())
        uniforms = descriptor.UniformTable();
    // A descriptor without a table of its own gets the built-in numbering. This has to happen
    // before compiling, because the compilers are given this table.
    if (uniforms.empty())
        BuildUniformTable(uniforms);

    AssembleStages(job, subpass, descriptor, records);

    const int32_t api = GetInteger(NGL_API);
    const bool compiled = api == NGL_VULKAN ? CompileStagesLinked(records, shader_code, descriptor, uniforms)
                                            : CompileStages(records, descriptor, uniforms);
    // One failed stage empties all six sources, even those already generated, so the caller never
    // receives a partly compiled shader.
    if (!compiled) {
        for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage)
            records[stage].m_source_data.clear();
    }

    if (api == NGL_DIRECT3D_11 || api == NGL_DIRECT3D_12) {
        static const std::pair<int, std::pair<const char*, const char*>> kEntries[] = {
            {NGL_VERTEX_SHADER, {"vertex_main", "vs_5_0"}},
            {NGL_FRAGMENT_SHADER, {"fragment_main", "ps_5_0"}},
            {NGL_COMPUTE_SHADER, {"compute_main", "cs_5_0"}},
        };
        // Runs after the clearing above, so stages that are absent or failed get no entry point or
        // profile.
        for (const auto& [stage, entry] : kEntries) {
            if (records[stage].m_source_data.empty())
                continue;
            records[stage].m_entry_point = entry.first;
            records[stage].m_profile = entry.second;
        }
    }
}

// All stages must compile before they are linked, and must be linked before code is generated. Any
// failure returns false with some records possibly already overwritten; LoadShader then clears
// them.
bool ShaderFactory::CompileStagesLinked(NGL_shader_source* records, uint32_t shader_code, const ShaderDescriptor& descriptor,
                                        const std::vector<NGL_shader_uniform>& uniforms)
{
    // The key is taken now because the records' sources are replaced by generated code further
    // down. It holds the shader code and all six texts, so a changed define or header leads to a
    // new entry.
    LinkedKey key{shader_code, {}};
    for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage)
        key.second[stage] = records[stage].m_source_data;
    {
        std::lock_guard<std::mutex> lock(m_linked_lock);
        const auto hit = m_linked_cache.find(key);
        if (hit != m_linked_cache.end()) {
            // The whole records are copied, so file info and workgroup size come from the cache
            // too.
            std::copy(hit->second.begin(), hit->second.end(), records);
            return true;
        }
    }

    std::array<std::unique_ptr<QXSCompiler>, ShaderDescriptor::kStageCount> compilers;
    for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage) {
        if (records[stage].m_source_data.empty())
            continue;
        compilers[stage] = MakeCompiler(records[stage], stage, descriptor, uniforms);
        const bool ok = compilers[stage]->Compile();
        Log("done\n");
        // Messages are logged under this heading even when compilation succeeded; only a false
        // result stops the load.
        if (!ok || !compilers[stage]->GetMessages().empty())
            LogReport("compile fail: ", descriptor, stage, *compilers[stage]);
        if (!ok)
            return false;
    }

    // The device limit is capped at 128: a device reporting 256 gives 128, one reporting 64 gives
    // 64.
    QXSCompiler::SetMaxPushConstantSize(std::min<int32_t>(GetInteger(NGL_MAX_PUSH_CONSTANT_SIZE), 128));
    std::vector<QXSCompiler*> stages;
    // The list always has six entries, with null for each stage that has no source, so an index is
    // still the stage number.
    for (const std::unique_ptr<QXSCompiler>& compiler : compilers)
        stages.push_back(compiler.get());
    if (!QXSCompiler::LinkStages(stages))
        return false;

    for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage) {
        if (!compilers[stage])
            continue;
        const bool ok = compilers[stage]->Generate();
        if (!ok || !compilers[stage]->GetMessages().empty())
            LogReport("generate fail: ", descriptor, stage, *compilers[stage]);
        if (!ok)
            return false;
        // The header is put on only now, in front of the generated code; the compiler never sees
        // it.
        records[stage].m_source_data = m_version_header + compilers[stage]->GetGeneratedCode();
    }

    // Only a complete success is cached. The lock was not held while compiling, so two threads
    // that both miss will both compile, and the later one overwrites the entry.
    Records finished;
    std::copy(records, records + ShaderDescriptor::kStageCount, finished.begin());
    std::lock_guard<std::mutex> lock(m_linked_lock);
    m_linked_cache[key] = std::move(finished);
    return true;
}

// Each stage is cached on its own, so stages finished before a failure stay cached and are not
// compiled again on the next attempt.
bool ShaderFactory::CompileStages(NGL_shader_source* records, const ShaderDescriptor& descriptor,
                                  const std::vector<NGL_shader_uniform>& uniforms)
{
    const int32_t api = GetInteger(NGL_API);
    for (int stage = 0; stage < ShaderDescriptor::kStageCount; ++stage) {
        NGL_shader_source& record = records[stage];
        if (record.m_source_data.empty())
            continue;
        {
            std::lock_guard<std::mutex> lock(m_stage_lock);
            const auto hit = m_stage_cache.find(record.m_source_data);
            if (hit != m_stage_cache.end()) {
                record = hit->second;
                continue;
            }
        }
        // A copy is needed because the record's source is overwritten before the result is stored
        // under this key.
        const std::string key = record.m_source_data;

        // Owned by this scope, so it goes on success and on every failure.
        const std::unique_ptr<QXSCompiler> compiler = MakeCompiler(record, stage, descriptor, uniforms);
        bool ok = true;
        // Here ok stays true, so a tessellation stage cannot fail at this step.
        if (IsTessellation(stage)) {
            Log("skipped QXS compilation of %s \n", descriptor.StageFile(stage).c_str());
        } else {
            ok = compiler->CompileAndGenerate();
            Log("done\n");
        }
        if (!ok || !compiler->GetMessages().empty())
            LogReport("compile fail: ", descriptor, stage, *compiler);
        if (!ok)
            return false;

        // Comes before the record is cached, so whatever reflection puts into it is there again on
        // a later hit.
        if (api == NGL_OPENGL || api == NGL_OPENGL_ES)
            compiler->Reflect(record);
        if (IsTessellation(stage))
            record.m_source_data = TessellationText(m_version_header, record.m_source_data);
        else
            record.m_source_data = m_version_header + compiler->GetGeneratedCode();

        std::lock_guard<std::mutex> lock(m_stage_lock);
        m_stage_cache[key] = record;
    }
    return true;
}

void ShaderFactory::Serialize(QXC::JsonSerializer& serializer)
{
    if (serializer.writing) {
        // An existing array is kept and appended to; any other value is replaced by an empty
        // array.
        if (!serializer.value.isArray())
            serializer.value = hexrt::JsonValue::array();
        for (auto& [code, descriptor] : m_descriptors) {
            if (descriptor.Name().empty())
                continue;
            QXC::JsonSerializer element(true);
            descriptor.Serialize(element);
            serializer.value.push_back(element.value);
        }
        return;
    }
    if (!serializer.value.isArray())
        return;
    for (size_t i = 0; i < serializer.value.size(); ++i) {
        ShaderDescriptor descriptor;
        QXC::JsonSerializer element(serializer.value[i], false);
        descriptor.Serialize(element);
        // Reading adds to what is already registered. Elements equal to a registered descriptor
        // get no new code, and new ones are numbered in array order.
        AddDescriptor(descriptor);
    }
}

}  // namespace VTRL
