/*
 * Takes one shader stage from source text to target code and collects the messages of the phases
 * on the way. Compile prefixes the source with defines, then preprocesses, tokenizes and analyses
 * it and sets up a translator; Generate needs that translator and hands it, with the analysed
 * program, to a generator. The phase objects live together because they point into one another.
 * Messages gather in one list, which decides success in HasErrors and is printed by GetLog.
 * LinkStages runs last, over the translators of several compilers.
 */
#include "qxs/compiler.h"

#include <algorithm>
#include <string_view>

#include "analyzer.h"
#include "ngl/ngl_enums.h"
#include "preprocess.h"
#include "program.h"
#include "reflection.h"
#include "target_table.h"
#include "tokenizer.h"

// Owns the state that passes between phases. The analyser is given the address of the tokenizer's
// tokens, and the generator the addresses of the program and the translator, so these objects must
// stay in place while a later phase uses them.
struct QXSCompiler::Phases
{
    std::string working_text;
    QXSProgram program;
    QXSTokenizer tokenizer;
    QXSAnalyzer analyzer;
    std::unique_ptr<QXSTranslator> translator;
    std::unique_ptr<QXSGenerator> generator;
};

namespace {

// One value for the whole process: setting it through one compiler changes what all of them read.
int32_t g_maxPushConstantSize = 128;

// Each define ends with a newline so that the following text starts on its own line. A language
// outside the three cases adds no line at all.
const char* TargetDefine(int32_t language)
{
    switch (language) {
    case QXS_TARGET_LANGUAGE_GLSL: return "#define QXS_TARGET_LANGUAGE_GLSL 1\n";
    case QXS_TARGET_LANGUAGE_D3D: return "#define QXS_TARGET_LANGUAGE_D3D 1\n";
    case QXS_TARGET_LANGUAGE_METAL: return "#define QXS_TARGET_LANGUAGE_METAL 1\n";
    default: return "";
    }
}

}  // namespace

QXSCompiler::QXSCompiler() : phases(std::make_unique<Phases>())
{
    Reset();
}

QXSCompiler::~QXSCompiler()
{
    Reset();
}

void QXSCompiler::Reset()
{
    phases->translator.reset();
    phases->generator.reset();
    messages.clear();
    phases->tokenizer.Reset();
}

QXSTranslator* QXSCompiler::Translator() const
{
    return phases->translator.get();
}

const QXSProgram& QXSCompiler::Program() const
{
    return phases->program;
}

// Stores the value as given, without a range check.
void QXSCompiler::SetMaxPushConstantSize(int32_t bytes)
{
    g_maxPushConstantSize = bytes;
}

int32_t QXSCompiler::MaxPushConstantSize()
{
    return g_maxPushConstantSize;
}

void QXSCompiler::AppendMessages(const QXSMessageList& list)
{
    messages.insert(messages.end(), list.begin(), list.end());
}

void QXSCompiler::ReportUnsupportedTarget()
{
    messages.push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_ERROR, 0, 0, "Unsupported target api\n"));
}

// Stops at the first phase that fails. Messages are appended before each result is tested, so a
// failed phase still leaves its explanation in the log.
bool QXSCompiler::Compile()
{
    const int32_t language = QXSTargetLanguageFromApi(target_api);
    std::ostringstream text;
    text << "#define QXS_COMPILER 1\n" << TargetDefine(language) << source;
    phases->working_text = text.str();

    // The preprocessor reads a NUL-terminated text: a NUL byte would silently end the source there.
    const size_t nul = phases->working_text.find('\0');
    // The position counts in the prefixed text, as the numbers in GetLog do. With a two-line
    // prefix, a NUL as the third character of the first source line is reported at 3:3.
    if (nul != std::string::npos) {
        const std::string_view before(phases->working_text.data(), nul);
        const size_t lineStart = before.rfind('\n');
        const auto line = static_cast<uint32_t>(std::count(before.begin(), before.end(), '\n') + 1);
        const auto column = static_cast<uint32_t>(lineStart == std::string_view::npos ? nul + 1 : nul - lineStart);
        messages.push_back(QXSMakeMessage(QXS_PHASE_PREPROCESS, QXS_ERROR, line, column,
                                          "NUL byte in the source at " + std::to_string(line) + ":" + std::to_string(column) + "\n"));
        return false;
    }

    QXSPreprocessed preprocessed = QXSPreprocess(phases->working_text);
    if (preprocessed.error) {
        messages.push_back(QXSMakeMessage(QXS_PHASE_PREPROCESS, QXS_ERROR, 0, 0, "Preprocessing failed!\n" + preprocessed.log));
        return false;
    }
    phases->working_text = std::move(preprocessed.output);

    phases->tokenizer.SetSource(phases->working_text);
    const bool tokenized = phases->tokenizer.Tokenize();
    AppendMessages(phases->tokenizer.Messages());
    if (!tokenized)
        return false;

    phases->program.stage = stage;
    phases->analyzer.SetTokens(&phases->tokenizer.Tokens());
    phases->analyzer.SetStage(stage);
    // Must be set before Analyze, which reports precision mismatches with this severity. For Metal
    // they are errors and end the compilation; for other targets they are warnings.
    phases->analyzer.SetPrecisionSeverity(language == QXS_TARGET_LANGUAGE_METAL ? QXS_ERROR : QXS_WARNING);
    const bool analysed = phases->analyzer.Analyze(phases->program);
    AppendMessages(phases->analyzer.Messages());
    // An error in the collected messages stops the compilation even if Analyze itself returned
    // true.
    if (!analysed || HasErrors())
        return false;

    const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(language);
    if (backEnd && backEnd->createTranslator)
        phases->translator = backEnd->createTranslator(target_api, subpass_inputs);
    if (!phases->translator) {
        ReportUnsupportedTarget();
        return false;
    }
    phases->translator->Setup(&phases->program, stage, uniform_groups);
    return true;
}

