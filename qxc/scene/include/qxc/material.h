#pragma once
// How a mesh is shaded. Created by the scene's material factory and owned by the scene's
// material list. Only the part the scene handler relies on so far: the name, the shader names of
// the three passes and the reset to defaults.

#include <string>

#include "qxc/object.h"

namespace QXC {

class Material : public Object {
public:
    static constexpr int kPassCount = 3;

    explicit Material(const std::string& name) : Object(OBJECT_MATERIAL, name) {}

    std::string GetParameterFilename() override { return "materials/" + name_ + ".json"; }
    // Clears the shader names.
    virtual void SetDefaults();

    std::string shaderNames[kPassCount];
};

} // namespace QXC
