#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis_helper.h"

namespace {

TEST(QXSAnalysis, RealisticShader)
{
    std::ifstream file(std::string(QXS_TEST_CORPUS_DIR) + "/lighting.frag.qxs");
    std::stringstream text;
    text << file.rdbuf();
    Analysed a(text.str(), 1);
    EXPECT_TRUE(a.analysed);
    for (auto& m : a.Messages()) ADD_FAILURE() << m;
}

}  // namespace
