// The analysis sequence of one stage.
#include "qxs/analyzer.h"

QXSAnalyzer::QXSAnalyzer()
{
    Reset();
    InitTypeNames();
    InitQualifierNames();
}

void QXSAnalyzer::Reset()
{
    scopes.clear();
    alternatives.clear();
    marks.clear();
    production_depth = 0;
    production_runs = 0;
    parse_limit_hit = false;
}

bool QXSAnalyzer::Analyze(QXSProgram& analysed)
{
    program = &analysed;
    if (!tokens || tokens->empty() || tokens->back().kind != QXS_TOKEN_END)
        return false;
    RegisterBuiltinFunctions();
    InitMultiplyTable();
    RegisterBuiltinVariables();
    if (!ParseProgram() || HasErrorMessage())
        return false;
    // The type check, the passes and the interface collection follow here.
    return true;
}
