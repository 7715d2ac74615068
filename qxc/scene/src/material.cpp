#include "qxc/material.h"

namespace QXC {

void Material::SetDefaults() {
    for (std::string& shader : shaderNames) {
        shader.clear();
    }
}

} // namespace QXC
