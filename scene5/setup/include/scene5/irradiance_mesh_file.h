// The binary geometry of the irradiance model ("meshes/irradiance_model_shapeShape"), little-
// endian: uint32 vertex count V, uint32 index count I, I uint16 indices, V x 3 float positions,
// normals and tangents, V x 2 float texture set 0, one unused uint32, V x 2 float texture set 1.
// The file is input: its counts are checked against its length and its indices against V.
#pragma once

#include <string>

namespace QXC {
class Mesh3;
}

namespace VTRL {

constexpr const char* kIrradianceMeshFile = "meshes/irradiance_model_shapeShape";

enum class IrradianceMeshResult
{
    kRead,
    kMissing,  // logged as "Error: <file> is missing!"
    kRefused,  // shorter than its counts require, or an index not below V; logged with the file
};

// Reads the file (data-path search) into the geometry's positions, normals, tangents, index
// buffer 0 and texture sets 0 (v flipped to 1 - v) and 1. The geometry is changed only when the
// whole file is read.
IrradianceMeshResult ReadIrradianceMesh(const std::string& file_name, QXC::Mesh3& geometry);

}  // namespace VTRL
