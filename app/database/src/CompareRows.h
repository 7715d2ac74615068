#pragma once

#include <string>

// Removes one leading and one trailing underscore, when present.
std::string trimUnderscores(const std::string& text);
