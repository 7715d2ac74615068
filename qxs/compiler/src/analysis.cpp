// The analysis sequence of one stage.
#include "analyzer.h"

QXSAnalyzer::QXSAnalyzer()
{
    Reset();
    InitTypeNames();
    InitQualifierNames();
}

// Clears the per-run parse state only; the type and qualifier names are set up once, by the
// constructor.
void QXSAnalyzer::Reset()
{
    scopes.Clear();
    function_table.Clear();
    alternatives.clear();
    alternative_count = 0;
    marks.clear();
    production_depth = 0;
    production_runs = 0;
    parse_limit_hit = false;
    parse_limit_depth = false;
    failed_parses.clear();
    deepest_failure = DeepestFailure();
}

bool QXSAnalyzer::Parse(QXSProgram& analysed)
{
    program = &analysed;
    // The token list must finish with the end token; a null, empty or unterminated list fails here
    // before any setup.
    if (!tokens || tokens->empty() || tokens->back().kind != QXS_TOKEN_END)
        return false;
    RegisterBuiltinFunctions();
    InitMultiplyTable();
    RegisterBuiltinVariables();
    return ParseProgram() && !HasErrorMessage();
}

bool QXSAnalyzer::Analyze(QXSProgram& analysed)
{
    if (!Parse(analysed))
        return false;
    // Runs ahead of CheckProgram so that the check works on the raised precisions.
    if (program->force_highp)
        ForceHighp();
    if (!CheckProgram())
        return false;
    // Must come before CheckUniformSize, which sums the uniforms list filled here.
    CollectInterfaces();
    if (!CheckUniformSize())
        return false;
    ReportUnusedVariables();
    return true;
}
