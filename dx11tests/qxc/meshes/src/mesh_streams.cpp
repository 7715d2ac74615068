/*
 * Thins out a geometry's vertex arrays according to its material's texture slots, empties them
 * once they are no longer needed, and commits the textures.
 */
#include "dx11tests/mesh_streams.h"

#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/texture.h"

namespace QXC {

namespace {

constexpr int kLightMapSlot = 1;
constexpr int kNormalMapSlot = 3;

} // namespace

void DropUnusedStreams(Mesh& mesh) {
    const Material* material = mesh.currentMaterial;
    Mesh3* geometry = mesh.geometry;
    if (!material || !geometry) {
        return;
    }
    if (!material->textures[kLightMapSlot]) {
        geometry->texCoords[1].clear();
    }
    if (!material->textures[kNormalMapSlot]) {
        // Tangents go together with the normals, on the one condition that slot 3 is empty.
        geometry->normals.clear();
        geometry->tangents.clear();
    }
}

void ClearAttributeArrays(Mesh3& geometry) {
    geometry.texCoords[0].clear();
    geometry.texCoords[1].clear();
    // Index buffers and texture coordinate sets 2 and 3 are not touched.
    geometry.positions.clear();
    geometry.normals.clear();
    geometry.tangents.clear();
    geometry.colors.clear();
}

void CommitTextures(Material& material) {
    // Slots may be empty, so each one is checked.
    for (Texture* texture : material.textures) {
        if (texture) {
            texture->commit();
        }
    }
    if (material.textureArray) {
        material.textureArray->commit();
    }
}

} // namespace QXC
