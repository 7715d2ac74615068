// One stage through the whole driver: compile and generate for an API.
#pragma once

#include <cstdint>
#include <string>

#include "qxs/compiler.h"
#include "qxs/glsl_back_end.h"

struct Generated
{
    bool ok = false;
    std::string code;
    std::string log;
};

inline Generated GenerateGlsl(const std::string& source, int32_t stage, int32_t api = 0)
{
    QXSRegisterGLSLBackEnd();
    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(stage);
    compiler.SetTargetApi(api);
    Generated result;
    result.ok = compiler.CompileAndGenerate();
    result.code = compiler.GetGeneratedCode();
    result.log = compiler.GetLog();
    return result;
}
