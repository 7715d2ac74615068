#include "qxs/compiler.h"

#include <algorithm>

#include "preprocess.h"
#include "qxs/target_table.h"

namespace {

int32_t g_maxPushConstantSize = 128;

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

QXSCompiler::QXSCompiler()
{
    Reset();
}

QXSCompiler::~QXSCompiler()
{
    Reset();
}

void QXSCompiler::Reset()
{
    translator.reset();
    generator.reset();
    messages.clear();
    tokenizer.Reset();
}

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

bool QXSCompiler::Compile()
{
    const int32_t language = QXSTargetLanguageFromApi(target_api);
    std::ostringstream text;
    text << "#define QXS_COMPILER 1\n" << TargetDefine(language) << source;
    working_text = text.str();

    QXSPreprocessed preprocessed = QXSPreprocess(working_text);
    if (preprocessed.error) {
        messages.push_back(QXSMakeMessage(QXS_PHASE_PREPROCESS, QXS_ERROR, 0, 0, "Preprocessing failed!\n" + preprocessed.log));
        return false;
    }
    working_text = std::move(preprocessed.output);

    tokenizer.SetSource(working_text);
    const bool tokenized = tokenizer.Tokenize();
    AppendMessages(tokenizer.Messages());
    if (!tokenized)
        return false;

    program.stage = stage;
    analyzer.SetTokens(&tokenizer.Tokens());
    analyzer.SetStage(stage);
    analyzer.SetPrecisionSeverity(language == QXS_TARGET_LANGUAGE_METAL ? QXS_ERROR : QXS_WARNING);
    const bool analysed = analyzer.Analyze(program);
    AppendMessages(analyzer.Messages());
    if (!analysed || HasErrors())
        return false;

    const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(language);
    if (backEnd && backEnd->createTranslator)
        translator = backEnd->createTranslator(target_api, subpass_inputs);
    if (!translator) {
        ReportUnsupportedTarget();
        return false;
    }
    translator->Setup(&program, stage, uniform_groups);
    return true;
}

bool QXSCompiler::Generate()
{
    if (!translator)
        return false;
    const bool translated = translator->Translate();
    AppendMessages(translator->Messages());
    if (!translated)
        return false;

    const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(QXSTargetLanguageFromApi(target_api));
    if (backEnd && backEnd->createGenerator)
        generator = backEnd->createGenerator(target_api, subpass_inputs);
    if (!generator) {
        ReportUnsupportedTarget();
        return false;
    }
    generator->SetProgram(&program);
    generator->SetTranslator(translator.get());
    const bool generated = generator->Generate();
    AppendMessages(generator->Messages());
    return generated && !HasErrors();
}

bool QXSCompiler::CompileAndGenerate()
{
    return Compile() && Generate();
}

std::string QXSCompiler::GetGeneratedCode() const
{
    return generator ? generator->GetCode() : std::string();
}

bool QXSCompiler::HasErrors() const
{
    return std::any_of(messages.begin(), messages.end(), [](const QXSMessage& message) { return message.severity == QXS_ERROR; });
}

std::string QXSCompiler::GetLog()
{
    log.clear();
    log << "QXS compiler log\n\ncompile status: " << (HasErrors() ? "FAILED" : "SUCCESS") << "\n\nSource:\n";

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

bool QXSCompiler::LinkStages(std::vector<QXSCompiler*> stages)
{
    std::vector<QXSTranslator*> translators(stages.size(), nullptr);
    int32_t api = 7;
    for (size_t i = 0; i < stages.size(); ++i) {
        if (!stages[i])
            continue;
        translators[i] = stages[i]->translator.get();
        api = stages[i]->target_api;
    }
    if (QXSTargetLanguageFromApi(api) == QXS_TARGET_LANGUAGE_GLSL && api == 6) {
        const QXSTargetBackEnd* backEnd = QXSFindTargetBackEnd(QXS_TARGET_LANGUAGE_GLSL);
        if (backEnd && backEnd->linkStages)
            backEnd->linkStages(translators);
    }
    return true;
}
