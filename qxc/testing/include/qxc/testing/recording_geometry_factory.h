#pragma once
// Test support: a geometry factory modelled on the scene engine's. It records every name it is
// asked for and can be told to return none. The caller owns what it creates.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"

namespace QXC::Testing {

// The engine's geometry class: two buffer ids of its own, 0 until upload.
class RecordingMesh3 : public Mesh3 {
public:
    explicit RecordingMesh3(const std::string& name) : Mesh3(name) {}

    std::uint32_t vertexBufferId = 0;
    std::uint32_t shadowVertexBufferId = 0;
};

class RecordingGeometryFactory : public Mesh3Factory {
public:
    Mesh3* Create(const std::string& name) override;

    std::vector<std::string> names;
    bool returnNone = false;
};

} // namespace QXC::Testing
