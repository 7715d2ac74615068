// The process-wide shader factory: registers shader descriptors under shader codes, holds the
// shader environment (directories, common headers, version header, global defines, force-highp)
// and, when a back end builds a renderer, assembles, compiles and caches the stage sources.
//
// Used on the test thread. Registration and the environment must not change while a shader
// loads; only the two caches are locked, each just around a lookup or an insertion.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ngl/ngl_descriptors.h"
#include "qxc/serializable.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_uniforms.h"

namespace VTRL {

class ShaderFactory : public QXC::Serializable
{
public:
    // Creates the factory when none exists (else logs and keeps it); the instance either way.
    static ShaderFactory* CreateInstance();
    // Null, with a warning in the log, when none exists.
    static ShaderFactory* GetInstance();
    // Deletes the factory with its descriptors, environment and caches; nothing without one.
    static void DestroyInstance();

    // The m_load_shader_callback of every scene job: LoadShader on the process-wide factory.
    static void LoadShaderCallback(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shader_code,
                                   NGL_shader_source* records, std::vector<NGL_shader_uniform>& uniforms);
    static void BuildUniformTable(std::vector<NGL_shader_uniform>& table) { VTRL::BuildUniformTable(table); }

    ~ShaderFactory() override = default;
    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    // Reading registers every element of the JSON array; writing lists the named descriptors.
    void Serialize(QXC::JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "shader_descriptors.json"; }

    // Empties the version header, directories, header files and defines.
    ShaderFactory& ResetEnvironment();
    // Null or empty is ignored; a slash is added unless the path ends with one.
    ShaderFactory& AddShaderDirectory(const char* path);
    ShaderFactory& AddHeaderFile(const std::string& file);
    ShaderFactory& SetVersionHeader(const std::string& text);
    ShaderFactory& SetForceHighp(bool on);
    ShaderFactory& AddDefine(const std::string& name);
    ShaderFactory& AddDefine(const std::string& name, int value);
    std::string GetDefinesText() const;
    const std::vector<std::string>& ShaderDirectories() const { return m_shader_directories; }
    const std::vector<std::string>& HeaderFiles() const { return m_header_files; }
    const std::string& VersionHeader() const { return m_version_header; }
    bool IsForceHighp() const { return m_force_highp; }

    // An equal descriptor already registered gives its code; otherwise a copy gets a new code.
    uint32_t AddDescriptor(const ShaderDescriptor& descriptor);
    // The lowest-coded descriptor of that exact name; null when none.
    const ShaderDescriptor* FindDescriptor(const std::string& name) const;

    // Writes the first directory's copy of the file and a line feed; false, with the searched
    // directories in the log, when no directory has it.
    bool LoadShaderFile(const std::string& name, std::ostream& stream) const;

    // The uncompiled source of every stage that has a file, into the records: the defines, the
    // headers and the stage file; for jobs of two or more subpasses the fragment source starts
    // with the subpass's input-attachment defines.
    void AssembleStages(const NGL_job_descriptor& job, uint32_t subpass, const ShaderDescriptor& descriptor,
                        NGL_shader_source* records) const;
    // Fills the six per-stage records and the uniform table for the shader code.
    void LoadShader(const NGL_job_descriptor& job, uint32_t subpass, uint32_t shader_code, NGL_shader_source* records,
                    std::vector<NGL_shader_uniform>& uniforms);

    const std::map<uint32_t, ShaderDescriptor>& Descriptors() const { return m_descriptors; }

private:
    using Records = std::array<NGL_shader_source, ShaderDescriptor::kStageCount>;
    using LinkedKey = std::pair<uint32_t, std::array<std::string, ShaderDescriptor::kStageCount>>;

    ShaderFactory() = default;

    void AssembleStage(int stage, const ShaderDescriptor& descriptor, NGL_shader_source& record) const;
    bool CompileStagesLinked(NGL_shader_source* records, uint32_t shader_code, const ShaderDescriptor& descriptor,
                             const std::vector<NGL_shader_uniform>& uniforms);
    bool CompileStages(NGL_shader_source* records, const ShaderDescriptor& descriptor,
                       const std::vector<NGL_shader_uniform>& uniforms);

    std::mutex m_linked_lock;
    std::map<LinkedKey, Records> m_linked_cache;
    std::mutex m_stage_lock;
    std::map<std::string, NGL_shader_source> m_stage_cache;
    std::vector<std::string> m_shader_directories;
    std::vector<std::string> m_header_files;
    std::string m_version_header;
    std::map<std::string, std::string> m_defines;
    std::map<uint32_t, ShaderDescriptor> m_descriptors;
    uint32_t m_next_shader_code = 1;
    bool m_force_highp = false;
};

}  // namespace VTRL
