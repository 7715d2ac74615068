// dx11_shadercompile <source folder> <shader list> <output folder>: compiles the listed shaders.

#include <iostream>

#include "dx11tests/shader_list_compiler.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <source folder> <shader list> <output folder>\n";
        return 2;
    }
    return dx11::CompileShaderList(argv[1], argv[2], argv[3], std::cerr) ? 0 : 1;
}
