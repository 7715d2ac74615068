// Cube environment maps: their list, the meshes that use them and their face colours; and the
// scene-wide passes after loading (texture-coordinate scale, top-down matrix).
#include "qxc/math_utils.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

// Position in the list of the last map of that name; -1 when there is none.
int LastEnvMapNamed(const std::vector<CubeEnvMapDescriptor>& maps, const std::string& name) {
    for (int i = static_cast<int>(maps.size()) - 1; i >= 0; --i) {
        if (maps[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

CubeEnvMapDescriptor BlackEnvMap(const std::string& name, const Vector3& position) {
    CubeEnvMapDescriptor map;
    map.name = name;
    map.position = position;
    return map;
}

} // namespace

void SceneHandler::AddDefaultEnvMap() {
    if (sceneVersion == 6 || sceneVersion == 7) {
        envMaps.push_back(BlackEnvMap("default_skyonly", Vector3()));
    }
}

QXC_Status SceneHandler::ReadEnvMaps() {
    SceneTextFile file("envmaps.txt");
    std::string line;
    // No line is taken once the run is cancelled.
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        const std::string name = fields.Word();
        if (!name.empty()) {
            Matrix4x4 transform;
            fields.Matrix(transform);
            envMaps.push_back(BlackEnvMap(name, Vector3(transform.m[12], transform.m[13], transform.m[14])));
        }
    }
    return QXC_OK;
}

QXC_Status SceneHandler::ReadCubeLinks() {
    SceneTextFile file("cubelinks.txt");
    std::string line;
    // No line is taken once the run is cancelled.
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        const std::string mapName = fields.Word();
        const std::string fragment = fields.Word();
        // An empty fragment would match every node.
        if (!fragment.empty()) {
            auto* mesh = dynamic_cast<Mesh*>(FindNodeContaining(fragment));
            const int index = LastEnvMapNamed(envMaps, mapName);
            if (mesh && index >= 0) {
                mesh->envMapIndex = index;
            }
        }
    }
    return QXC_OK;
}

QXC_Status SceneHandler::ReadCubeMapColors() {
    SceneTextFile file("cubemap_colors.txt");
    std::string line;
    // No line is taken once the run is cancelled.
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        const std::string name = fields.Word();
        if (!name.empty()) {
            const int index = LastEnvMapNamed(envMaps, name);
            if (index < 0) {
                if (g_os) {
                    g_os->Log("Error in cubemap_colors.txt! Can not find envmap: %s", name.c_str());
                }
            } else {
                for (Vector3& colour : envMaps[static_cast<std::size_t>(index)].faceColors) {
                    colour.x = fields.Float(colour.x);
                    colour.y = fields.Float(colour.y);
                    colour.z = fields.Float(colour.z);
                }
            }
        }
    }
    return QXC_OK;
}

void SceneHandler::ScaleTextureCoordinates() {
    for (Mesh3* geometry : geometries) {
        if (PollInterrupt() != QXC_OK) {
            break;
        }
        for (Vector2& uv : geometry->texCoords[0]) {
            uv.x *= geometry->texCoordScale[0];
            uv.y *= geometry->texCoordScale[1];
        }
    }
}

void SceneHandler::BuildTopDownSceneMatrix() {
    // No rooms: the box is still empty and would give an undefined projection.
    if (sceneBox.min.x > sceneBox.max.x || sceneBox.min.y > sceneBox.max.y || sceneBox.min.z > sceneBox.max.z) {
        topDownSceneMatrix = Matrix4x4();
        return;
    }
    const bool zeroToOne = IsZeroToOneDepth();
    Matrix4x4 bias;
    bias.m[0] = 0.5f;
    bias.m[5] = 0.5f;
    bias.m[10] = zeroToOne ? 1.0f : 0.5f;
    bias.m[12] = 0.5f;
    bias.m[13] = 0.5f;
    bias.m[14] = zeroToOne ? -1.0f : -0.5f;
    Matrix4x4 rotation;
    rotation.Rotate(90.0f, Vector3(1.0f, 0.0f, 0.0f), false);
    const Matrix4x4 box = Matrix4x4::OrthoBox(sceneBox.min, sceneBox.max);
    Matrix4x4 biasedBox;
    Matrix4x4::Multiply(biasedBox, box, bias);
    Matrix4x4::Multiply(topDownSceneMatrix, biasedBox, rotation);
}

} // namespace QXC
