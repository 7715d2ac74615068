// Compiles one shader stage of the shading language into the language of a graphics API:
// defines, preprocessing, tokens, parse and analysis, translation and generation.
// One object per stage, used by one thread at a time; bad shader input shows only as
// messages and false results.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qxs/message.h"

class QXSProgram;
class QXSTranslator;
struct NGL_shader_source;
struct NGL_shader_uniform;

class QXSCompiler
{
public:
    QXSCompiler();
    QXSCompiler(const QXSCompiler&) = delete;
    QXSCompiler& operator=(const QXSCompiler&) = delete;
    virtual ~QXSCompiler();

    void SetSource(const std::string& text) { source = text; }
    void SetStage(int32_t value) { stage = value; }  // 0 vertex ... 5 compute
    void SetTargetApi(int32_t api) { target_api = api; }  // an NGL_api
    // The caller's list; it must outlive Generate. Never copied or freed here.
    void SetUniformGroups(const std::vector<NGL_shader_uniform>* groups) { uniform_groups = groups; }
    void SetSubpassInputs(bool flag) { subpass_inputs = flag; }

    bool Compile();
    bool Generate();  // only after a Compile that returned true
    bool CompileAndGenerate();
    std::string GetGeneratedCode() const;
    // Appends the stage's interface to the record's reflection lists (the caller hands in
    // empty ones); false when no analysis has run.
    bool Reflect(NGL_shader_source& record) const;

    // Live list; GetLog sorts it by line.
    QXSMessageList& GetMessages() { return messages; }
    bool HasErrors() const;
    std::string GetLog();

    int32_t TargetApi() const { return target_api; }
    // The stage's translator (null before a successful Compile) and analysed program.
    QXSTranslator* Translator() const;
    const QXSProgram& Program() const;

    // Byte budget of the Vulkan push-constant block for the whole process; 128 at start.
    static void SetMaxPushConstantSize(int32_t bytes);
    static int32_t MaxPushConstantSize();

    // Links the stages of one shader (null entries allowed); only Vulkan changes anything.
    static bool LinkStages(std::vector<QXSCompiler*> stages);

private:
    void Reset();
    void ReportUnsupportedTarget();
    void AppendMessages(const QXSMessageList& list);

    // The phases' state: tokens, analysis, translator and generator.
    struct Phases;

    std::string source;
    int32_t stage = 0;
    int32_t target_api = 0;
    std::unique_ptr<Phases> phases;
    const std::vector<NGL_shader_uniform>* uniform_groups = nullptr;
    bool subpass_inputs = true;
    std::ostringstream log;
    QXSMessageList messages;
};
