// The test shaders of ngl/tests/shaders/hlsl, read whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string HlslSource(const std::string& file)
{
    std::ifstream in(std::string(VANTREL_HLSL_DIR) + "/" + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