// Needs a successful Compile. Without a translator it returns false and adds no message, since the
// failed Compile has already reported its own.
bool QXSCompiler::Generate()
{
    if (!phases->translator)
        return false;
    const bool translated = phases->translator->Translate();
    AppendMessages(phases->translator->Messages());
    if (!translated)
        return false;

    const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(QXSTargetLanguageFromApi(target_api));
    if (backEnd && backEnd->createGenerator)
        phases->generator = backEnd->createGenerator(target_api, subpass_inputs);
    if (!phases->generator) {
        ReportUnsupportedTarget();
        return false;
    }
    phases->generator->SetProgram(&phases->program);
    phases->generator->SetTranslator(phases->translator.get());
    const bool generated = phases->generator->Generate();
    AppendMessages(phases->generator->Messages());
    // Looks at the whole message list, so an error recorded by an earlier phase also makes the
    // result false.
    return generated && !HasErrors();
}

bool QXSCompiler::Reflect(NGL_shader_source& record) const
{
    return QXSReflect(phases->analyzer.Program(), record);
}

bool QXSCompiler::CompileAndGenerate()
{
    return Compile() && Generate();
}

// Empty until Generate has created a generator. The generator also exists after a failed
// generation, so check that result before using the text.
std::string QXSCompiler::GetGeneratedCode() const
{
    return phases->generator ? phases->generator->GetCode() : std::string();
}

bool QXSCompiler::HasErrors() const
{
    return std::any_of(messages.begin(), messages.end(), [](const QXSMessage& message) { return message.severity == QXS_ERROR; });
}

std::string QXSCompiler::GetLog()
{
    log.clear();
    log << "QXS compiler log\n\ncompile status: " << (HasErrors() ? "FAILED" : "SUCCESS") << "\n\nSource:\n";

    // Numbering starts at 3 because Compile puts two define lines before the source for a known
    // target; the numbers then match the positions in the messages.
    uint32_t number = 3;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        log << number++ << ": " << source.substr(start, end - start) << "\n";
        start = end + 1;
    }
    log << "\n";

    std::stable_sort(messages.begin(), messages.end(),
                     [](const QXSMessage& a, const QXSMessage& b) { return a.first_line < b.first_line; });
    for (const QXSMessage& message : messages)
        log << (message.severity == QXS_ERROR ? "[ERR ] " : "[WARN] ") << message.text << "\n";
    log << "\n";
    return log.str();
}

// Null entries are allowed and keep their place as null translators, so positions still correspond
// to stages. The last non-null compiler decides the API, which is why the stages should share one
// target. For targets other than Vulkan nothing is linked and the result is still true.
bool QXSCompiler::LinkStages(std::vector<QXSCompiler*> stages)
{
    std::vector<QXSTranslator*> translators(stages.size(), nullptr);
    int32_t api = NGL_NO_API;
    for (size_t i = 0; i < stages.size(); ++i) {
        if (!stages[i])
            continue;
        translators[i] = stages[i]->phases->translator.get();
        api = stages[i]->target_api;
    }
    if (api == NGL_VULKAN) {
        const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(QXS_TARGET_LANGUAGE_GLSL);
        if (backEnd && backEnd->linkStages)
            backEnd->linkStages(translators);
    }
    return true;
}
