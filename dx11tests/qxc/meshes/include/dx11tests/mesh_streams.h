#pragma once
// Vertex streams of the earlier scenes' geometry that are dropped before upload or cleared
// after it, and the commit of a material's textures. Loading thread only.

namespace QXC {

class Material;
class Mesh;
class Mesh3;

// With both a material and a geometry: empties the second texture coordinates when the
// material's texture slot 1 (light map) is empty, and the normals and tangents when its slot 3
// is empty.
void DropUnusedStreams(Mesh& mesh);

// Empties, keeping their storage, texture coordinates 0 and 1, positions, normals, tangents and
// the colour stream: the graphics layer holds them after upload.
void ClearAttributeArrays(Mesh3& geometry);

// Commits every texture in the material's slots, then its texture array when it has one.
void CommitTextures(Material& material);

} // namespace QXC
