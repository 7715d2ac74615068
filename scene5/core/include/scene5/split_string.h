// Cuts a text at a delimiter character, as the scene's room set-up cuts connection names at "|".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VTRL {

// Empties `pieces`, then appends the texts between delimiters in order and returns their
// number. As repeated line reading with the delimiter as line end: an empty piece between two
// adjacent delimiters or before a leading delimiter is kept, a trailing delimiter adds no empty
// last piece, and an empty text gives none. "a||b" gives 3 pieces, "a|b|" gives 2.
size_t SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces);

}  // namespace VTRL
