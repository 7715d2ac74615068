/*
 * Tests behaviour that needs generated input or several runs: stable addresses in the arena, long
 * expansions, independence of runs, and the way a run ends when nesting goes too deep or memory
 * runs out. The failure tests look for the logged message, and the nesting ones also check that
 * output made before the failure is kept.
 */
#include "qxs/glcpp.h"
#include "glcpp_arena.h"
#include "glcpp_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GlcppArena, ObjectsStayInPlaceAsBlocksAreAdded)
{
    struct Pair {
        int first;
        long second;
    };
    glcpp_arena<Pair> arena;
    std::vector<Pair*> added;
    // The saved pointers are read after all additions are done, so an arena that moved its objects
    // while growing would fail below.
    for (int i = 0; i < 20000; ++i)
        added.push_back(arena.add(Pair{i, -i}));
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(added[i]->first, i);
        ASSERT_EQ(added[i]->second, -i);
    }
}

TEST(GlcppRun, LongExpansionsKeepEveryToken)
{
    // Many macro expansions and copies of argument lists across many arena blocks.
    std::string source = "#define TWICE(x) x x\n#define SUM(a, b) (a + b)\n";
    std::string expected = "\n\n";
    for (int i = 0; i < 3000; ++i) {
        source += "TWICE(SUM(v" + std::to_string(i) + ", 1))\n";
        // TWICE repeats its argument, which has been expanded first, so v7 gives "(v7 + 1) (v7 +
        // 1)".
        expected += "(v" + std::to_string(i) + " + 1) (v" + std::to_string(i) + " + 1)\n";
    }
    const glcpp_result result = glcpp_run(source.c_str());
    EXPECT_FALSE(result.error) << result.log;
    EXPECT_EQ(result.output, expected);
}

TEST(GlcppRun, RunsShareNoMacros)
{
    EXPECT_EQ(glcpp_run("#define A 1\nA\n").output, "\n1\n");
    EXPECT_EQ(glcpp_run("A\n").output, "A\n");
}

TEST(GlcppRun, WarningsAloneLeaveTheFlagClear)
{
    // The #elif has no expression but follows a taken branch, which makes it a warning; after #if
    // 0 the same line is an error.
    const glcpp_result result = glcpp_run("#define __A 1\n#if 1\n#elif\n#endif\n");
    EXPECT_FALSE(result.error);
    EXPECT_NE(result.log.find("preprocessor warning: Macro names containing"), std::string::npos);
    EXPECT_NE(result.log.find("preprocessor warning: ignoring illegal #elif"), std::string::npos);
}

TEST(GlcppRun, DeepExpressionExhaustsTheParserStack)
{
    const std::string source = "a\n#if " + std::string(10001, '(') + "1" + std::string(10001, ')') + "\n#endif\nb\n";
    const glcpp_result result = glcpp_run(source.c_str());
    EXPECT_TRUE(result.error);
    EXPECT_NE(result.log.find("preprocessor error: memory exhausted\n"), std::string::npos);
    // The "a" line and the line end of the #if are already out; "b" is never reached.
    EXPECT_EQ(result.output, "a\n\n");
}

TEST(GlcppRun, ExpressionNestingWithinTheStackLimitIsFine)
{
    const std::string source = "#if " + std::string(3000, '(') + "1" + std::string(3000, ')') + "\nyes\n#endif\n";
    const glcpp_result result = glcpp_run(source.c_str());
    // An empty log rules out warnings as well as errors.
    EXPECT_EQ(result.log, "");
    EXPECT_EQ(result.output, "\nyes\n\n");
}

TEST(GlcppRun, DeeplyNestedCallsEndTheRunInsteadOfOverflowingTheStack)
{
    // A depth of 2 gives the call line F(F(1)).
    const auto nested = [](int depth) {
        std::string calls;
        for (int i = 0; i < depth; ++i)
            calls += "F(";
        return "a\n#define F(x) x\n" + calls + "1" + std::string(static_cast<size_t>(depth), ')') + "\nb\n";
    };
    const glcpp_result shallow = glcpp_run(nested(200).c_str());
    EXPECT_EQ(shallow.output, "a\n\n1\nb\n");
    EXPECT_FALSE(shallow.error);

    // Built from the limit itself, so the test still goes past it if the constant changes.
    const glcpp_result deep = glcpp_run(nested(glcpp_max_expansion_depth + 10).c_str());
    EXPECT_TRUE(deep.error);
    EXPECT_NE(deep.log.find("preprocessor error: memory exhausted\n"), std::string::npos);
    EXPECT_EQ(deep.output, "a\n\n");
}

// Fails the Nth block of the scanner or the parser stack for N = 0, 1, 2 ... until a run
// needs no more: every failure is logged as an error and ends the run without a leak.
TEST(GlcppRun, OutOfMemoryEndsTheRunWithAnError)
{
    // 300 open parentheses make the parser stack grow, so its memory requests are among those that
    // fail.
    const std::string source =
        "/* comment */ a\n#if " + std::string(300, '(') + "1" + std::string(300, ')') + "\nb\n#endif\n";
    const glcpp_result expected = glcpp_run(source.c_str());
    ASSERT_FALSE(expected.error) << expected.log;

    const char* const kMessages[] = {
        "out of dynamic memory in glcpp_lex_init_extra()", "out of dynamic memory in glcpp__scan_bytes()",
        "out of dynamic memory in glcpp__scan_buffer()",   "out of dynamic memory in glcpp_ensure_buffer_stack()",
        "out of memory expanding start-condition stack",   "memory exhausted",
    };
    std::string seen;
    long budget = 0;
    for (;; ++budget) {
        // Stops the loop if no budget ever suffices.
        ASSERT_LT(budget, 100);
        const glcpp_result result = glcpp_run_with_allocation_budget(source.c_str(), budget);
        if (!result.error) {
            // The first budget that suffices must give the same output as the unlimited run.
            EXPECT_EQ(result.output, expected.output);
            break;
        }
        EXPECT_NE(result.log.find("preprocessor error: "), std::string::npos) << result.log;
        // Each budget fails at one point, so the messages are gathered over all runs and looked up
        // at the end.
        seen += result.log;
    }
    for (const char* message : kMessages)
        EXPECT_NE(seen.find(message), std::string::npos) << message;
}

}  // namespace
