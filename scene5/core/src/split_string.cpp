/*
 * Lets getline do the cutting: it fails once no characters remain, so "a|b|" stops after "b".
 */
#include "scene5/split_string.h"

#include <sstream>

namespace VTRL {

size_t SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    pieces.clear();
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
    return pieces.size();
}

}  // namespace VTRL
