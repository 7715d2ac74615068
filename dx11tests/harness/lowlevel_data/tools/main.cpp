// dx11_filltexgen <data folder>: writes the texture-fill test's images below the data folder.

#include <iostream>

#include "dx11tests/fill_textures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <data folder>\n";
        return 2;
    }
    return dx11::WriteFillTextures(argv[1], std::cerr) ? 0 : 1;
}
