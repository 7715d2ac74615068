#pragma once

#include <string>

// The text the driver handed to the preprocessor last.
extern std::string g_preprocessInput;
