#pragma once
// Reader of binary geometry files ("meshes/..."): counts, index buffer 0, vertex arrays,
// texture set 1 or per-vertex joint influences, optional trailing colours; then the
// vertex-cache order (scene versions 3 and 4) and index buffer 1.

namespace QXC {

class Actor;
class File;
class Mesh3;

// Fills `geometry` (expected empty) from the open `file`, read from its current position.
// `actor` supplies the joints of skinned files through its root node; it may be null for
// files that are not skinned. `sceneVersion` selects the variant behaviour. A malformed file
// (a count past the end of the data, more than 4 influences, a joint name of 512 bytes or
// more, an index not below the vertex count, a skinned file without an actor, an unsafe file
// name) is logged as "!!!error: invalid mesh file <name>: <reason>", leaves the geometry empty
// and gives false.
bool ReadMesh3File(int sceneVersion, Mesh3& geometry, Actor* actor, File& file);

} // namespace QXC
