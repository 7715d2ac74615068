// One guard per production run: on failure it puts the cursor and the program's tables
// back as they were when the production started.
#pragma once

#include "analyzer.h"

// Each exit from a production runs the destructor, so a return without Commit undoes its work.
// Scopes and the struct list are not restored here; productions that touch them must see to that
// themselves.
class QXSParseGuard
{
public:
    explicit QXSParseGuard(QXSAnalyzer& analyzer)
        : analyzer(analyzer),
          cursor(analyzer.cursor),
          variableCount(analyzer.program->variables.size()),
          functionCount(analyzer.program->functions.size()),
          rootCount(analyzer.program->expression_roots.size()),
          alternative(&analyzer.CurrentAlternative())
    {
        alternative->reach = cursor;
        ++analyzer.production_depth;
        ++analyzer.production_runs;
        // Depth falls again when a guard ends, but runs only add up, so the second limit bounds
        // the total work of retried alternatives. The position of the first breach is kept, and
        // from then on every new guard refuses.
        if (analyzer.parse_limit_hit || analyzer.production_depth > QXSAnalyzer::kMaxProductionDepth ||
            analyzer.production_runs > analyzer.max_production_runs) {
            refused = true;
            if (!analyzer.parse_limit_hit) {
                analyzer.parse_limit_hit = true;
                analyzer.parse_limit_depth = analyzer.production_depth > QXSAnalyzer::kMaxProductionDepth;
                analyzer.parse_limit_line = analyzer.Current().line;
                analyzer.parse_limit_column = analyzer.Current().column;
            }
        }
    }

    QXSParseGuard(const QXSParseGuard&) = delete;
    QXSParseGuard& operator=(const QXSParseGuard&) = delete;

    ~QXSParseGuard()
    {
        // Taken before the rollback moves the cursor, so a failed production leaves the place
        // where it stopped, not where it began.
        alternative->reach = analyzer.cursor;
        if (!committed) {
            QXSProgram& program = *analyzer.program;
            program.variables.resize(variableCount);
            program.functions.resize(functionCount);
            analyzer.function_table.Truncate(functionCount);
            program.expression_roots.resize(rootCount);
            analyzer.cursor = cursor;
        }
        --analyzer.production_depth;
    }

    // The parse ran past its bounds (now or earlier): the production fails at once.
    bool Refused() const { return refused; }

    template <typename Node>
    Node Commit(Node node)
    {
        // A null node counts as failure, so returning it through Commit still rolls back.
        committed = node != nullptr;
        return node;
    }

    bool Commit(bool success)
    {
        committed = success;
        return success;
    }

private:
    QXSAnalyzer& analyzer;
    uint32_t cursor;
    size_t variableCount;
    size_t functionCount;
    size_t rootCount;
    QXSAlternative* alternative;
    bool committed = false;
    bool refused = false;
};
